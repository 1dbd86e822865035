#pragma once

#include "reader/core/Plugin.h"

#include <QObject>

class QSettings;

namespace tesserin {

// The PDF loader as a plug-in: the document factory's loading steps over its own "pdf-plugin"
// store, and the page that edits that store. GUI thread only.
class PdfPlugin : public QObject, public Plugin
{
    Q_OBJECT
    Q_INTERFACES(tesserin::Plugin)

public:
    explicit PdfPlugin(QObject* parent = nullptr);

    Model::Document* loadDocument(const QString& filePath) const override;
    SettingsWidget* createSettingsWidget(QWidget* parent = nullptr) const override;

private:
    QSettings* m_settings;
};

} // namespace tesserin
