#pragma once

#include <QLatin1String>
#include <QSettings>

namespace tesserin {

// The reader keeps its settings in the native stores of one organisation: the viewer settings
// (Settings), the render settings (PdfDocumentFactory) and the key sequences (ShortcutHandler).
namespace SettingsStores {

constexpr QLatin1String Organization("tesserin");
constexpr QLatin1String Viewer("tesserin");
constexpr QLatin1String Render("pdf-plugin");
constexpr QLatin1String Shortcuts("shortcuts");

// A new handle on the store of the application, owned by parent.
inline QSettings* open(QLatin1String application, QObject* parent)
{
    return new QSettings(QSettings::NativeFormat, QSettings::UserScope, Organization, application, parent);
}

} // namespace SettingsStores

} // namespace tesserin
