#pragma once

#include <QList>
#include <QRectF>
#include <QString>

namespace tesserin {
namespace Model {

// One element of a page's text, in the order of the page's text boxes.
struct Character
{
    QString text; // one UTF-16 code unit, or " " inserted after a word
    QRectF box;   // page points; null for an inserted space
    bool real = false;
};

} // namespace Model
} // namespace tesserin
