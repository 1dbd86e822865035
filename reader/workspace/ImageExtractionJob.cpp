/*
 * Runs one image extraction for a page. extractImages picks and remembers the folder, the
 * constructor wires the exporter's signals to the progress dialog and to two counters, and start
 * shows the dialog before the exporter runs. The exporter ends with either finished or failed.
 * Each handler closes the dialog, reports the outcome or opens the folder, and then calls release.
 * release deletes the exporter, emits ended and deletes the job.
 */
#include "reader/workspace/ImageExtractionJob.h"

#include "reader/workspace/DocumentProgressDialog.h"
#include "reader/workspace/PdfImageExporter.h"
#include "services/AppConfig.h"
#include "services/NativeMessageBox.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

ImageExtractionJob* ImageExtractionJob::extractImages(const QString& documentPath, QWidget* page)
{
    QString startFolder = AppConfig::instance()->lastSavePath();
    if (startFolder.isEmpty()) {
        startFolder = QFileInfo(documentPath).absolutePath();
    }
    const QString folder = QFileDialog::getExistingDirectory(
        page, QCoreApplication::translate("PdfReaderPage", "Select Output Folder"), startFolder,
        QFileDialog::ShowDirsOnly);
    // An empty result means the folder dialog was cancelled: no job is made and no folder is
    // remembered.
    if (folder.isEmpty()) {
        return nullptr;
    }
    AppConfig::instance()->setLastSavePath(folder);
    auto* job = new ImageExtractionJob(documentPath, outputFolderFor(documentPath, folder), page);
    job->start();
    return job;
}

QString ImageExtractionJob::outputFolderFor(const QString& documentPath, const QString& chosenFolder)
{
    // completeBaseName drops only the last suffix, so /a/Report.v2.pdf with chosen folder /out
    // gives /out/Report.v2_images.
    return QDir(chosenFolder)
        .filePath(QFileInfo(documentPath).completeBaseName() + QStringLiteral("_images"));
}

ImageExtractionJob::ImageExtractionJob(const QString& documentPath, const QString& outputFolder,
                                       QWidget* page)
    : QObject(page), m_page(page), m_outputFolder(outputFolder)
{
    // -1 sets no caller limit on images; the exporter still stops at its own bound on files. Its
    // parent is the page, not the job, so release deletes it explicitly.
    m_exporter = new PdfImageExporter(documentPath, outputFolder, -1, page);
    m_dialog = new DocumentProgressDialog(
        QCoreApplication::translate("PdfReaderPage", "Extracting images..."), page);

    // cancel only sets the exporter's flag; the end still arrives later, as failed with an empty
    // message.
    connect(m_dialog, &DocumentProgressDialog::cancelRequested, m_exporter, &PdfImageExporter::cancel);
    connect(m_exporter, &PdfImageExporter::progress, m_dialog, &DocumentProgressDialog::onProgress);
    // These signals reach the job queued in emission order, so both counters are final by the time
    // finished is handled.
    connect(m_exporter, &PdfImageExporter::imageExported, this, [this]() { ++m_exportedImages; });
    connect(m_exporter, &PdfImageExporter::fileLimitReached, this, [this]() { m_filesLeftOut = true; });
    connect(m_exporter, &PdfImageExporter::finished, this, &ImageExtractionJob::onImageExportFinished);
    connect(m_exporter, &PdfImageExporter::failed, this, &ImageExtractionJob::onImageExportFailed);
}

PdfImageExporter* ImageExtractionJob::exporter() const
{
    return m_exporter;
}

DocumentProgressDialog* ImageExtractionJob::progressDialog() const
{
    return m_dialog;
}

void ImageExtractionJob::start()
{
    m_dialog->show();
    m_exporter->start();
}

void ImageExtractionJob::onImageExportFinished()
{
    // The QPointer is null if the dialog was already deleted elsewhere.
    if (m_dialog) {
        m_dialog->onFinished(true);
        m_dialog->deleteLater();
    }
    if (m_exportedImages <= 0) {
        NativeMessageBox::show(m_page, NativeMessageBox::NoImagesToExtract);
    } else {
        // What was saved is still the result the user asked for, so the folder opens as after a
        // full run, but only once the box is answered: a file manager opening at the same moment
        // would hide the reason why the folder holds fewer images than the document.
        if (m_filesLeftOut) {
            NativeMessageBox::warning(
                m_page, QCoreApplication::translate("PdfReaderPage", "Extract Images"),
                QCoreApplication::translate(
                    "PdfReaderPage",
                    "The document holds more than %L1 images. Only the first %L1 were saved.")
                    .arg(m_exportedImages));
        }
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_outputFolder));
    }
    release();
}

void ImageExtractionJob::onImageExportFailed(const QString& message)
{
    if (m_dialog) {
        m_dialog->onFinished(false);
        m_dialog->deleteLater();
    }
    // An empty message is a cancel the user asked for: nothing to say.
    if (!message.isEmpty()) {
        NativeMessageBox::warning(m_page, QCoreApplication::translate("PdfReaderPage", "Extract Images"),
                                  message);
    }
    release();
}

void ImageExtractionJob::release()
{
    // The QPointer is null if the page has already deleted its child exporter.
    if (m_exporter) {
        m_exporter->deleteLater();
    }
    // ended is emitted before deleteLater, so its receivers still see a live job.
    Q_EMIT ended();
    deleteLater();
}
