#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class DocumentProgressDialog;
class PdfImageExporter;
class QWidget;

// The reader page's "Extract images" command for one document: it saves the document's images
// into "<name>_images" inside a folder the user picks, shows a progress dialog that can cancel,
// and at the end opens the folder or tells the user what happened (also that the folder holds
// only part of the images, when the exporter stopped at its bound on files). Each run is a job of
// its own (its exporter, dialog and counter), so a second run can start while the first still
// ends.
// A child of the page; it deletes itself after its end. GUI thread only.
class ImageExtractionJob : public QObject
{
    Q_OBJECT

public:
    // The command: asks for the folder (starting at the last folder used, else the document's
    // own), remembers it and starts the job. Null when the user cancelled the folder dialog.
    static ImageExtractionJob* extractImages(const QString& documentPath, QWidget* page);
    // The folder the images of documentPath go into when the user picked chosenFolder.
    static QString outputFolderFor(const QString& documentPath, const QString& chosenFolder);

    ImageExtractionJob(const QString& documentPath, const QString& outputFolder, QWidget* page);

    void start();

    QString outputFolder() const { return m_outputFolder; }
    int exportedImages() const { return m_exportedImages; }
    PdfImageExporter* exporter() const;
    DocumentProgressDialog* progressDialog() const;

Q_SIGNALS:
    // After the end was handled (message shown or folder opened), before the job goes away.
    void ended();

private:
    void onImageExportFinished();
    void onImageExportFailed(const QString& message);
    void release();

    QPointer<QWidget> m_page;
    QString m_outputFolder;
    QPointer<PdfImageExporter> m_exporter;
    QPointer<DocumentProgressDialog> m_dialog;
    int m_exportedImages = 0;
    // The exporter stopped at its bound on files with images left unsaved.
    bool m_filesLeftOut = false;
};
