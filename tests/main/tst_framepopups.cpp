#include "main/CustomWindowFrame.h"
#include "main/LauncherMainWindow.h"
#include "main/LauncherServices.h"
#include "tests/support/TestEnvironment.h"

#include "platform/WindowFrameGeometry.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace {

// How long the window manager may take to show a window, and a tool to answer: generous, since
// the machine may be busy; a run that works never waits this long.
const int kWindowSystemMs = 20000;

// The standard output of an X tool, empty when it fails.
QString toolOutput(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(kWindowSystemMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return QString();
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

int number(const QString& text, const QString& label)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QRegularExpression::escape(label) + QStringLiteral(":\\s*(-?\\d+)")).match(text);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The window as the X server has it (not as Qt believes it is), read through a connection of
// another client: its rectangle on the screen, whether it is shown, and whether the window manager
// has taken it over (put it into a frame of its own and marked it as shown).
struct ServerWindow
{
    QRect geometry;
    bool viewable = false;
    bool managed = false;
};

ServerWindow serverWindow(const QWidget* widget)
{
    const QString id = QString::number(widget->winId());
    const QString info = toolOutput(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    const QString tree =
        toolOutput(QStringLiteral("xwininfo"), {QStringLiteral("-tree"), QStringLiteral("-id"), id});
    const QString state =
        toolOutput(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("WM_STATE")});
    const QRegularExpression parents(
        QStringLiteral("Root window id: (0x[0-9a-f]+).*Parent window id: (0x[0-9a-f]+)"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch family = parents.match(tree);

    ServerWindow window;
    window.geometry = QRect(number(info, QStringLiteral("Absolute upper-left X")),
                            number(info, QStringLiteral("Absolute upper-left Y")),
                            number(info, QStringLiteral("Width")), number(info, QStringLiteral("Height")));
    window.viewable = info.contains(QLatin1String("Map State: IsViewable"));
    window.managed = family.hasMatch() && family.captured(1) != family.captured(2) &&
                     state.contains(QLatin1String("window state: Normal"));
    return window;
}

} // namespace

// The frame on a real X server under a window manager (tests/support/with-window-manager.sh), as the
// program shows it: where the window manager puts it, and where the pop-ups placed from its widgets
// open on the screen.
class tst_FramePopups : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // A window manager runs on this display.
        const QString root = toolOutput(
            QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        QVERIFY2(root.contains(QLatin1String("window id")), qPrintable(root));
    }

    void menuOpensUnderItsButton_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("launcher size") << QSize(1120, 750);
        QTest::newRow("smallest") << QSize(900, 560);
    }

    void menuOpensUnderItsButton()
    {
        QFETCH(QSize, size);

        auto launcher = std::make_unique<LauncherMainWindow>(nullptr);
        launcher->resize(size);
        const CustomWindowFrameServices services = launcherServices(launcher.get());
        std::unique_ptr<CustomWindowFrame> frame = showInCustomWindowFrame(launcher.release(), services);
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        QCOMPARE(frame->size(), size);

        // The window manager has taken the window over; everything the X server told Qt up to
        // then has been handled.
        QTRY_VERIFY_WITH_TIMEOUT(serverWindow(frame.get()).managed, kWindowSystemMs);
        QGuiApplication::sync();

        // Centred on the screen, and Qt knows where it stands.
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect onScreen = serverWindow(frame.get()).geometry;
        QCOMPARE(onScreen, QRect(centredPosition(available, size), size));
        QCOMPARE(frame->windowHandle()->position(), onScreen.topLeft());

        // A click on the menu button opens the menu right under the button on the screen.
        auto* button = frame->findChild<QPushButton*>(QStringLiteral("btn_menu"));
        QVERIFY(button && button->menu());
        QMenu* menu = button->menu();
        ServerWindow menuOnScreen;
        QTimer watcher;
        QElapsedTimer waited;
        waited.start();
        // The menu runs its own event loop inside the click; it is looked at, and closed, from
        // there once the X server shows it (or, should it never, after the bound).
        connect(&watcher, &QTimer::timeout, &watcher, [&] {
            if (menu->isVisible() && menu->windowHandle() && menu->windowHandle()->isExposed()) {
                menuOnScreen = serverWindow(menu);
            }
            if (menuOnScreen.viewable || waited.hasExpired(kWindowSystemMs)) {
                watcher.stop();
                menu->close();
            }
        });
        watcher.start(20);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(menuOnScreen.viewable);

        const QPoint underButton =
            onScreen.topLeft() + button->mapTo(frame.get(), QPoint(0, button->height()));
        QString where;
        QDebug(&where) << "menu at" << menuOnScreen.geometry << "button's bottom-left at" << underButton
                       << "window at" << onScreen;
        QVERIFY2((menuOnScreen.geometry.topLeft() - underButton).manhattanLength() <= 3, qPrintable(where));
        QVERIFY2(onScreen.contains(menuOnScreen.geometry.topLeft()), qPrintable(where));
    }
};

PAGEMOOR_TEST_MAIN(tst_FramePopups)
#include "tst_framepopups.moc"
