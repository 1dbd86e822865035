/*
 * Qt Test cases for CustomWindowFrame, the frameless window that wraps a content widget under its
 * own title bar. Most cases build a Fixture: a Content widget of 400 x 300, with a minimum of 200
 * x 150, inside a frame whose services callbacks record into a Requests. The cases then drive the
 * frame with synthetic mouse, drag-and-drop, language and quit events. They compare geometry,
 * cursor shape, child widgets and the recorded requests with what each row expects. Rows with mode
 * 1 stand for the launcher and rows with mode 0 for a reader window, and several cases show the
 * frame and wait for exposure, so they need a window system.
 */
#include "main/AppMenu.h"
#include "main/CustomWindowFrame.h"
#include "tests/support/TestEnvironment.h"

#include "services/MultiLanguage.h"
#include "services/ProductConstants.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>

namespace {

// Stands in for the launcher window: it reports its home page and counts its close events.
class Content : public QWidget
{
    Q_OBJECT

public:
    // Counts calls to showHomePage, which homeButton() expects only the launcher-mode home button
    // to cause.
    int homeRequests = 0;
    // closing() samples this at the first quit event to learn whether the content was closed
    // before the application quit.
    int closeEvents = 0;

Q_SIGNALS:
    // Emitted by the tests themselves; homeButton() expects the frame to follow it only in mode 1.
    void homePageActiveChanged(bool active);

public Q_SLOTS:
    void showHomePage() { ++homeRequests; }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++closeEvents;
        // The base handler accepts the event, so counting here does not stop the content from
        // closing.
        QWidget::closeEvent(event);
    }
};

// What the frame asked of its services.
struct Requests
{
    // File paths handed to openFile, in call order, whether they come from drops or from
    // recent-file triggers.
    QStringList opened;
    QList<AppMenu::FileAction> fileActions;
    QStringList removed;
    // Number of remove-all requests; menuRequestsReachTheServices expects exactly 1 after a single
    // emit.
    int removeAll = 0;
};

// Each callback appends to *requests, so a test can compare afterwards what the frame asked for;
// requests must outlive the record's callbacks. installedModules always reports one module, whose
// name the removal submenu test expects as its first entry.
CustomWindowFrameServices servicesFor(Requests* requests, int mode)
{
    CustomWindowFrameServices services;
    services.mode = mode;
    services.openFile = [requests](const QString& filePath) { requests->opened << filePath; };
    services.fileAction = [requests](AppMenu::FileAction action) { requests->fileActions << action; };
    services.installedModules = [] {
        return QList<AppMenu::LauncherModuleRemovalItem>{
            {QStringLiteral("djvu"), QStringLiteral("DjVu Viewer")}};
    };
    services.removeInstalledModule = [requests](const QString& id) { requests->removed << id; };
    services.removeAllInstalledModules = [requests] { ++requests->removeAll; };
    return services;
}

// A frame around a 400 x 300 content window (at least 200 x 150), smaller than the screen.
struct Fixture
{
    // The content is created without a parent and handed to the frame; the third argument is true
    // only for mode 1, and withServices false passes a default record whose callbacks are empty.
    explicit Fixture(int mode = 1, bool withServices = true) : content(new Content)
    {
        content->setMinimumSize(200, 150);
        content->resize(400, 300);
        frame = std::make_unique<CustomWindowFrame>(content, nullptr, mode == 1,
                                                    withServices ? servicesFor(&requests, mode)
                                                                 : CustomWindowFrameServices());
    }

    // Returns false if the window is not exposed in time, which the callers wrap in QVERIFY.
    bool show()
    {
        frame->show();
        return QTest::qWaitForWindowExposed(frame.get());
    }

    // Looks a child up by object name and returns null if there is none; callers dereference the
    // result at once, so the name must exist.
    template <typename T> T* child(const char* name) const
    {
        return frame->findChild<T*>(QLatin1String(name));
    }

    // The home button has an empty object name, which titleBar() checks, so it is reached by
    // position as the first item of the button row.
    QPushButton* homeButton() const
    {
        QLayout* buttons = child<QFrame>("frame_buttons")->layout();
        return qobject_cast<QPushButton*>(buttons->itemAt(0)->widget());
    }

    QWindow* window() const { return frame->windowHandle(); }

