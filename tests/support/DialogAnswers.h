#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QString>

#include <memory>

namespace testsupport {

// What a modal message box showed.
struct ShownMessageBox
{
    QString title;
    QString text;
    // The answer waits with this as its context: when no box has opened while the record lives
    // (or before it is emptied by an assignment), the answer goes with it instead of writing into
    // it later.
    std::unique_ptr<QObject> answering = std::make_unique<QObject>();
};

// Answers the next modal message box, once the event loop runs it, with button and records what
// it showed in shown (which must outlive the box).
void answerNextMessageBox(QMessageBox::StandardButton button, ShownMessageBox* shown);

// While alive, answers every pop-up menu and modal message box as it opens: a menu by its entry
// with the text menuEntry (closed when it has none), a box by its OK or default button. Records the
// visible entries of each menu ("Copy &text|&Select text") and the text of each box.
class PopupAnswerer : public QObject
{
    Q_OBJECT

public:
    explicit PopupAnswerer(const QString& menuEntry = QString(), QObject* parent = nullptr);

    QStringList menus;
    QStringList boxes;

private:
    void answer();

    QString m_menuEntry;
};

} // namespace testsupport
