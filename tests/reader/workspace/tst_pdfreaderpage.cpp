/*
 * Drives a shown PdfReaderPage through its public calls, simulated clicks and key presses, and
 * hand-built drag events, then checks the tab widget, the toolbar, the content stack, the message
 * boxes and the stored bookmarks. Each test slot gets a new page, a new temporary folder and an
 * empty open record from init. cleanup destroys the page and resets the working folder.
 * Data-driven tests pair a *_data slot, which adds columns and rows, with the slot of the same
 * name, which reads them with QFETCH. Fixtures are copied into the temporary folder whenever a
 * test needs its own file name or folder for them, while AppConfig, BookmarkManager and
 * SearchModel are reached as application-wide instances.
 */
#include "reader/workspace/PdfReaderPage.h"

#include "reader/workspace/BookmarkDialog.h"
#include "reader/workspace/BookmarkListDialog.h"
#include "reader/workspace/BookmarkManager.h"
#include "reader/workspace/BrowserTabBar.h"
#include "reader/workspace/BrowserTabWidget.h"
#include "reader/workspace/DocumentTabWidget.h"
#include "reader/workspace/LeftPanel.h"
#include "services/AppConfig.h"
#include "tests/reader/workspace/ModalAnswers.h"
#include "tests/reader/workspace/WorkspaceTestSupport.h"
#include "tests/support/DialogAnswers.h"
#include "tests/support/OpenedUrls.h"
#include "tests/support/TestEnvironment.h"

#include "reader/view/DocumentView.h"
#include "reader/view/SearchModel.h"
#include "reader/view/SearchTask.h"
#include "tests/reader/view/ViewTestSupport.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QToolButton>
#include <QTreeView>

#include <memory>

using tesserin::DocumentView;
using tesserin::SearchModel;
using workspacetest::MessageBoxCatcher;

namespace {

// The name is read as Latin-1 and resolved by testsupport::fixturePath. The result isn't checked
// for existence here, so a missing fixture shows up only where a later copy or open fails.
QString fixture(const char* name)
{
    return testsupport::fixturePath(QString::fromLatin1(name));
}

// Copies a fixture into folder under another name; returns the new path.
QString copyFixture(const char* name, const QString& folder, const QString& newName)
{
    // Any file already at the target is removed first, because QFile::copy does not overwrite an
    // existing file. An empty string on failure lets callers test the result with isEmpty.
    const QString path = QDir(folder).filePath(newName);
    QFile::remove(path);
    return QFile::copy(fixture(name), path) ? path : QString();
}

// True only when the file could be opened for writing, which truncates any old content, and every
// byte went out; a short write gives false.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Looks the object name up among all descendants of page, at any depth. It returns null when no
// child has that name and type, so callers that dereference at once rely on the form having it.
template <typename T> T* child(const QWidget& page, const char* name)
{
    return page.findChild<T*>(QString::fromLatin1(name));
}

// Returns the first push button in findChildren order whose text equals text exactly, or null when
// there is none.
QPushButton* buttonWithText(const QWidget& parent, const QString& text)
{
    const QList<QPushButton*> buttons = parent.findChildren<QPushButton*>();
    for (QPushButton* candidate : buttons) {
        if (candidate->text() == text) {
            return candidate;
        }
    }
    return nullptr;
}

// Gives null for null and for any widget that isn't a DocumentTabWidget, so callers check the
// result or rely on the widget being a document tab.
DocumentView* viewOf(QWidget* widget)
{
    auto* tab = qobject_cast<DocumentTabWidget*>(widget);
    return tab ? tab->documentView() : nullptr;
}

// The widgets of the toolbar whose enabled state is not what it should be.
QStringList toolbarWidgetsNotEnabled(const PdfReaderPage& page, bool enabled)
{
    // An empty result means every descendant of the toolbar, however deep, is in the wanted state.
    // Unnamed widgets show up as empty strings.
    QStringList wrong;
    const QList<QWidget*> widgets = child<QWidget>(page, "toolbarWidget")->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        if (widget->isEnabled() != enabled) {
            wrong.append(widget->objectName());
        }
    }
    return wrong;
}

// A drag of urls as a file manager starts it.
std::unique_ptr<QMimeData> urlData(const QStringList& paths)
{
    // Only the url list is set, as file: urls built from local paths, with no text, which is what
    // the page's drop handling is tested against.
    auto mime = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls.append(QUrl::fromLocalFile(path));
    }
    mime->setUrls(urls);
    return mime;
}

} // namespace

