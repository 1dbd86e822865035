#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace tesserin {

namespace Model {
class Document;
}

class SettingsWidget;

// A loader of one document format with a page of its own settings.
class Plugin
{
public:
    virtual ~Plugin() = default;

    // A new document owned by the caller, or null when the file cannot be loaded.
    virtual Model::Document* loadDocument(const QString& filePath) const = 0;
    // A new page of the plug-in's settings.
    virtual SettingsWidget* createSettingsWidget(QWidget* parent = nullptr) const = 0;
};

} // namespace tesserin

Q_DECLARE_INTERFACE(tesserin::Plugin, "Pagemoor.tesserin.Plugin")