    // The press point is given in window coordinates, while the later points are global, because
    // the window moves under the pointer during a drag and a fixed local point would then mean a
    // different place on the screen.
    void press(const QPoint& local) { QTest::mousePress(window(), Qt::LeftButton, {}, local); }
    void moveTo(const QPoint& global) { QTest::mouseMove(window(), window()->mapFromGlobal(global)); }
    void release(const QPoint& global)
    {
        QTest::mouseRelease(window(), Qt::LeftButton, {}, window()->mapFromGlobal(global));
    }
    // Moves the pointer without a button, as hovering does.
    void hover(const QPoint& local)
    {
        // Moves the real cursor and lets the frame handle the hover, so frame->cursor() can be
        // read right after this returns.
        QCursor::setPos(frame->mapToGlobal(local));
        QCoreApplication::processEvents();
    }

    // Declared before frame, so it is destroyed after it and outlives the callbacks the frame
    // holds.
    Requests requests;
    Content* content; // owned by the frame
    std::unique_ptr<CustomWindowFrame> frame;
};

} // namespace

class tst_CustomWindowFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Parks the real pointer at a fixed global point before every row, so hover-dependent cursor
    // checks do not start from wherever the last row left it.
    void init()
    {
        // Every row starts from a content window the size the fixture expects.
        QCursor::setPos(QPoint(700, 580));
    }

    void titleBar_data()
    {
        QTest::addColumn<int>("mode");
        // Only the launcher row expects the menu to offer module removal.
        QTest::addColumn<bool>("removalOffered");

        QTest::newRow("launcher") << 1 << true;
        QTest::newRow("reader window") << 0 << false;
    }

    void titleBar()
    {
        QFETCH(int, mode);
        QFETCH(bool, removalOffered);

        Fixture f(mode);
        QCOMPARE(f.frame->objectName(), QStringLiteral("CustomWindowFrame"));
        // The frame draws its own title bar, so it must ask the window system for no decoration.
        QVERIFY(f.frame->windowFlags().testFlag(Qt::FramelessWindowHint));
        // The content is reparented into the frame's main widget rather than shown on its own.
        QCOMPARE(f.content->parentWidget(), f.child<QWidget>("mainWidget"));
        QVERIFY(!f.frame->windowIcon().isNull());
        QVERIFY(!f.child<QLabel>("label_icon")->pixmap().isNull());

        // Left to right: home, menu, minimise, maximise, close; home hidden on the home page.
        QLayout* buttons = f.child<QFrame>("frame_buttons")->layout();
        QStringList names;
        for (int i = 0; i < buttons->count(); ++i) {
            names << buttons->itemAt(i)->widget()->objectName();
        }
        // The empty first name is the home button; the others follow left to right.
        QCOMPARE(names, (QStringList{"", "btn_menu", "btn_minimize", "btn_maximize", "btn_close"}));
        QCOMPARE(f.homeButton()->toolTip(), QStringLiteral("Home"));
        // isHidden is used because the frame is never shown in this case, so isVisible would be
        // false anyway.
        QVERIFY(f.homeButton()->isHidden());

        QMenu* menu = f.child<QPushButton>("btn_menu")->menu();
        QVERIFY(menu);
        bool removal = false;
        // The removal entry is found by its text, so renaming that menu text changes what this
        // check sees.
        for (const QAction* action : menu->actions()) {
            removal = removal || action->text() == QLatin1String("Remove Installed Modules");
        }
        QCOMPARE(removal, removalOffered);
    }

    void titleFollowsTheContent_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");

        // The rows cover both directions: gaining a title and losing it again.
        QTest::newRow("untitled, then titled") << ""
                                               << "PDF Vellix";
        QTest::newRow("titled, then untitled") << "Orvane Pagemoor"
                                               << "";
    }

    void titleFollowsTheContent()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);

        auto* content = new QWidget;
        content->setWindowTitle(first);
        CustomWindowFrame frame(content, nullptr, true, CustomWindowFrameServices());
        auto* label = frame.findChild<QLabel*>(QStringLiteral("label_title"));
        // An empty content title falls back to the product's display name in both the label and
        // the frame's title.
        const QString shownFirst = first.isEmpty() ? ProductConstants::DISPLAY_NAME : first;
        QCOMPARE(label->text(), shownFirst);
        QCOMPARE(frame.windowTitle(), shownFirst);

        // A title change made after construction must still reach the label and the window title.
        content->setWindowTitle(second);
        const QString shownSecond = second.isEmpty() ? ProductConstants::DISPLAY_NAME : second;
        QCOMPARE(label->text(), shownSecond);
        QCOMPARE(frame.windowTitle(), shownSecond);
    }

    void languageChangeKeepsTheTitle()
    {
        // Retranslating puts the form's own texts back; the content's title must win again.
        Fixture f;
        f.content->setWindowTitle(QStringLiteral("PDF Vellix"));
        // Switching language retranslates the frame while the content keeps its title; the title
        // must still be the content's.
        MultiLanguage::instance()->setLanguage(1);
        QCOMPARE(f.child<QLabel>("label_title")->text(), QStringLiteral("PDF Vellix"));
        QCOMPARE(f.frame->windowTitle(), QStringLiteral("PDF Vellix"));
        QCOMPARE(f.homeButton()->toolTip(), QStringLiteral("Home"));
    }

    void withoutContent()
    {
        // With no content the frame still builds, falls back to the display name and has only 4
        // buttons, since the home button is left out.
        CustomWindowFrame frame(nullptr, nullptr, true, CustomWindowFrameServices());
        QCOMPARE(frame.windowTitle(), ProductConstants::DISPLAY_NAME);
        QCOMPARE(frame.findChild<QFrame*>(QStringLiteral("frame_buttons"))->layout()->count(), 4);

        const int windows = QApplication::topLevelWidgets().size();
        // A null content must yield a null frame without leaving any new top-level widget behind.
        QVERIFY(!showInCustomWindowFrame(nullptr, CustomWindowFrameServices()));
        QCOMPARE(QApplication::topLevelWidgets().size(), windows);
    }

    void firstShowTakesTheContentSize()
    {
        auto* content = new QWidget;
        content->setMinimumSize(200, 150);
        content->resize(400, 300);
        CustomWindowFrame frame(content, nullptr, true, CustomWindowFrameServices());
        // The title bar's 31 pixels come out of the content's minimum; the frame keeps the whole.
        QCOMPARE(content->minimumSize(), QSize(200, 119));
        QCOMPARE(frame.minimumSize(), QSize(200, 150));

        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // The first show takes the content's 400 x 300 size and centres it in the available area.
        QCOMPARE(frame.size(), QSize(400, 300));
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // For example, an available area of 1920 x 1040 at the origin gives (1920 - 400) / 2 = 760
        // and (1040 - 300) / 2 = 370.
        QCOMPARE(frame.pos(),
                 available.topLeft() + QPoint((available.width() - 400) / 2, (available.height() - 300) / 2));
        // Later shows keep where the user put the window.
        frame.hide();
        frame.move(available.topLeft() + QPoint(5, 6));
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QCOMPARE(frame.pos(), available.topLeft() + QPoint(5, 6));
    }

    void titleBarDragMovesTheWindow()
    {
        Fixture f;
        QVERIFY(f.show());
        const QPoint start = f.frame->pos();
        // y = 15 lies inside the 31-pixel title bar.
        const QPoint grab = f.frame->mapToGlobal(QPoint(200, 15));
        f.press(QPoint(200, 15));
        // The two steps pass through a point halfway along, and the window must follow the
        // pointer's total offset of (60, 45).
        f.moveTo(grab + QPoint(30, 20));
        f.moveTo(grab + QPoint(60, 45));
        f.release(grab + QPoint(60, 45));
        // QTRY is used because the window system may apply the move after the events have been
        // handled.
        QTRY_COMPARE(f.frame->pos(), start + QPoint(60, 45));

        // Below the title bar the same drag moves nothing.
        const QPoint moved = f.frame->pos();
        // y = 150 lies in the content, well below the title bar.
        const QPoint inContent = f.frame->mapToGlobal(QPoint(200, 150));
        f.press(QPoint(200, 150));
        f.moveTo(inContent + QPoint(40, 40));
        f.release(inContent + QPoint(40, 40));
        // Lets any pending move land before the comparison, so a missing move is a real result.
        QCoreApplication::processEvents();
        QCOMPARE(f.frame->pos(), moved);
    }

    void dragOutOfTheMaximisedWindow()
    {
        Fixture f;
        QVERIFY(f.show());
        QTest::mouseClick(f.child<QPushButton>("btn_maximize"), Qt::LeftButton);
        QTRY_VERIFY(f.frame->isMaximized());
        // The maximised state can arrive before the maximised size, so the width is waited for
        // separately.
        QTRY_VERIFY(f.frame->width() > 400);

        // Grabbed at three quarters of the maximised width...
        const int grabX = f.frame->width() * 3 / 4;
        const QPoint grab = f.frame->mapToGlobal(QPoint(grabX, 15));
        f.press(QPoint(grabX, 15));
        f.moveTo(grab + QPoint(0, 30));
        // ...the restored window sits under the cursor at three quarters of its width, 10 below its top.
        QTRY_VERIFY(!f.frame->isMaximized());
        QTRY_COMPARE(f.frame->width(), 400);
        const QPoint cursor = grab + QPoint(0, 30);
        // The restored 400-pixel width puts the cursor 300 pixels from the left edge; for example,
        // a cursor at (1440, 45) gives a window at (1140, 35).
        QTRY_COMPARE(f.frame->pos(), cursor - QPoint(300, 10));
        // Dragging on keeps the cursor at that place of the window.
        f.moveTo(cursor + QPoint(25, 5));
        f.release(cursor + QPoint(25, 5));
        // After restoring, the drag goes on as a plain move with the same (300, 10) offset.
        QTRY_COMPARE(f.frame->pos(), cursor + QPoint(25, 5) - QPoint(300, 10));
    }

    void doubleClickMaximises()
    {
        Fixture f;
        QVERIFY(f.show());
        const QRect normal = f.frame->geometry();

        // Double-clicks at y = 15, inside the title bar, toggle between maximised and normal.
        QTest::mouseDClick(f.window(), Qt::LeftButton, {}, QPoint(150, 15));
        QTRY_VERIFY(f.frame->isMaximized());
        QTest::mouseDClick(f.window(), Qt::LeftButton, {}, QPoint(150, 15));
        QTRY_VERIFY(!f.frame->isMaximized());
        // Restoring must bring back the exact geometry from before maximising.
        QTRY_COMPARE(f.frame->geometry(), normal);

        // In the content a double-click is the content's own.
        QTest::mouseDClick(f.window(), Qt::LeftButton, {}, QPoint(150, 150));
        QCoreApplication::processEvents();
        QVERIFY(!f.frame->isMaximized());
    }

    void edgeResize_data()
    {
        // The -1 values are resolved at run time to width - 1 or height - 1.
        QTest::addColumn<QPoint>("grab"); // in frame coordinates; -1 means the last pixel
        QTest::addColumn<QPoint>("drag");
        QTest::addColumn<bool>("fixedWidth");
        QTest::addColumn<int>("cursorShape");
        QTest::addColumn<QMargins>("change"); // how far each edge moved outwards

        // The last column at x = 399 resizes width only; the 7-pixel vertical part of the drag is
        // ignored.
        QTest::newRow("right edge") << QPoint(-1, 150) << QPoint(50, 7) << false << int(Qt::SizeHorCursor)
                                    << QMargins(0, 0, 50, 0);
        // A point 3 pixels in from both edges still counts as the corner, so the left edge moves
        // out by 20 and the top by 10.
        QTest::newRow("3 pixels from the top-left") << QPoint(3, 3) << QPoint(-20, -10) << false
                                                    << int(Qt::SizeFDiagCursor) << QMargins(20, 10, 0, 0);
        QTest::newRow("bottom-right") << QPoint(-1, -1) << QPoint(30, 40) << false << int(Qt::SizeFDiagCursor)
                                      << QMargins(0, 0, 30, 40);
        // The fixture's minimum height is 150: the top edge stops there, the bottom stays.
        QTest::newRow("top past the minimum")
            << QPoint(200, 0) << QPoint(0, 400) << false << int(Qt::SizeVerCursor) << QMargins(0, -150, 0, 0);
        // With a fixed width the cursor still shows the horizontal shape, but a drag changes
        // nothing.
        QTest::newRow("fixed width, left edge")
            << QPoint(0, 150) << QPoint(-60, 0) << true << int(Qt::SizeHorCursor) << QMargins();
        // At the bottom-left corner with a fixed width, only the bottom edge moves, by 20.
        QTest::newRow("fixed width, bottom-left")
            << QPoint(0, -1) << QPoint(-60, 20) << true << int(Qt::SizeBDiagCursor) << QMargins(0, 0, 0, 20);
        // Together with the 3-pixel row, this bounds the border: x = 3 resizes, x = 4 shows an
        // arrow and resizes nothing.
        QTest::newRow("4 pixels in") << QPoint(4, 150) << QPoint(-60, 0) << false << int(Qt::ArrowCursor)
                                     << QMargins();
    }

    void edgeResize()
    {
        QFETCH(QPoint, grab);
        QFETCH(QPoint, drag);
        QFETCH(bool, fixedWidth);
        QFETCH(int, cursorShape);
        QFETCH(QMargins, change);

        Fixture f;
        if (fixedWidth) {
            // Set before showing, so the first show already has the fixed width.
            f.frame->setFixedWidth(400);
        }
        QVERIFY(f.show());
        const QRect start = f.frame->geometry();
        // For example, grab (-1, 150) with a width of 400 gives local (399, 150).
        const QPoint local(grab.x() < 0 ? start.width() - 1 : grab.x(),
                           grab.y() < 0 ? start.height() - 1 : grab.y());

        f.hover(local);
        // The shape is taken after hovering and before any press, so it shows what hovering alone
        // decides.
        QCOMPARE(int(f.frame->cursor().shape()), cursorShape);
        const QPoint global = f.frame->mapToGlobal(local);
        f.press(local);
        // The halfway step gives the frame an intermediate move before the final position.
        f.moveTo(global + drag / 2);
        f.moveTo(global + drag);
        f.release(global + drag);
        // For example, the right-edge row turns a 400-wide rectangle into a 450-wide one at the
        // same origin.
        QTRY_COMPARE(f.frame->geometry(), start.marginsAdded(change));
    }

    void edgeOverAChildThatTakesPresses()
    {
        // A button covers the whole content, as a scroll bar covers the right edge of a document.
        Fixture f;
        // With zero margins the button covers the whole content, right up to the frame's border.
        auto* button = new QPushButton(f.content);
        auto* layout = new QVBoxLayout(f.content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(button);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        QSignalSpy pressed(button, &QPushButton::pressed);
        QVERIFY(f.show());
        const QRect start = f.frame->geometry();
        const QPoint edge(start.width() - 2, 200);
        // Confirms the button is the widget under the edge point, so the frame must take the press
        // before the button gets it.
        QCOMPARE(f.frame->childAt(edge), button);

        f.hover(edge);
        const QPoint global = f.frame->mapToGlobal(edge);
        f.press(edge);
        f.moveTo(global + QPoint(40, 0));
        f.release(global + QPoint(40, 0));
        QTRY_COMPARE(f.frame->geometry(), start.adjusted(0, 0, 40, 0));
        // The resize press must never reach the button.
        QCOMPARE(pressed.count(), 0);

        // Inside the border the button has its presses.
        f.hover(QPoint(100, 200));
        f.press(QPoint(100, 200));
        f.release(f.frame->mapToGlobal(QPoint(100, 200)));
        QCOMPARE(pressed.count(), 1);
    }

    void pressDecidesBetweenEdgeAndTitle()
    {
        // The pointer rested on the right edge, then a press arrives on the title bar with no
        // hover between (as after a popup closed): the press drags, it does not resize.
        Fixture f;
        QVERIFY(f.show());
        const QRect start = f.frame->geometry();
        // The hover leaves the horizontal-resize cursor set; the following press on the title bar
        // comes with no hover between.
        f.hover(QPoint(start.width() - 1, 150));
        QCOMPARE(f.frame->cursor().shape(), Qt::SizeHorCursor);
        const QPoint grab = f.frame->mapToGlobal(QPoint(200, 15));
        f.press(QPoint(200, 15));
        f.moveTo(grab + QPoint(30, 20));
        f.release(grab + QPoint(30, 20));
        // The size is unchanged and only the position shifts, which shows the press was taken as a
        // drag, not a resize.
        QTRY_COMPARE(f.frame->geometry(), start.translated(30, 20));
    }

    void maximisedIgnoresTheEdges()
    {
        Fixture f;
        QVERIFY(f.show());
        QTest::mouseClick(f.child<QPushButton>("btn_maximize"), Qt::LeftButton);
        QTRY_VERIFY(f.frame->isMaximized());
        QTRY_VERIFY(f.frame->width() > 400);
        const QRect maximised = f.frame->geometry();
        const QPoint edge(maximised.width() - 1, 150);
        f.hover(edge);
        // A maximised window shows no resize cursor at its edges.
        QCOMPARE(f.frame->cursor().shape(), Qt::ArrowCursor);
        f.press(edge);
        f.moveTo(f.frame->mapToGlobal(edge) - QPoint(80, 0));
        f.release(f.frame->mapToGlobal(edge) - QPoint(80, 0));
        QCoreApplication::processEvents();
        // The edge drag leaves the maximised geometry unchanged.
        QCOMPARE(f.frame->geometry(), maximised);
    }

    void drops_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("withServices");
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QString>("opened");

        const QStringList three = {"file:///srv/a.pdf", "file:///srv/b.djvu", "file:///srv/c.pdf"};
        QTest::newRow("one file") << 1 << true << QStringList{"file:///srv/a.pdf"} << "/srv/a.pdf";
        QTest::newRow("three files open the first") << 1 << true << three << "/srv/a.pdf";
        // The web address is skipped and the first local file in the list is opened.
        QTest::newRow("web address first")
            << 1 << true << QStringList{"https://example.org/x.pdf", "file:///srv/b.pdf"} << "/srv/b.pdf";
        // A folder URL is passed on as a local path, keeping its trailing slash.
        QTest::newRow("a folder") << 1 << true << QStringList{"file:///srv/"} << "/srv/";
        // With no local file at all, both the drag-enter and the drop are refused.
        QTest::newRow("no local file") << 1 << true << QStringList{"https://example.org/x.pdf"} << "";
        QTest::newRow("reader window") << 0 << true << three << "";
        QTest::newRow("nothing to open with") << 1 << false << three << "";
    }

    void drops()
    {
        QFETCH(int, mode);
        QFETCH(bool, withServices);
        QFETCH(QStringList, urls);
        QFETCH(QString, opened);

        Fixture f(mode, withServices);
        // Drops are accepted only in launcher mode with services present.
        QCOMPARE(f.frame->acceptDrops(), mode == 1 && withServices);
        QMimeData mime;
        QList<QUrl> list;
        for (const QString& url : urls) {
            list << QUrl(url);
        }
        mime.setUrls(list);

        // The events are sent directly instead of through a real drag, so the frame need not be
        // shown.
        QDragEnterEvent enter(QPoint(100, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.frame.get(), &enter);
        QCOMPARE(enter.isAccepted(), !opened.isEmpty());
        QDropEvent drop(QPointF(100, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.frame.get(), &drop);
        QCOMPARE(drop.isAccepted(), !opened.isEmpty());
        // At most one path may be opened, however many URLs were dropped.
        QCOMPARE(f.requests.opened, opened.isEmpty() ? QStringList() : QStringList{opened});
    }

    void closing_data()
    {
        QTest::addColumn<bool>("byButton");
        QTest::addColumn<int>("contentClosesBeforeQuit");

        // The button ends the event loop straight away; the window system's close (Alt+F4) closes
        // the content first, and the program ends as its last window goes.
        QTest::newRow("close button") << true << 0;
        QTest::newRow("window closed") << false << 1;
    }

    void closing()
    {
        QFETCH(bool, byButton);
        QFETCH(int, contentClosesBeforeQuit);

        Fixture f;
        QVERIFY(f.show());
        // The event loop ends through the application's quit event.
        int quits = 0;
        // -1 stays if no quit event is ever seen.
        int closesBeforeQuit = -1;
        struct QuitWatch : QObject
        {
            std::function<void()> seen;
            // Returning false lets every event, including Quit, go on to its target.
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Quit) {
                    seen();
                }
                return false;
            }
        } watch;
        // Only the first quit is recorded, because later quits from Qt closing the remaining
        // windows would see more close events.
        watch.seen = [&] {
            if (++quits == 1) {
                closesBeforeQuit = f.content->closeEvents;
            }
        };
        qApp->installEventFilter(&watch);
        // Runs once exec() has started, so the click or close happens inside the event loop the
        // quit must end.
        QTimer::singleShot(0, qApp, [&] {
            if (byButton) {
                QTest::mouseClick(f.child<QPushButton>("btn_close"), Qt::LeftButton);
            } else {
                f.frame->close();
            }
            // A quit that was asked for is on its way as a posted event.
            QCoreApplication::sendPostedEvents();
            // Ends the loop even if nothing asked to quit, so exec() always returns and the checks
            // below decide.
            QCoreApplication::exit(7);
        });
        QApplication::exec();
        // Removed before the watcher goes out of scope at the end of the function.
        qApp->removeEventFilter(&watch);

        // Qt closes the windows that are left as it quits, which may ask once more.
        QVERIFY(quits > 0);
        // The button row expects 0 content closes before the quit; the window-close row expects 1.
        QCOMPARE(closesBeforeQuit, contentClosesBeforeQuit);
    }

    void homeButton_data()
    {
        QTest::addColumn<int>("mode");

        QTest::newRow("launcher") << 1;
        QTest::newRow("reader window") << 0;
    }

    void homeButton()
    {
        QFETCH(int, mode);

        Fixture f(mode);
        QVERIFY(f.show());
        QPushButton* home = f.homeButton();
        // The button starts hidden because the content starts on its home page.
        QVERIFY(!home->isVisible());
        Q_EMIT f.content->homePageActiveChanged(false);
        // Only the launcher's page changes reach the button.
        QCOMPARE(home->isVisible(), mode == 1);
        // Setting the state on the frame directly shows the button in either mode.
        f.frame->setHomePageActive(false);
        QVERIFY(home->isVisible());

        QTest::mouseClick(home, Qt::LeftButton);
        // The launcher asks the content for its home page; a reader window asks the services for
        // AddFile instead.
        QCOMPARE(f.content->homeRequests, mode == 1 ? 1 : 0);
        QCOMPARE(f.requests.fileActions,
                 mode == 1 ? QList<AppMenu::FileAction>() : QList<AppMenu::FileAction>{AppMenu::AddFile});

        Q_EMIT f.content->homePageActiveChanged(true);
        // Only the launcher hides the button again when the content reports its home page.
        QCOMPARE(home->isVisible(), mode != 1);
    }

    void menuRequestsReachTheServices_data()
    {
        QTest::addColumn<bool>("withServices");

        QTest::newRow("services") << true;
        QTest::newRow("empty record") << false;
    }

    void menuRequestsReachTheServices()
    {
        QFETCH(bool, withServices);

        Fixture f(1, withServices);
        // Takes the first AppMenu child of the frame, which the menu button is expected to use.
        auto* appMenu = f.frame->findChild<AppMenu*>();
        QVERIFY(appMenu);
        // The signals are emitted directly, as if the user had picked each entry.
        Q_EMIT appMenu->recentFileTriggered(QStringLiteral("/srv/gone.pdf"));
        Q_EMIT appMenu->fileActionTriggered(AppMenu::OpenManagerBookmarks);
        Q_EMIT appMenu->removeInstalledModuleRequested(QStringLiteral("pst"));
        Q_EMIT appMenu->removeAllInstalledModulesRequested();

        // The removal submenu lists what the services report as installed.
        QMenu* menu = f.child<QPushButton>("btn_menu")->menu();
        QMenu* removal = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == QLatin1String("Remove Installed Modules")) {
                removal = action->menu();
            }
        }
        QVERIFY(removal);
        // The submenu's entries are expected to be built when it is shown, so it is popped up and
        // hidden at once.
        removal->popup(QPoint(10, 10));
        removal->hide();
        QCOMPARE(removal->actions().first()->text(),
                 withServices ? QStringLiteral("DjVu Viewer") : QStringLiteral("No Installed Modules"));

        if (!withServices) {
            // Without services nothing can be recorded; this row checks only that the emits and
            // the placeholder work.
            return;
        }
        QCOMPARE(f.requests.opened, QStringList{"/srv/gone.pdf"});
        QCOMPARE(f.requests.fileActions, QList<AppMenu::FileAction>{AppMenu::OpenManagerBookmarks});
        QCOMPARE(f.requests.removed, QStringList{"pst"});
        QCOMPARE(f.requests.removeAll, 1);
    }
};

PAGEMOOR_TEST_MAIN(tst_CustomWindowFrame)
#include "tst_customwindowframe.moc"
