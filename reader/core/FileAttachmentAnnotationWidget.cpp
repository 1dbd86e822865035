/*
 * Saves the file attached to a Poppler annotation from a tool button's menu, and optionally opens
 * it afterwards. save() copies the name and data out under the shared mutex and asks for a path
 * through a replaceable function or the file dialog. It then writes the whole file through
 * QSaveFile and remembers its folder in AppConfig. The open menu raises the graphics proxy, and
 * Escape hides the editor.
 */
#include "reader/core/FileAttachmentAnnotationWidget.h"

#include "reader/core/EditorWidgetSupport.h"

#include "services/AppConfig.h"
#include "services/NativeMessageBox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMutexLocker>
#include <QSaveFile>
#include <QUrl>

#include <poppler-annotation.h>
#include <poppler-qt6.h>

namespace tesserin {

namespace {

// Holds the replacement set through setSaveFileNameFunction, which every widget shares; an empty
// function means the real dialog is used.
FileAttachmentAnnotationWidget::SaveFileNameFunction& saveFileNameFunction()
{
    static FileAttachmentAnnotationWidget::SaveFileNameFunction function;
    return function;
}

QString askForSaveFileName(QWidget* parent, const QString& caption, const QString& proposedPath)
{
    if (const auto& function = saveFileNameFunction()) {
        return function(parent, caption, proposedPath);
    }
    return QFileDialog::getSaveFileName(parent, caption, proposedPath);
}

// The whole file or nothing: a failed or short write leaves no cut-off file behind.
bool writeFile(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // QIODevice::write returns -1 on error, which also fails the size check.
    if (file.write(data) != data.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

FileAttachmentAnnotationWidget::FileAttachmentAnnotationWidget(QMutex* mutex,
                                                               Poppler::FileAttachmentAnnotation* annotation,
                                                               QWidget* parent)
    : QToolButton(parent), m_mutex(mutex), m_annotation(annotation), m_menu(new QMenu(this))
{
    m_save = m_menu->addAction(tr("Save..."));
    m_saveAndOpen = m_menu->addAction(tr("Save and open..."));

    setMenu(m_menu);
    // InstantPopup opens the menu on any click, since the button has no action of its own.
    setPopupMode(QToolButton::InstantPopup);
    setIcon(
        QIcon::fromTheme(QStringLiteral("mail-attachment"), QIcon(QStringLiteral(":icons/mail-attachment"))));

    connect(m_menu, &QMenu::aboutToShow, this, &FileAttachmentAnnotationWidget::onAboutToShow);
    connect(m_menu, &QMenu::aboutToHide, this, &FileAttachmentAnnotationWidget::onAboutToHide);
    connect(m_save, &QAction::triggered, this, &FileAttachmentAnnotationWidget::onSaveTriggered);
    connect(m_saveAndOpen, &QAction::triggered, this,
            &FileAttachmentAnnotationWidget::onSaveAndOpenTriggered);
}

void FileAttachmentAnnotationWidget::setSaveFileNameFunction(SaveFileNameFunction function)
{
    saveFileNameFunction() = std::move(function);
}

QString FileAttachmentAnnotationWidget::proposedFileName(const QString& name)
{
    // Both separators count: a name written on another system may use either.
    QString fileName = name;
    // A name such as "dir\sub/report.pdf " becomes "report.pdf": backslashes turn into slashes,
    // and the part after the last slash is kept and trimmed.
    fileName.replace(QLatin1Char('\\'), QLatin1Char('/'));
    fileName = fileName.section(QLatin1Char('/'), -1).trimmed();
    // A name that is empty or only a directory reference would point the proposed path at the
    // folder itself or its parent, so a fixed name replaces it.
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..")) {
        return QStringLiteral("attachment");
    }
    return fileName;
}

void FileAttachmentAnnotationWidget::keyPressEvent(QKeyEvent* event)
{
    if (!hideEditorOnEscape(this, event)) {
        QToolButton::keyPressEvent(event);
    }
}

void FileAttachmentAnnotationWidget::onAboutToShow()
{
    raiseEditorProxy(this, true);
}

void FileAttachmentAnnotationWidget::onAboutToHide()
{
    raiseEditorProxy(this, false);
}

void FileAttachmentAnnotationWidget::onSaveTriggered()
{
    save(false);
}

void FileAttachmentAnnotationWidget::onSaveAndOpenTriggered()
{
    save(true);
}

void FileAttachmentAnnotationWidget::save(bool openAfterSaving)
{
    // Everything needed from the document is read before the dialog opens: while it is open the
    // view may reload the document and delete this widget with its annotation, so nothing after
    // the dialog touches either.
    QString name;
    QByteArray data;
    {
        QMutexLocker locker(m_mutex);
        Poppler::EmbeddedFile* embeddedFile = m_annotation->embeddedFile();
        // Without an embedded file there is nothing to save, and the menu action does nothing.
        if (embeddedFile == nullptr) {
            return;
        }
        name = embeddedFile->name();
        data = embeddedFile->data();
    }

    const QString proposedPath = QDir(AppConfig::instance()->lastSavePath()).filePath(proposedFileName(name));
    const QString path =
        askForSaveFileName(QApplication::activeWindow(), tr("Save file attachment"), proposedPath);
    // An empty path means the dialog was cancelled, or the replacement function returned an empty
    // answer.
    if (path.isEmpty()) {
        return;
    }

    // data is the copy taken under the lock, so the write needs neither the mutex nor the
    // annotation.
    if (!writeFile(path, data)) {
        NativeMessageBox::warning(nullptr, tr("Warning"),
                                  tr("Could not save file attachment to '%1'.").arg(path));
        return;
    }

    // The folder is remembered only after a successful write, so a failed save keeps the previous
    // default.
    AppConfig::instance()->setLastSavePath(QFileInfo(path).absolutePath());

    // Opening is left to the desktop's handler for the saved file; a failure there is reported,
    // but the saved file stays.
    if (openAfterSaving && !QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        NativeMessageBox::warning(nullptr, tr("Warning"),
                                  tr("Could not open file attachment saved to '%1'.").arg(path));
    }
}

} // namespace tesserin
