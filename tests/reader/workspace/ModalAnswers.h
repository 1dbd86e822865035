#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <functional>

// Answers the modal dialogs that a call opens, one answer per dialog in the order they appear,
// from timers outside the dialogs' own event loops, so a dialog opened by another one's answer is
// answered too. The texts of the message boxes it answers are recorded.
class ModalAnswers : public QObject
{
public:
    QStringList messages;

    // What a file dialog showed, and what it handed back once answered.
    struct FileDialogSeen
    {
        QString title;
        QString folder;
        QStringList filters;
        QStringList selected;
    };

    // Picks path in a file dialog and accepts it.
    ModalAnswers& choose(const QString& path)
    {
        return add([path](QWidget* dialog) { typeAndAccept(dialog, path); });
    }
    // Picks several files at once, typed as "a.pdf" "b.pdf", and accepts; with no paths, cancels.
    // seen (which must outlive the answer) gets what the dialog showed and handed back.
    ModalAnswers& chooseFiles(const QStringList& paths, FileDialogSeen* seen)
    {
        return add([paths, seen](QWidget* dialog) {
            auto* fileDialog = qobject_cast<QFileDialog*>(dialog);
            QVERIFY2(fileDialog, dialog->metaObject()->className());
            seen->title = fileDialog->windowTitle();
            seen->folder = fileDialog->directory().absolutePath();
            seen->filters = fileDialog->nameFilters();
            if (paths.isEmpty()) {
                fileDialog->reject();
                return;
            }
            typeAndAccept(fileDialog,
                          QLatin1Char('"') + paths.join(QStringLiteral("\" \"")) + QLatin1Char('"'));
            seen->selected = fileDialog->selectedFiles();
        });
    }
    // Rejects a dialog, after look has seen it when given.
    ModalAnswers& cancel(std::function<void(QWidget* dialog)> look = {})
    {
        return add([look](QWidget* dialog) {
            if (look) {
                look(dialog);
            }
            static_cast<QDialog*>(dialog)->reject();
        });
    }
    // Presses a button of a message box.
    ModalAnswers& press(QMessageBox::StandardButton button)
    {
        return add([this, button](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            QVERIFY2(box, dialog->metaObject()->className());
            messages.append(box->text());
            box->button(button)->click();
        });
    }
    int pending() const { return int(m_answers.size()); }
    // Dialogs that were still open when no answer was left for them; they were rejected, so a
    // test fails instead of waiting for ever.
    QStringList unanswered;

private:
    using Answer = std::function<void(QWidget* dialog)>;

    static void typeAndAccept(QWidget* dialog, const QString& text)
    {
        auto* fileDialog = qobject_cast<QFileDialog*>(dialog);
        QVERIFY2(fileDialog, dialog->metaObject()->className());
        // Typed into the name field as a user does: selectFile leaves the field alone once it
        // has the focus.
        auto* edit = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        edit->setText(text);
        static_cast<QDialog*>(fileDialog)->accept(); // the file dialog checks and asks as on a click
    }

    ModalAnswers& add(Answer answer)
    {
        m_answers.append(std::move(answer));
        if (!m_polling) {
            poll();
        }
        return *this;
    }

    void poll()
    {
        m_polling = true;
        QTimer::singleShot(10, this, [this] {
            m_polling = false;
            QWidget* dialog = QApplication::activeModalWidget();
            const bool open = dialog && dialog->isVisible();
            if (m_answers.isEmpty() && !open) {
                return;
            }
            // The next poll first: an answer may open a dialog of its own.
            poll();
            if (!open) {
                return;
            }
            if (dialog != m_lastAnswered && !m_answers.isEmpty()) {
                m_lastAnswered = dialog;
                m_stalePolls = 0;
                m_answers.takeFirst()(dialog);
            } else if (++m_stalePolls > 300) {
                unanswered.append(dialog->windowTitle());
                m_stalePolls = 0;
                static_cast<QDialog*>(dialog)->reject();
            }
        });
    }

    QList<Answer> m_answers;
    QPointer<QWidget> m_lastAnswered;
    int m_stalePolls = 0;
    bool m_polling = false;
};
