/*
 * Answers dialogs from inside the event loops they block. answerNextMessageBox schedules one
 * zero-delay answer for the next modal box, using the record's answering object as its context,
 * and copies the title and text before clicking. PopupAnswerer checks every 10 ms for a pop-up or
 * embedded menu and, when there is none, for a modal box. It triggers the matching menu entry with
 * Return or closes the menu, and presses OK or the default button on a box.
 */
#include "tests/support/DialogAnswers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace testsupport {

void answerNextMessageBox(QMessageBox::StandardButton button, ShownMessageBox* shown)
{
    // If no modal box is active when the timer fires, the answer is given up, not retried.
    QTimer::singleShot(0, shown->answering.get(), [button, shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        shown->title = box->windowTitle();
        shown->text = box->text();
        box->button(button)->click();
    });
}

PopupAnswerer::PopupAnswerer(const QString& menuEntry, QObject* parent)
    : QObject(parent), m_menuEntry(menuEntry)
{
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &PopupAnswerer::answer);
    // Polling keeps answering any number of menus and boxes for as long as the object lives.
    timer->start(10);
}

void PopupAnswerer::answer()
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) {
        // The menu of a widget shown in a graphics scene is embedded there, not a pop-up window.
        const QList<QWidget*> windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows) {
            // The first visible top-level menu is taken.
            if (auto* embedded = qobject_cast<QMenu*>(window); embedded && embedded->isVisible()) {
                menu = embedded;
                break;
            }
        }
    }
    if (menu != nullptr) {
        QStringList entries;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            // Hidden actions are neither recorded nor chosen; if two visible entries share the
            // text, the later one is chosen.
            if (action->isVisible()) {
                entries.append(action->text());
                if (action->text() == m_menuEntry) {
                    chosen = action;
                }
            }
        }
        menus.append(entries.join(QLatin1Char('|')));
        if (chosen != nullptr) {
            // Making the entry active and pressing Return triggers it as a user's keypress would.
            menu->setActiveAction(chosen);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            menu->close();
        }
        // In a tick that finds a menu, no message box is handled.
        return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        boxes.append(box->text());
        QAbstractButton* button = box->button(QMessageBox::Ok);
        if (button == nullptr) {
            button = box->defaultButton();
        }
        button->click();
    }
}

} // namespace testsupport
