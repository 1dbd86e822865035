#include "services/NativeMessageBox.h"

#include <QCoreApplication>

QMessageBox::StandardButton NativeMessageBox::information(QWidget* parent, const QString& title,
                                                          const QString& text)
{
    return QMessageBox::information(parent, title, text, QMessageBox::StandardButtons(QMessageBox::Ok),
                                    QMessageBox::NoButton);
}

QMessageBox::StandardButton NativeMessageBox::warning(QWidget* parent, const QString& title,
                                                      const QString& text)
{
    return QMessageBox::warning(parent, title, text, QMessageBox::StandardButtons(QMessageBox::Ok),
                                QMessageBox::NoButton);
}

void NativeMessageBox::show(QWidget* parent, Kind kind)
{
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

    const QString translatedTitle =
        *title ? QCoreApplication::translate("NativeMessageBox", title) : QString();
    const QString translatedText = *text ? QCoreApplication::translate("NativeMessageBox", text) : QString();
    if (kind == NoImagesToExtract) {
        QMessageBox::information(parent, translatedTitle, translatedText,
                                 QMessageBox::StandardButtons(QMessageBox::Ok), QMessageBox::NoButton);
    } else {
        QMessageBox::warning(parent, translatedTitle, translatedText,
                             QMessageBox::StandardButtons(QMessageBox::Ok), QMessageBox::NoButton);
    }
}
