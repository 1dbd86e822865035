#pragma once

#include <QToolButton>

#include <functional>

class QAction;
class QMenu;
class QMutex;

namespace Poppler {
class FileAttachmentAnnotation;
}

namespace tesserin {

// A button whose menu saves the file attached to an annotation, and opens it on request. The
// annotation belongs to the model object that created this widget.
class FileAttachmentAnnotationWidget : public QToolButton
{
    Q_OBJECT

public:
    FileAttachmentAnnotationWidget(QMutex* mutex, Poppler::FileAttachmentAnnotation* annotation,
                                   QWidget* parent = nullptr);

    // Asks where to save: (parent, caption, proposed path) -> the chosen path, empty when cancelled.
    using SaveFileNameFunction = std::function<QString(QWidget*, const QString&, const QString&)>;
    // Replaces the file dialog (tests answer it); an empty function restores the dialog.
    static void setSaveFileNameFunction(SaveFileNameFunction function);

    // The attachment's name reduced to a plain file name, so that the proposed path stays in the
    // chosen folder whatever the document calls its file.
    static QString proposedFileName(const QString& name);

protected:
    void keyPressEvent(QKeyEvent* event) override;

protected Q_SLOTS:
    void onAboutToShow();
    void onAboutToHide();

    void onSaveTriggered();
    void onSaveAndOpenTriggered();

private:
    void save(bool openAfterSaving);

    QMutex* m_mutex;
    Poppler::FileAttachmentAnnotation* m_annotation;
    QMenu* m_menu;
    QAction* m_save;
    QAction* m_saveAndOpen;
};

} // namespace tesserin
