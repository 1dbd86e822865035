/*
 * Checks the modal progress dialog shown while a document job runs. It covers the title's
 * shortening, the fixed size, and how onProgress maps a current and a total onto a 0 to 1000 bar,
 * with a busy bar for a total of 0. It also checks that onFinished fills the bar and hides the
 * dialog. Further tests cover the cancel button and keys, where the dialog is placed relative to
 * its parent or the screen, and dragging it with the mouse. Each test builds its own dialog.
 */
#include "reader/workspace/DocumentProgressDialog.h"

#include "tests/support/TestEnvironment.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

class tst_DocumentProgressDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void title_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");

        // 38 characters is the longest title shown whole; one more character drops to 34
        // characters plus three dots, 37 in all.
        const QString exact38 = QString(38, QLatin1Char('t'));
        QTest::newRow("short") << "Extracting images..."
                               << "Extracting images...";
        QTest::newRow("38 characters are shown whole") << exact38 << exact38;
        QTest::newRow("39 characters are cut to 34")
            << QString(39, QLatin1Char('t')) << QString(34, QLatin1Char('t')) + "...";
    }

    void title()
    {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        DocumentProgressDialog dialog(title, nullptr);
        QCOMPARE(dialog.titleLabel()->text(), shown);
        QCOMPARE(dialog.detailLabel()->text(), QStringLiteral("Loading"));
        // Every dialog starts at 380 by 100 and modal, whatever its title.
        QCOMPARE(dialog.size(), QSize(380, 100));
        QVERIFY(dialog.isModal());
    }

    void progress_data()
    {
        QTest::addColumn<QList<int>>("reports"); // current, total pairs
        QTest::addColumn<QStringList>("details");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("detail");

        // 3 / 7 of 1000 is 428.57, rounded to 429, and the detail text replaces the default.
        QTest::newRow("3 of 7 rounds to 429")
            << QList<int>{3, 7} << QStringList{"Page 3 / 7"} << 429 << 1000 << "Page 3 / 7";
        // A current of 9 past a total of 7 is capped at 1000, and an empty detail leaves "Loading"
        // in place.
        QTest::newRow("past the end is full")
            << QList<int>{9, 7} << QStringList{""} << 1000 << 1000 << "Loading";
        // Two reports: the negative second one is clamped to 0, and its empty detail keeps the "a"
        // of the first.
        QTest::newRow("below zero is empty")
            << QList<int>{5, 7, -2, 7} << QStringList{"a", ""} << 0 << 1000 << "a";
        // 1 / 2000 of 1000 is exactly 0.5, which gives 1.
        QTest::newRow("half is rounded away from zero")
            << QList<int>{1, 2000} << QStringList{""} << 1 << 1000 << "Loading";
        // The bar itself resets its value when the range shrinks to the busy indicator.
        QTest::newRow("total 0 is busy") << QList<int>{3, 6, 1, 0} << QStringList{"x", "y"} << -1 << 0 << "y";
        // After a busy report, a count of 2 / 4 sets the value to 500 while the maximum stays 0.
        QTest::newRow("a count after busy")
            << QList<int>{1, 0, 2, 4} << QStringList{"", ""} << 500 << 0 << "Loading";
    }

    void progress()
    {
        QFETCH(QList<int>, reports);
        QFETCH(QStringList, details);
        QFETCH(int, value);
        QFETCH(int, maximum);
        QFETCH(QString, detail);

        DocumentProgressDialog dialog(QStringLiteral("Job"), nullptr);
        // reports holds two numbers for each entry of details, so call i takes the pair at 2i and
        // 2i + 1.
        for (int i = 0; i < details.size(); ++i) {
            dialog.onProgress(reports.at(2 * i), reports.at(2 * i + 1), details.at(i));
        }
        QCOMPARE(dialog.progressBar()->value(), value);
        QCOMPARE(dialog.progressBar()->maximum(), maximum);
        QCOMPARE(dialog.detailLabel()->text(), detail);
    }

    void finishedFillsTheBarAndHides()
    {
        DocumentProgressDialog dialog(QStringLiteral("Job"), nullptr);
        dialog.show();
        // A busy report first, so that onFinished has to restore the range to 1000 before it fills
        // the bar.
        dialog.onProgress(1, 0, QString());
        dialog.onFinished(false);
        QCOMPARE(dialog.progressBar()->maximum(), 1000);
        QCOMPARE(dialog.progressBar()->value(), 1000);
        QVERIFY(!dialog.cancelButton()->isEnabled());
        QVERIFY(dialog.isHidden());
    }

    void cancelIsRequestedOnce()
    {
        DocumentProgressDialog dialog(QStringLiteral("Job"), nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QSignalSpy cancelled(&dialog, &DocumentProgressDialog::cancelRequested);
        // The second click must not emit again; the dialog stays open, since hiding is left to
        // onFinished.
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        QCOMPARE(cancelled.count(), 1);
        QVERIFY(dialog.isVisible()); // until the job reports its end
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("visible");
        // In both rows cancelRequested must stay at 0: Space neither hides nor cancels, and Escape
        // hides without cancelling.
        QTest::newRow("space is dropped") << int(Qt::Key_Space) << true;
        QTest::newRow("escape hides without cancelling") << int(Qt::Key_Escape) << false;
    }

    void keys()
    {
        QFETCH(int, key);
        QFETCH(bool, visible);
        DocumentProgressDialog dialog(QStringLiteral("Job"), nullptr);
        dialog.show();
        // The window must be active for the key click to reach the dialog.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QSignalSpy cancelled(&dialog, &DocumentProgressDialog::cancelRequested);
        QTest::keyClick(&dialog, Qt::Key(key));
        QCOMPARE(dialog.isVisible(), visible);
        QCOMPARE(cancelled.count(), 0);
    }

    void centresOnItsParent_data()
    {
        QTest::addColumn<bool>("windowShown");
        QTest::newRow("on the parent's window") << true;
        QTest::newRow("on the parent when its window is hidden") << false;
    }

    void centresOnItsParent()
    {
        QFETCH(bool, windowShown);
        QWidget window;
        window.setGeometry(100, 120, 900, 700);
        auto* panel = new QWidget(&window);
        panel->setGeometry(40, 60, 200, 100);
        if (windowShown) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        DocumentProgressDialog dialog(QStringLiteral("Job"), panel);
        // With the window shown, the dialog centres on the window's frame; with the window hidden,
        // it centres on the panel's own rectangle in global coordinates.
        const QRect reference =
            windowShown ? window.frameGeometry() : QRect(panel->mapToGlobal(QPoint(0, 0)), panel->size());
        QCOMPARE(dialog.geometry().center(), reference.center());
    }

    void centresOnTheScreenWithoutParent()
    {
        DocumentProgressDialog dialog(QStringLiteral("Job"), nullptr);
        // Without a parent, it centres on the primary screen's available area.
        QCOMPARE(dialog.geometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
    }

    void dragsWithTheLeftButton()
    {
        DocumentProgressDialog dialog(QStringLiteral("Job"), nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QPoint start = dialog.pos();
        const QPoint grip(10, 10);
        // Events are sent directly with explicit pressed and held buttons, so the dialog sees
        // exactly these states, not what the platform reports.
        auto send = [&dialog](QEvent::Type type, QPoint local, Qt::MouseButton button,
                              Qt::MouseButtons held) {
            QMouseEvent event(type, local, dialog.mapToGlobal(local), button, held, Qt::NoModifier);
            QApplication::sendEvent(&dialog, &event);
        };
        send(QEvent::MouseButtonPress, grip, Qt::RightButton, Qt::RightButton);
        send(QEvent::MouseMove, grip + QPoint(50, 50), Qt::NoButton, Qt::RightButton);
        // A right-button drag leaves the dialog where it was.
        QCOMPARE(dialog.pos(), start);
        send(QEvent::MouseButtonRelease, grip, Qt::RightButton, Qt::NoButton);

        send(QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, grip + QPoint(30, -20), Qt::NoButton, Qt::LeftButton);
        // A left-button press and move shifts the dialog by the same 30, -20 as the mouse.
        QCOMPARE(dialog.pos(), start + QPoint(30, -20));
        send(QEvent::MouseButtonRelease, grip + QPoint(30, -20), Qt::LeftButton, Qt::NoButton);
        // After the release, a move that still claims the left button is held does not move the
        // dialog, so the drag ends on the release event itself.
        send(QEvent::MouseMove, grip + QPoint(60, 60), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(dialog.pos(), start + QPoint(30, -20));
    }
};

PAGEMOOR_TEST_MAIN(tst_DocumentProgressDialog)
#include "tst_documentprogressdialog.moc"
