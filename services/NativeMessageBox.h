#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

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

    // For callers without a user, such as the benchmarks: while set, every message goes to the
    // handler instead of a box (none is opened), and its answer is returned as the button pressed.
    // An empty handler shows boxes again.
    using Handler = std::function<QMessageBox::StandardButton(QMessageBox::Icon icon, const QString& title,
                                                              const QString& text)>;
    static void setHandler(Handler handler);

private:
    static QMessageBox::StandardButton showBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                               const QString& text);
};
