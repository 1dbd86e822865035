/*
 * Sets the default font that every later widget inherits.
 */
#include "main/ApplicationFont.h"

#include <QApplication>
#include <QFont>

void applyApplicationFont()
{
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(12);
    QApplication::setFont(font);
}
