/*
 * Adapts the free loadPdfDocument function to the Plugin interface, sharing one render store,
 * parented to the plug-in, between loading and the settings page.
 */
#include "reader/core/PdfPlugin.h"

#include "reader/core/PdfDocumentFactory.h"
#include "reader/core/PdfSettingsWidget.h"
#include "reader/core/SettingsStores.h"

#include <QSettings>

namespace tesserin {

PdfPlugin::PdfPlugin(QObject* parent)
    : QObject(parent), m_settings(SettingsStores::open(SettingsStores::Render, this))
{
}

Model::Document* PdfPlugin::loadDocument(const QString& filePath) const
{
    // Each load reads the store's current values.
    return loadPdfDocument(filePath, *m_settings);
}

SettingsWidget* PdfPlugin::createSettingsWidget(QWidget* parent) const
{
    return new PdfSettingsWidget(m_settings, parent);
}

} // namespace tesserin
