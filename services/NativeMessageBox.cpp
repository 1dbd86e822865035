/*
 * Shows modal message boxes through one private path that first offers each message to an optional
 * replaceable handler, so a caller without a user can take the texts instead of waiting for a
 * click. The fixed messages pick their texts by kind, translate them in the class's context and
 * choose the icon from the kind.
 */
#include "services/NativeMessageBox.h"

#include <QCoreApplication>

namespace {

NativeMessageBox::Handler& messageHandler()
{
    // A function-local static, built on first use and empty until setHandler is called.
    static NativeMessageBox::Handler s_handler;
    return s_handler;
}

} // namespace

QMessageBox::StandardButton NativeMessageBox::information(QWidget* parent, const QString& title,
                                                          const QString& text)
{
    return showBox(parent, QMessageBox::Information, title, text);
}

QMessageBox::StandardButton NativeMessageBox::warning(QWidget* parent, const QString& title,
                                                      const QString& text)
{
    return showBox(parent, QMessageBox::Warning, title, text);
}

void NativeMessageBox::setHandler(Handler handler)
{
    messageHandler() = std::move(handler);
}

QMessageBox::StandardButton NativeMessageBox::showBox(QWidget* parent, QMessageBox::Icon icon,
                                                      const QString& title, const QString& text)
{
    // A copy: the handler may replace itself while it answers.
    if (const Handler answer = messageHandler()) {
        return answer(icon, title, text);
    }
    if (icon == QMessageBox::Warning) {
        // Only an Ok button is offered, and no default button is named.
        return QMessageBox::warning(parent, title, text, QMessageBox::StandardButtons(QMessageBox::Ok),
                                    QMessageBox::NoButton);
    }
    return QMessageBox::information(parent, title, text, QMessageBox::StandardButtons(QMessageBox::Ok),
                                    QMessageBox::NoButton);
}

void NativeMessageBox::show(QWidget* parent, Kind kind)
{
    // Both start empty, so a kind outside the switch gives a null title and text instead of an
    // unset pointer.
    const char* title = "";
    const char* text = "";
    switch (kind) {
    case FileNotFound:
        title = QT_TRANSLATE_NOOP("NativeMessageBox", "Open Failed");
        text = QT_TRANSLATE_NOOP("NativeMessageBox", "File does not exist.");
        break;
    case OpenFailed:
        title = QT_TRANSLATE_NOOP("NativeMessageBox", "Open Failed");
        text = QT_TRANSLATE_NOOP("NativeMessageBox", "Unable to open the document.");
        break;
    case UnsupportedFormat:
        title = QT_TRANSLATE_NOOP("NativeMessageBox", "Unsupported Format");
        text = QT_TRANSLATE_NOOP("NativeMessageBox", "No document plugin can open this file.");
        break;
    case NoImagesToExtract:
        title = QT_TRANSLATE_NOOP("NativeMessageBox", "Extract Images");
        text = QT_TRANSLATE_NOOP("NativeMessageBox", "No images to extract.");
        break;
    }

    // QT_TRANSLATE_NOOP only marks the literals for the translation tools; the actual lookup
    // happens here, in the current language.
    const QString translatedTitle =
        *title ? QCoreApplication::translate("NativeMessageBox", title) : QString();
    const QString translatedText = *text ? QCoreApplication::translate("NativeMessageBox", text) : QString();
    // Only the image-extraction notice is informational; the three open failures show as warnings.
    showBox(parent, kind == NoImagesToExtract ? QMessageBox::Information : QMessageBox::Warning,
            translatedTitle, translatedText);
}
