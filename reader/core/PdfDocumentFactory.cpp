/*
 * Creates PDF documents through Poppler. A singleton, made on first use and owned by the
 * application object, holds the render settings store. loadPdfDocument opens the file, applies the
 * two antialiasing settings and the Splash backend, and wraps the result in a PdfDocument that
 * remembers the path.
 */
#include "reader/core/PdfDocumentFactory.h"

#include "reader/core/PdfDocument.h"
#include "reader/core/SettingsStores.h"

#include <QCoreApplication>
#include <QSettings>

#include <poppler-qt6.h>

namespace tesserin {

namespace {

PdfDocumentFactory* s_instance = nullptr;

} // namespace

// Created on first use with the application object as its parent, which deletes it when the
// application object goes.
PdfDocumentFactory* PdfDocumentFactory::instance()
{
    if (!s_instance) {
        s_instance = new PdfDocumentFactory(QCoreApplication::instance());
    }
    return s_instance;
}

PdfDocumentFactory::PdfDocumentFactory(QObject* parent)
    : QObject(parent), m_settings(SettingsStores::open(SettingsStores::Render, this))
{
}

PdfDocumentFactory::~PdfDocumentFactory()
{
    // Clears the pointer so that a later instance() call builds a new factory instead of returning
    // a deleted one.
    if (s_instance == this) {
        s_instance = nullptr;
    }
}

Model::Document* PdfDocumentFactory::loadDocument(const QString& filePath) const
{
    return loadPdfDocument(filePath, *m_settings);
}

Model::Document* loadPdfDocument(const QString& filePath, const QSettings& settings)
{
    std::unique_ptr<Poppler::Document> document =
        Poppler::Document::load(filePath, QByteArray(), QByteArray());
    // A failed load returns null to the caller.
    if (!document) {
        return nullptr;
    }

    // "textHinting" and "backend" are stored too but not applied: every document renders with
    // Splash and without text hinting.
    document->setRenderHint(Poppler::Document::Antialiasing,
                            settings.value(QStringLiteral("antialiasing"), true).toBool());
    document->setRenderHint(Poppler::Document::TextAntialiasing,
                            settings.value(QStringLiteral("textAntialiasing"), true).toBool());
    document->setRenderBackend(Poppler::Document::SplashBackend);

    return new Model::PdfDocument(std::move(document), filePath);
}

} // namespace tesserin
