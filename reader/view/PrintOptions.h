#pragma once

#include <QMetaType>
#include <QString>

namespace tesserin {

// How the document view prints: fitToPage scales every page to the printer page instead of
// printing it at its own size. The page range is taken from the printer; pageRanges is carried
// along for callers that keep the text the user typed.
struct PrintOptions
{
    bool fitToPage = false;
    QString pageRanges;
};

} // namespace tesserin

Q_DECLARE_METATYPE(tesserin::PrintOptions)
