#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// The one way every part of the program shows a modal message. GUI thread only; a null parent
// centres the box on the screen.
class NativeMessageBox
{
public:
    enum Kind
    {
        FileNotFound = 0,
        OpenFailed = 1,
        UnsupportedFormat = 2,
        NoImagesToExtract = 3
    };

    static QMessageBox::StandardButton information(QWidget* parent, const QString& title,
                                                   const QString& text);
    static QMessageBox::StandardButton warning(QWidget* parent, const QString& title, const QString& text);
    // One of the fixed messages, translated in the context "NativeMessageBox".
    static void show(QWidget* parent, Kind kind);
};