// Each private slot is a QtTest test, run in declaration order with init before and cleanup after
// it, and initTestCase and cleanupTestCase run once around the whole run. The members declared
// before the slots section are plain helpers and state shared by the tests.
class tst_PdfReaderPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Held by pointer so cleanup, and the tests about teardown, can destroy the page at a chosen
    // moment with reset.
    std::unique_ptr<PdfReaderPage> m_page;
    // Every path the page passes to fileOpenedCallback, in call order. Tests clear it after their
    // own set-up opens, so only the opens under test are compared.
    QStringList m_opened;

    // Only builds the path; nothing needs to exist there.
    QString dirPath(const QString& name) const { return m_dir->filePath(name); }

    BrowserTabWidget* tabs() const { return m_page->tabWidget(); }

    // The content stack's current child, which tests compare with its "emptyPage" and "tabPage"
    // children.
    QWidget* shownContent() const
    {
        return child<QStackedWidget>(*m_page, "readerContentStack")->currentWidget();
    }

    QToolButton* button(const char* name) const { return child<QToolButton>(*m_page, name); }

    // Opens fixtures under their own names and shows the page's tabs.
    void openFixtures(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            // A failing QVERIFY2 returns from this helper only, so the calling test records the
            // failure but goes on running.
            QVERIFY2(m_page->openFile(fixture(name)), name);
        }
    }

    // The box is cleared first so the typed text replaces the old query instead of being appended
    // to it. Return then submits it, including blank text, which the searchBox rows expect to
    // close the panel.
    void search(const QString& text)
    {
        QLineEdit* box = child<QLineEdit>(*m_page, "searchBox");
        box->clear();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // As the start-up services do, before the application settings and the stores are used.
        QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
        QCoreApplication::setApplicationName(QStringLiteral("Orvane Pagemoor"));
        // The folder of the bookmark file is made once here, because init only removes the file
        // itself and later writes need the folder to exist.
        QVERIFY(QDir().mkpath(QFileInfo(BookmarkManager::filePath()).absolutePath()));
    }

    // A search left to end on its own deletes itself from the event loop; the last ones are
    // waited for here, so that none outlives the test.
    void cleanupTestCase() { QVERIFY(tesserin::SearchTask::waitForDetached(QDeadlineTimer(60000))); }

    // Each test gets a fresh folder and page. Waiting for the window to be exposed comes before
    // any click or position lookup, such as childAt or addButtonRect. Removing the bookmark file
    // gives each bookmark test an empty store to start from.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_page = std::make_unique<PdfReaderPage>();
        m_page->resize(1206, 800);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        m_opened.clear();
        // The lambda captures this, which outlives the page, since the page is reset in cleanup
        // while the test object is still alive.
        m_page->fileOpenedCallback = [this](const QString& path) { m_opened.append(path); };
        QFile::remove(BookmarkManager::filePath());
    }

    // The page goes before the next init replaces the temporary folder, so no tab holds a file in
    // it when the folder is deleted. The working folder is reset because oneTabPerAbsolutePath and
    // bookmarkJumps move it into the temporary folder.
    void cleanup()
    {
        m_page.reset();
        QDir::setCurrent(QDir::homePath());
    }

    // A separate page is constructed with a message handler installed, so any warning or worse
    // printed during construction lands in warnings and fails the test. The previous handler comes
    // back right after construction, before any QVERIFY can return early.
    void formConnectsEverySlotAndShowsItsPictures()
    {
        // A slot whose button was renamed in the form is left unconnected with a warning only.
        QStringList warnings;
        // Static because the handler must be a captureless lambda to convert to QtMessageHandler,
        // so it reaches the list through this pointer.
        static QStringList* sink = nullptr;
        sink = &warnings;
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
                if (type != QtDebugMsg && type != QtInfoMsg) {
                    sink->append(message);
                }
            });
        PdfReaderPage page;
        qInstallMessageHandler(previous);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));

        QCOMPARE(page.objectName(), QStringLiteral("MainWindow"));
        QCOMPARE(child<QPushButton>(page, "btnOpenFile")->text(), QStringLiteral("\uff0b Add File(s)"));

        // Every picture the style sheet names is in the resources (one name holds a blank).
        const QRegularExpression url(QStringLiteral("url\\(\"?([^\")]+)\"?\\)"));
        QStringList missing;
        int pictures = 0;
        // pictures counts every match, whether or not it loads. The exact count below fails the
        // test when a url is added to or taken from the style sheet. A name starting with ":"
        // loads from the resources.
        for (auto match = url.globalMatch(page.styleSheet()); match.hasNext(); ++pictures) {
            const QString name = match.next().captured(1);
            if (QImage(name).isNull()) {
                missing.append(name);
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
        QCOMPARE(pictures, 1 + 3 + 18 * 3);
        // These two pictures are also required to load, apart from the style sheet matches.
        QVERIFY(!QImage(QStringLiteral(":/img/search.png")).isNull());
        QVERIFY(!QImage(QStringLiteral(":/img/close-16.png")).isNull());

        // And the style sheet reaches them: each button paints its picture, enabled or not.
        page.resize(1206, 680);
        // The page must be shown and exposed for grab to paint the buttons with the style sheet
        // applied.
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QList<QToolButton*> buttons =
            child<QWidget>(page, "toolbarWidget")
                ->findChildren<QToolButton*>(QRegularExpression(QStringLiteral("^btn")));
        // Only tool buttons whose names start with "btn" are counted. Adding or removing one
        // changes this number and fails the test.
        QCOMPARE(buttons.size(), 19);
        QStringList blank;
        // Every button is grabbed disabled, then enabled. A grab counts as painted when any pixel
        // has a gray level under 220: a white background at 255 fails, while an icon pixel at 200
        // passes. The loops stop at the first such pixel.
        for (bool enabled : {false, true}) {
            for (QToolButton* toolButton : buttons) {
                toolButton->setEnabled(enabled);
                const QImage shot = toolButton->grab().toImage();
                bool painted = false;
                for (int y = 0; y < shot.height() && !painted; ++y) {
                    for (int x = 0; x < shot.width() && !painted; ++x) {
                        painted = qGray(shot.pixel(x, y)) < 220;
                    }
                }
                if (!painted) {
                    blank.append(toolButton->objectName() + (enabled ? "" : " (disabled)"));
                }
            }
        }
        QVERIFY2(blank.isEmpty(), qPrintable(blank.join(QLatin1Char(' '))));
    }

    void openFile_data()
    {
        QTest::addColumn<QString>("fileName");
        // "pdf" copies pages-8.pdf to fileName, "garbage" writes text with a PDF header, "folder"
        // makes a folder, and "none" creates nothing. messages is the number of message boxes
        // expected.
        QTest::addColumn<QString>("content"); // "pdf", "text", "garbage", "folder" or "none"
        QTest::addColumn<bool>("opened");
        QTest::addColumn<int>("messages");

        // The suffix check ignores case, while "a.pdf.txt" fails it. Only a file that passes the
        // checks and then fails to load shows a box.
        QTest::newRow("upper-case suffix") << "a.PDF"
                                           << "pdf" << true << 0;
        QTest::newRow("pdf is not the suffix") << "a.pdf.txt"
                                               << "pdf" << false << 0;
        QTest::newRow("missing file") << "x.pdf"
                                      << "none" << false << 0;
        QTest::newRow("folder named like a PDF") << "d.pdf"
                                                 << "folder" << false << 0;
        QTest::newRow("load failure") << "broken.pdf"
                                      << "garbage" << false << 1;
    }

    void openFile()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, content);
        QFETCH(bool, opened);
        QFETCH(int, messages);

        const QString path = dirPath(fileName);
        if (content == QLatin1String("pdf")) {
            QVERIFY(QFile::copy(fixture("pages-8.pdf"), path));
        } else if (content == QLatin1String("garbage")) {
            QVERIFY(writeFile(path, "%PDF-1.4\nnot really a document\n"));
        } else if (content == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        }

        // boxes.texts collects the text of each message box shown while it lives, so the count
        // below is just those from this openFile call.
        MessageBoxCatcher boxes;
        QCOMPARE(m_page->openFile(path), opened);
        QCOMPARE(boxes.texts.size(), messages);
        QCOMPARE(tabs()->count(), opened ? 1 : 0);
        // A tab that failed to load is gone, not merely left out of the bar.
        QCOMPARE(tabs()->findChildren<DocumentTabWidget*>().size(), opened ? 1 : 0);
        QCOMPARE(tabs()->openFiles(), opened ? QStringList{path} : QStringList());
        QCOMPARE(m_opened, opened ? QStringList{path} : QStringList());
        // The stack shows tabPage only when a tab exists, and emptyPage otherwise.
        QCOMPARE(shownContent(), child<QWidget>(*m_page, opened ? "tabPage" : "emptyPage"));
        if (opened) {
            QCOMPARE(tabs()->tabText(0), fileName);
            // The tab keeps the absolute path of its file in the sourceFilePath property.
            QCOMPARE(tabs()->currentWidget()->property("sourceFilePath").toString(), path);
        }
    }

    void oneTabPerAbsolutePath()
    {
        const QString a = copyFixture("pages-8.pdf", m_dir->path(), QStringLiteral("a.pdf"));
        const QString b = copyFixture("pages-12.pdf", m_dir->path(), QStringLiteral("b.pdf"));
        QVERIFY(m_page->openFile(a) && m_page->openFile(b));
        // A newly opened tab becomes current, so b, opened last, is at index 1.
        QCOMPARE(tabs()->currentIndex(), 1);

        // The same file by a relative path selects its tab and still reports the open.
        QVERIFY(QDir().mkpath(dirPath(QStringLiteral("sub"))));
        // From sub, "../sub/../a.pdf" names the same a.pdf as the absolute path a. The page must
        // match it to the existing tab, make that tab current without a new one, and report a
        // (absolute) to the callback again.
        QDir::setCurrent(dirPath(QStringLiteral("sub")));
        QVERIFY(m_page->openFile(QStringLiteral("../sub/../a.pdf")));
        QCOMPARE(tabs()->count(), 2);
        QCOMPARE(tabs()->currentIndex(), 0);
        QCOMPARE(m_opened, (QStringList{a, b, a}));

        // Paths that differ in letter case are different files.
        const QString upper = copyFixture("pages-1.pdf", m_dir->path(), QStringLiteral("A.pdf"));
        QVERIFY(m_page->openFile(upper));
        QCOMPARE(tabs()->count(), 3);
        QCOMPARE(tabs()->openFiles(), (QStringList{a, b, upper}));
    }

    void openDialog_data()
    {
        // chosen lists the files the dialog answer picks, in order, and added the tabs expected
        // from them. A .txt among them is dropped silently. broken.pdf shows one box from its tab
        // and isn't added, while the other files still open.
        QTest::addColumn<QString>("route");      // "button" on the empty page or the tab bar's "add square"
        QTest::addColumn<QStringList>("chosen"); // picked in the dialog, in its order; none: cancelled
        QTest::addColumn<QStringList>("added");  // the tabs it adds
        QTest::addColumn<int>("messages");

        const QStringList two{"sub/b.pdf", "a.pdf"};
        QTest::newRow("two files") << "button" << two << two << 0;
        QTest::newRow("two files, through the add square") << "add square" << two << two << 0;
        QTest::newRow("a file that is no PDF is skipped without a word")
            << "button" << QStringList{"a.pdf", "notes.txt", "sub/b.pdf"} << QStringList{"a.pdf", "sub/b.pdf"}
            << 0;
        // The tab's own report, and nothing more.
        QTest::newRow("a PDF that cannot be loaded")
            << "add square" << QStringList{"broken.pdf", "a.pdf"} << QStringList{"a.pdf"} << 1;
        QTest::newRow("cancelled") << "button" << QStringList() << QStringList() << 0;
        QTest::newRow("cancelled at the add square") << "add square" << QStringList() << QStringList() << 0;
    }

    void openDialog()
    {
        QFETCH(QString, route);
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, added);
        QFETCH(int, messages);

        QVERIFY(QDir().mkpath(dirPath(QStringLiteral("sub"))) &&
                QDir().mkpath(dirPath(QStringLiteral("start"))));
        QVERIFY(!copyFixture("pages-8.pdf", m_dir->path(), QStringLiteral("a.pdf")).isEmpty());
        QVERIFY(
            !copyFixture("pages-12.pdf", dirPath(QStringLiteral("sub")), QStringLiteral("b.pdf")).isEmpty());
        QVERIFY(writeFile(dirPath(QStringLiteral("notes.txt")), "plain text"));
        QVERIFY(writeFile(dirPath(QStringLiteral("broken.pdf")), "%PDF-1.4\nnot really a document\n"));
        const QString start = dirPath(QStringLiteral("start"));
        // The last open path points at an empty folder, so the test can check that the dialog
        // starts there.
        AppConfig::instance()->setLastOpenPath(start);

        QStringList tabsBefore;
        // The tab bar with its add square lives on tabPage, which shows only while a tab is open,
        // so one tab is opened first. The record is cleared so only the dialog's opens are
        // compared.
        if (route == QLatin1String("add square")) {
            openFixtures({"pages-1.pdf"});
            tabsBefore.append(fixture("pages-1.pdf"));
            m_opened.clear();
        }

        QStringList paths;
        for (const QString& name : chosen) {
            paths.append(dirPath(name));
        }
        // Answers are queued before the click, because the click returns only after the modal
        // dialog closes. Each press(Ok) answers one expected message box.
        ModalAnswers answers;
        ModalAnswers::FileDialogSeen seen;
        answers.chooseFiles(paths, &seen);
        for (int i = 0; i < messages; ++i) {
            answers.press(QMessageBox::Ok);
        }
        if (route == QLatin1String("button")) {
            QCOMPARE(shownContent(), child<QWidget>(*m_page, "emptyPage"));
            QTest::mouseClick(child<QPushButton>(*m_page, "btnOpenFile"), Qt::LeftButton);
        } else {
            BrowserTabBar* bar = tabs()->browserTabBar();
            bar->repaint(); // presses hit the square as painted
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->addButtonRect().center());
        }

        // Every queued answer was used, and no modal came up without one.
        QCOMPARE(answers.pending(), 0);
        QCOMPARE(answers.unanswered, QStringList());
        QCOMPARE(answers.messages.size(), messages);
        QCOMPARE(seen.title, QStringLiteral("Open PDF"));
        QCOMPARE(seen.folder, start);
        QCOMPARE(seen.filters, QStringList{QStringLiteral("PDF Files (*.pdf)")});
        QCOMPARE(seen.selected, paths); // the dialog's own order

        QStringList addedPaths;
        for (const QString& name : added) {
            addedPaths.append(dirPath(name));
        }
        QCOMPARE(tabs()->openFiles(), tabsBefore + addedPaths);
        QCOMPARE(m_opened, addedPaths);
        // The last open path becomes the folder of the first chosen file: with {"sub/b.pdf",
        // "a.pdf"} it is <tmp>/sub, even though a.pdf sits in <tmp>. A cancel leaves it at start.
        QCOMPARE(AppConfig::instance()->lastOpenPath(),
                 paths.isEmpty() ? start : QFileInfo(paths.first()).absolutePath());
        if (!addedPaths.isEmpty()) {
            // The last added tab is current, and the stack shows tabPage.
            QCOMPARE(tabs()->currentIndex(), tabs()->count() - 1);
            QCOMPARE(shownContent(), child<QWidget>(*m_page, "tabPage"));
        }
    }

    void toolbarFollowsTheTabs()
    {
        QWidget* toolbar = child<QWidget>(*m_page, "toolbarWidget");
        // At start, with no tabs, every widget inside the toolbar is disabled.
        QVERIFY(toolbarWidgetsNotEnabled(*m_page, false).isEmpty());
        QCOMPARE(shownContent(), child<QWidget>(*m_page, "emptyPage"));

        openFixtures({"pages-8.pdf", "pages-1.pdf"});
        QCOMPARE(toolbarWidgetsNotEnabled(*m_page, true), QStringList());
        QCOMPARE(shownContent(), child<QWidget>(*m_page, "tabPage"));
        button("btnView")->click();
        QVERIFY(button("btnView")->isChecked());

        QSignalSpy allClosed(tabs(), &BrowserTabWidget::allTabClosed);
        // Emitting the signal runs whatever the tab widget has connected to it, as a close button
        // would, without needing the button's position. With one tab left the toolbar stays
        // enabled.
        Q_EMIT tabs()->tabCloseRequested(0);
        QCOMPARE(toolbarWidgetsNotEnabled(*m_page, true), QStringList());
        Q_EMIT tabs()->tabCloseRequested(0);
        // allTabClosed comes once, on the second close only.
        QCOMPARE(allClosed.count(), 1);
        QCOMPARE(toolbarWidgetsNotEnabled(*m_page, false), QStringList());
        // The toolbar container itself stays enabled; its children are disabled one by one.
        QVERIFY(toolbar->isEnabled());
        // btnView is unchecked again once the last tab is gone.
        QVERIFY(!button("btnView")->isChecked());
        QCOMPARE(shownContent(), child<QWidget>(*m_page, "emptyPage"));

        openFixtures({"pages-8.pdf"});
        QCOMPARE(toolbarWidgetsNotEnabled(*m_page, true), QStringList());
        QCOMPARE(shownContent(), child<QWidget>(*m_page, "tabPage"));
    }

    void drops_data()
    {
        // "emptyPage" and "label_2" are object names looked up under the page, while "tab bar",
        // "document" and "thumbnails" are found through the tab widget. A single text file or
        // missing file among the urls makes the whole drag rejected.
        QTest::addColumn<QString>("place");     // where the files are dropped
        QTest::addColumn<QStringList>("files"); // names in the temporary folder
        QTest::addColumn<bool>("accepted");

        const QStringList three{"one.pdf", "two.PDF", "three.pdf"};
        QTest::newRow("on the empty page") << "emptyPage" << three << true;
        QTest::newRow("on the toolbar") << "label_2" << three << true;
        QTest::newRow("on the tab bar") << "tab bar" << three << true;
        QTest::newRow("on the document") << "document" << three << true;
        QTest::newRow("on the thumbnails") << "thumbnails" << three << true;
        QTest::newRow("a text file among PDFs")
            << "emptyPage" << QStringList{"one.pdf", "notes.txt", "two.PDF"} << false;
        QTest::newRow("a missing PDF") << "document" << QStringList{"one.pdf", "gone.pdf"} << false;
    }

    void drops()
    {
        QFETCH(QString, place);
        QFETCH(QStringList, files);
        QFETCH(bool, accepted);

        QStringList before;
        // For every place but the empty page, a tab is opened and its thumbnails shown, so the tab
        // bar, the document viewport and the left panel are visible to drop on.
        if (place != QLatin1String("emptyPage")) {
            openFixtures({"pages-8.pdf"});
            button("btnView")->click();
            before = tabs()->openFiles();
        }
        QStringList paths;
        for (const QString& name : files) {
            const QString path = dirPath(name);
            if (name.endsWith(QLatin1String(".txt"))) {
                QVERIFY(writeFile(path, "plain text"));
            } else if (name != QLatin1String("gone.pdf")) {
                QVERIFY(QFile::copy(fixture("pages-1.pdf"), path));
            }
            paths.append(path);
        }

        QWidget* over = nullptr;
        if (place == QLatin1String("tab bar")) {
            over = tabs()->tabBar();
        } else if (place == QLatin1String("document")) {
            over = viewOf(tabs()->currentWidget())->viewport();
        } else if (place == QLatin1String("thumbnails")) {
            over = qobject_cast<DocumentTabWidget*>(tabs()->currentWidget())->leftPanel();
        } else {
            over = m_page->findChild<QWidget*>(place);
        }
        QVERIFY(over && over->isVisible());
        // The widget the window hands a drag to at that place: the one under the cursor, or the
        // nearest of its parents that takes drops.
        const QPoint at = over->mapTo(m_page.get(), over->rect().center());
        QWidget* receiver = m_page->childAt(at);
        while (receiver && !receiver->acceptDrops() && !receiver->isWindow()) {
            receiver = receiver->parentWidget();
        }
        // The walk stops at the window. Ending on the page itself would mean no child at that
        // place takes drops.
        QVERIFY(receiver && receiver != m_page.get());
        const QPoint local = receiver->mapFrom(m_page.get(), at);
        const std::unique_ptr<QMimeData> mime = urlData(paths);

        QDragEnterEvent enter(local, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton,
                              Qt::NoModifier);
        // Move is proposed as the action, so the check below shows that an accepted drag switches
        // it to Copy.
        enter.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(receiver, &enter);
        // A rejected drag must leave the tabs as they were, and no drop is sent.
        QCOMPARE(enter.isAccepted(), accepted);
        if (!accepted) {
            QCOMPARE(tabs()->openFiles(), before);
            return;
        }
        QCOMPARE(enter.dropAction(), Qt::CopyAction);

        QDropEvent drop(local, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(receiver, &drop);
        QVERIFY(drop.isAccepted());
        // The dropped files open after the existing tabs, in url order, and the last of them
        // becomes current.
        QCOMPARE(tabs()->openFiles(), before + paths);
        QCOMPARE(tabs()->currentIndex(), tabs()->count() - 1);
    }

    void dragsWithoutFilesAreLeftAlone()
    {
        QMimeData text;
        text.setText(QStringLiteral("/some/file.pdf"));
        // A text-only drag whose text looks like a path, with no urls.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        // QEvent starts out accepted, so the flag is cleared first. The check below can then tell
        // whether the filter accepted the drag.
        enter.ignore();
        // The page's filter is called directly. It must return false, leaving the event to the
        // widget, and must not accept it.
        QVERIFY(!m_page->eventFilter(child<QWidget>(*m_page, "emptyPage"), &enter));
        QVERIFY(!enter.isAccepted());
    }

    void toolbarCommands_data()
    {
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<QString>("expected");

        // Each expected value is a kind word followed by a value. Scales are compared in
        // thousandths, pages are polled on the current tab, and rotations are compared as the
        // integer value of the view's rotation.
        QTest::newRow("zoom in") << "btnZoomIn"
                                 << "scale 1.1";
        QTest::newRow("zoom out") << "btnZoomOut"
                                  << "scale 0.909";
        QTest::newRow("actual size") << "btnZoomToOne"
                                     << "scale 1";
        QTest::newRow("fit width") << "btnZoomToFit"
                                   << "fit width";
        QTest::newRow("next page") << "btnNextPage"
                                   << "page 4";
        QTest::newRow("previous page") << "btnPreviousPage"
                                       << "page 2";
        QTest::newRow("first page") << "btnFirstPage"
                                    << "page 1";
        QTest::newRow("last page") << "btnLastPage"
                                   << "page 8";
        QTest::newRow("all pages left") << "btnAllPageLeftRotate"
                                        << "rotation 3";
        QTest::newRow("all pages right") << "btnAllPageRightRotate"
                                         << "rotation 1";
        QTest::newRow("current page left") << "btnSinglePageLeftRotate"
                                           << "page rotated";
        QTest::newRow("current page right") << "btnSinglePageRightRotate"
                                            << "page rotated";
    }

    void toolbarCommands()
    {
        QFETCH(QString, buttonName);
        QFETCH(QString, expected);

        // The commands go to the current tab only.
        const QString other = copyFixture("pages-8.pdf", m_dir->path(), QStringLiteral("other.pdf"));
        // Two tabs with the same content are opened and the first made current, so any change that
        // reaches the second one fails the checks at the end.
        openFixtures({"pages-8.pdf"});
        QVERIFY(m_page->openFile(other));
        tabs()->setCurrentIndex(0);
        DocumentView* view = viewOf(tabs()->currentWidget());
        DocumentView* untouched = viewOf(tabs()->widget(1));
        QVERIFY(view && untouched);
        // A known start: factor mode at 1.0 on page 3, so next and previous give 4 and 2. The jump
        // is polled because the view may reach the page later.
        view->setScaleFactor(1.0);
        view->setScaleMode(tesserin::ScaleFactorMode);
        untouched->setScaleMode(tesserin::ScaleFactorMode);
        view->jumpToPage(3);
        QTRY_COMPARE(view->currentPage(), 3);
        // Rotating a single page leaves view->rotation() at RotateBy0. Its only sign is a changed
        // scene rectangle, polled for below.
        const QRectF sceneBefore = view->scene()->sceneRect();

        QToolButton* toolButton = m_page->findChild<QToolButton*>(buttonName);
        QVERIFY(toolButton);
        QTest::mouseClick(toolButton, Qt::LeftButton);

        const QStringList what = expected.split(QLatin1Char(' '));
        if (what.first() == QLatin1String("scale")) {
            QCOMPARE(view->scaleMode(), tesserin::ScaleFactorMode);
            // Both sides are rounded to thousandths: a factor of 0.90909 gives 909, which matches
            // "0.909" giving 909.
            QCOMPARE(qRound(view->scaleFactor() * 1000), qRound(what.last().toDouble() * 1000));
        } else if (expected == QLatin1String("fit width")) {
            QCOMPARE(view->scaleMode(), tesserin::FitToPageWidthMode);
        } else if (what.first() == QLatin1String("page")) {
            if (what.last() == QLatin1String("rotated")) {
                QCOMPARE(view->rotation(), tesserin::RotateBy0);
                QTRY_VERIFY(view->scene()->sceneRect() != sceneBefore);
            } else {
                QTRY_COMPARE(view->currentPage(), what.last().toInt());
            }
        } else {
            QCOMPARE(int(view->rotation()), what.last().toInt());
        }
        // The other tab keeps the scale mode set above, no rotation and its first page.
        QCOMPARE(untouched->scaleMode(), tesserin::ScaleFactorMode);
        QCOMPARE(untouched->rotation(), tesserin::RotateBy0);
        QCOMPARE(untouched->currentPage(), 1);
    }

    void layoutButtonsApplyToTheOpenTabs()
    {
        const QString other = copyFixture("pages-8.pdf", m_dir->path(), QStringLiteral("other.pdf"));
        openFixtures({"pages-8.pdf"});
        QVERIFY(m_page->openFile(other));

        // After this pair of clicks, every open tab is in two-page mode without continuous
        // scrolling.
        button("btnDoublePage")->click();
        button("btnSinglePage")->click();
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(viewOf(tabs()->widget(i))->layoutMode(), tesserin::TwoPagesMode);
            QVERIFY(!viewOf(tabs()->widget(i))->continuousMode());
        }
        // A tab opened later starts as every new tab does, whatever the buttons show.
        openFixtures({"pages-12.pdf"});
        // btnDoublePage keeps its checked state, while the new tab starts in single-page
        // continuous mode.
        QVERIFY(button("btnDoublePage")->isChecked());
        QCOMPARE(viewOf(tabs()->widget(2))->layoutMode(), tesserin::SinglePageMode);
        QVERIFY(viewOf(tabs()->widget(2))->continuousMode());

        // Clicking the pair again brings all three tabs, the new one included, back to single-page
        // continuous mode.
        button("btnDoublePage")->click();
        button("btnSinglePage")->click();
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(viewOf(tabs()->widget(i))->layoutMode(), tesserin::SinglePageMode);
            QVERIFY(viewOf(tabs()->widget(i))->continuousMode());
        }
    }

    void viewButtonFollowsTheCurrentTab()
    {
        const QString other = copyFixture("pages-8.pdf", m_dir->path(), QStringLiteral("other.pdf"));
        openFixtures({"pages-8.pdf"});
        QVERIFY(m_page->openFile(other));
        auto* second = qobject_cast<DocumentTabWidget*>(tabs()->widget(1));

        // The click acts on the current tab, the second one opened. btnView's checked state is
        // then refreshed from each tab's panel mode whenever the current tab changes.
        button("btnView")->click();
        QCOMPARE(second->leftPanelMode(), int(LeftPanel::ThumbnailsMode));
        QVERIFY(button("btnView")->isChecked());

        tabs()->setCurrentIndex(0);
        QVERIFY(!button("btnView")->isChecked());
        tabs()->setCurrentIndex(1);
        QVERIFY(button("btnView")->isChecked());

        button("btnView")->click();
        QCOMPARE(second->leftPanelMode(), int(LeftPanel::HiddenMode));
        QVERIFY(!button("btnView")->isChecked());
    }

    void searchBox_data()
    {
        // mode is a LeftPanel mode as int, compared with leftPanelMode(), and hits is the number
        // of rows SearchModel holds for the view afterwards.
        QTest::addColumn<QString>("panel"); // what the panel shows before: "hidden", "thumbnails", "results"
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("hits");

        QTest::newRow("a search opens the results") << "hidden"
                                                    << "needle" << int(LeftPanel::ResultsMode) << 4;
        QTest::newRow("a search beside the thumbnails") << "thumbnails"
                                                        << "needle" << int(LeftPanel::ResultsMode) << 4;
        // The blanks are part of the query: "needles" is no hit then.
        QTest::newRow("blanks around the text are kept") << "hidden"
                                                         << " needle " << int(LeftPanel::ResultsMode) << 3;
        // Text of blanks only counts as blank: it closes whatever the panel shows and clears the
        // results.
        QTest::newRow("blank text closes the results") << "results"
                                                       << "   " << int(LeftPanel::HiddenMode) << 0;
        QTest::newRow("blank text closes the thumbnails") << "thumbnails"
                                                          << "" << int(LeftPanel::HiddenMode) << 0;
        QTest::newRow("blank text on a closed panel") << "hidden"
                                                      << "" << int(LeftPanel::HiddenMode) << 0;
    }

    void searchBox()
    {
        QFETCH(QString, panel);
        QFETCH(QString, text);
        QFETCH(int, mode);
        QFETCH(int, hits);

        openFixtures({"search.pdf"});
        auto* tab = qobject_cast<DocumentTabWidget*>(tabs()->currentWidget());
        DocumentView* view = tab->documentView();
        if (panel == QLatin1String("thumbnails")) {
            button("btnView")->click();
        } else if (panel == QLatin1String("results")) {
            // The first search must have results before the blank one, so the "results" row really
            // closes a filled panel.
            search(QStringLiteral("needle"));
            QTRY_VERIFY(view->hasSearchResults());
        }

        // The spy is made after the set-up search, so its count covers only this search.
        QSignalSpy finished(view, &DocumentView::searchFinished);
        search(text);
        QCOMPARE(tab->leftPanelMode(), mode);
        // btnView is checked whenever the panel shows anything.
        QCOMPARE(button("btnView")->isChecked(), mode != int(LeftPanel::HiddenMode));
        if (mode == int(LeftPanel::ResultsMode)) {
            QCOMPARE(view->searchText(), text);
            QTRY_COMPARE(finished.count(), 1);
            // SearchModel is shared by all views, and the rows counted are those under this view's
            // index.
            QCOMPARE(SearchModel::instance()->rowCount(SearchModel::instance()->indexOfView(view)), hits);
        } else {
            QVERIFY(!view->hasSearchResults());
        }
        // The box is one for all tabs: a tab change keeps its text.
        openFixtures({"pages-1.pdf"});
        QCOMPARE(child<QLineEdit>(*m_page, "searchBox")->text(), text);
    }

    void bookmarkButtonAddsOnTheCurrentPage()
    {
        const QString path = copyFixture("pages-8.pdf", m_dir->path(), QStringLiteral("report.final.pdf"));
        QVERIFY(m_page->openFile(path));
        auto* tab = qobject_cast<DocumentTabWidget*>(tabs()->currentWidget());
        // The jump is polled, as the view may reach the page later.
        tab->jumpToPage(7);
        QTRY_COMPARE(tab->documentView()->currentPage(), 7);

        button("btnBookmarks")->click();
        // The bookmark dialog opens as a child overlay of the tab, not as a window of its own.
        auto* overlay = tab->findChild<BookmarkDialog*>();
        QVERIFY(overlay);
        QVERIFY(overlay->isVisible());
        QVERIFY(!overlay->isWindow());
        // The proposed name is the file name up to its first dot, then an underscore and the page:
        // "report.final.pdf" on page 7 gives "report_7".
        QCOMPARE(overlay->nameEdit()->text(), QStringLiteral("report_7"));
        QPushButton* add = buttonWithText(*overlay, QStringLiteral("Add"));
        QVERIFY(add);
        // QPointer turns null when the overlay is deleted, and QTRY_VERIFY polls until that
        // happens.
        QPointer<BookmarkDialog> guard(overlay);
        add->click();
        QTRY_VERIFY(guard.isNull());

        // Each stored entry holds a file name without its folder, and its bookmarks under
        // "children" with their page and title.
        const QJsonArray entries = BookmarkManager::instance()->loadJson().value("bookmarks").toArray();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.at(0).toObject().value("fileName").toString(), QStringLiteral("report.final.pdf"));
        const QJsonObject bookmark = entries.at(0).toObject().value("children").toArray().at(0).toObject();
        QCOMPARE(bookmark.value("page").toInt(), 7);
        QCOMPARE(bookmark.value("title").toString(), QStringLiteral("report_7"));
    }

    void bookmarkListOpensTheOpenDocuments()
    {
        openFixtures({"pages-8.pdf", "pages-12.pdf"});
        // Bookmarks are keyed by file name only. elsewhere.pdf has no open tab.
        BookmarkManager::instance()->addBookmark(QStringLiteral("pages-8.pdf"), 5, QStringLiteral("Five"));
        BookmarkManager::instance()->addBookmark(QStringLiteral("elsewhere.pdf"), 2, QStringLiteral("Two"));

        m_page->showBookmarkList();
        auto* list = m_page->findChild<BookmarkListDialog*>();
        QVERIFY(list);
        QVERIFY(list->testAttribute(Qt::WA_DeleteOnClose));
        QStandardItemModel* model = list->model();
        // One top row per file name, with the bookmarks as children of that row.
        QCOMPARE(model->rowCount(), 2);
        QPushButton* open = buttonWithText(*list, QStringLiteral("Open"));
        QVERIFY(open);

        // Selecting the bookmark of a file that has no open tab leaves Open disabled.
        list->treeView()->setCurrentIndex(model->index(0, 0, model->index(1, 0)));
        QVERIFY2(!open->isEnabled(), "elsewhere.pdf is not open");
        list->treeView()->setCurrentIndex(model->index(0, 0, model->index(0, 0)));
        QVERIFY(open->isEnabled());
        open->click();
        // Opening matches the bookmark's file name to the first tab, shows its page 5, and leaves
        // the list open.
        QCOMPARE(tabs()->currentIndex(), 0);
        QTRY_COMPARE(viewOf(tabs()->currentWidget())->currentPage(), 5);
        QVERIFY(list->isVisible());
    }

    void bookmarkJumps_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("currentTab");
        QTest::addColumn<int>("currentPage"); // of the current tab afterwards
        QTest::addColumn<int>("messages");

        // The tabs are 0: pages-8.pdf, 1: pages-12.pdf and 2: copy/pages-8.pdf, which is current.
        // A name shared by tabs 0 and 2 goes to tab 0. A name with no tab shows one box even when
        // a file of that name is in the working folder. Page 0 and an empty name change nothing
        // and show no box.
        QTest::newRow("open document") << "pages-12.pdf" << 9 << 1 << 9 << 0;
        QTest::newRow("first of two tabs of that name") << "pages-8.pdf" << 4 << 0 << 4 << 0;
        QTest::newRow("not open, though a file of that name lies in the current folder")
            << "here.pdf" << 2 << 2 << 1 << 1;
        QTest::newRow("page 0") << "pages-12.pdf" << 0 << 2 << 1 << 0;
        QTest::newRow("no name") << "" << 3 << 2 << 1 << 0;
    }

    void bookmarkJumps()
    {
        QFETCH(QString, fileName);
        QFETCH(int, page);
        QFETCH(int, currentTab);
        QFETCH(int, currentPage);
        QFETCH(int, messages);

        QVERIFY(QDir().mkpath(dirPath(QStringLiteral("copy"))));
        const QString copy =
            copyFixture("pages-8.pdf", dirPath(QStringLiteral("copy")), QStringLiteral("pages-8.pdf"));
        copyFixture("pages-1.pdf", m_dir->path(), QStringLiteral("here.pdf"));
        QDir::setCurrent(m_dir->path());
        openFixtures({"pages-8.pdf", "pages-12.pdf"});
        QVERIFY(m_page->openFile(copy));
        QCOMPARE(tabs()->currentIndex(), 2);
        // Cleared so the check below shows that no jump opens a file.
        m_opened.clear();

        MessageBoxCatcher boxes;
        m_page->onBookmarkJumpRequested(fileName, page);
        QCOMPARE(boxes.texts.size(), messages);
        QCOMPARE(tabs()->count(), 3);
        QCOMPARE(m_opened, QStringList());
        QCOMPARE(tabs()->currentIndex(), currentTab);
        QTRY_COMPARE(viewOf(tabs()->currentWidget())->currentPage(), currentPage);
    }

    void destroyedWhileTypingInTheSearchBox()
    {
        // The box loses its focus, and the tabs go, while the page is being destroyed: nothing
        // they report then may reach the page (the sanitizer build sees it when it does).
        openFixtures({"search.pdf", "pages-8.pdf"});
        // The window is activated so the box can really take focus. The test passes when
        // destroying the page with typed text and focus in the box neither crashes nor reports
        // errors.
        m_page->activateWindow();
        QLineEdit* box = child<QLineEdit>(*m_page, "searchBox");
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        QTest::keyClicks(box, QStringLiteral("needle"));
        m_page.reset();
    }

    // A search typed into the box while a heavy page's render holds the document: closing the
    // tab, and then the end of the program (the window goes, then the global pool is waited for,
    // as main does), each wait neither for the render nor for the search.
    void heavyPageSearchDoesNotHoldTheEnd_data()
    {
        // Each row names a fixture whose page is heavy to render and to search.
        QTest::addColumn<QString>("name");
        QTest::newRow("rectangles") << QStringLiteral("heavy-rectangles.pdf");
        QTest::newRow("huge image") << QStringLiteral("heavy-image.pdf");
    }

    void heavyPageSearchDoesNotHoldTheEnd()
    {
        QFETCH(QString, name);
        const int promptMs = 3000; // a heavy page takes many seconds to render or to search
        // held keeps renders of the document from finishing until release, and searched reports
        // each page the search reaches. Both are used so the search is running while a render is
        // still held.
        viewtest::HeldRenders held;
        viewtest::SearchedPages searched;

        const QString path = testsupport::fixturePath(name);
        QVERIFY(m_page->openFile(path));
        QVERIFY(held.waitUntilHeld(1));
        search(QStringLiteral("rectangles"));
        QVERIFY(searched.waitForNext());
        QElapsedTimer clock;
        clock.start();
        Q_EMIT tabs()->tabCloseRequested(0);
        // Only the close call itself is timed, with a render held and a search started.
        const qint64 closing = clock.elapsed();
        QVERIFY2(closing < promptMs, qPrintable(QStringLiteral("closing the tab took %1 ms").arg(closing)));
        QCOMPARE(tabs()->count(), 0);

        QVERIFY(m_page->openFile(path));
        // The page is opened again, and the search repeated, before the second timing.
        QVERIFY(held.waitUntilHeld(2)); // the closed tab's render is held still
        search(QStringLiteral("rectangles"));
        QVERIFY(searched.waitForNext());
        clock.restart();
        // The order main uses: the window goes, the held renders are let go, then the global pool
        // must drain within promptMs.
        m_page.reset();
        held.release();
        const bool drained = QThreadPool::globalInstance()->waitForDone(promptMs);
        const qint64 ending = clock.elapsed();

        QVERIFY(drained);
        QVERIFY2(ending < promptMs, qPrintable(QStringLiteral("the end took %1 ms").arg(ending)));
    }

    void extractImagesOfTheCurrentTab()
    {
        // folders records the file: urls handed over for opening, so the test can see which folder
        // the export opens.
        testsupport::OpenedUrls folders({QStringLiteral("file")});
        const QString chosen = dirPath(QStringLiteral("chosen"));
        QVERIFY(QDir().mkpath(chosen));
        AppConfig::instance()->setLastSavePath(chosen);
        const QString document =
            copyFixture("image-only.pdf", m_dir->path(), QStringLiteral("report.v2.pdf"));
        openFixtures({"pages-1.pdf"});
        QVERIFY(m_page->openFile(document));

        // The zero-delay timer runs inside the modal dialog's own event loop, since the click
        // below returns only after the dialog closes. It accepts the dialog with the chosen
        // folder.
        QTimer::singleShot(0, this, [&]() {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->setDirectory(chosen);
            static_cast<QDialog*>(dialog)->accept(); // as the Choose button does
        });
        button("btnExport")->click();
        // The output folder is named after the file name without its last suffix: "report.v2.pdf"
        // gives "report.v2_images". The export uses the current tab, the image-only document
        // opened last.
        const QString output = QDir(chosen).filePath(QStringLiteral("report.v2_images"));
        // The export may take long. Its end is seen when the output folder is opened, polled for
        // up to 60 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(folders.urls.size(), 1, 60000);
        QCOMPARE(folders.urls.first(), QUrl::fromLocalFile(output));
        // The image-only fixture must give exactly three PNG files in the output folder.
        QCOMPARE(workspacetest::pngFiles(output).size(), 3);
    }
};

PAGEMOOR_TEST_MAIN(tst_PdfReaderPage)
#include "tst_pdfreaderpage.moc"
