#pragma once

#include <QObject>
#include <QString>

class QSettings;

namespace tesserin {

namespace Model {
class Document;
}

// Loads PDF files for the document view and applies the render settings of the "pdf-plugin"
// store. GUI thread only.
class PdfDocumentFactory : public QObject
{
    Q_OBJECT

public:
    // The one factory, created on first use as a child of the application object.
    static PdfDocumentFactory* instance();
    ~PdfDocumentFactory() override;

    // A new document owned by the caller, or null when Poppler cannot load the file. A locked
    // document is returned like any other; the caller asks for the password.
    Model::Document* loadDocument(const QString& filePath) const;

private:
    explicit PdfDocumentFactory(QObject* parent);

    QSettings* m_settings;
};

// Loads a PDF file with the render settings of a "pdf-plugin" store: a new document owned by the
// caller, or null when Poppler cannot load the file.
Model::Document* loadPdfDocument(const QString& filePath, const QSettings& settings);

} // namespace tesserin
