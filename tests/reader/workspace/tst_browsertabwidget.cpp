#include "reader/workspace/BrowserTabBar.h"
#include "reader/workspace/BrowserTabWidget.h"
#include "reader/workspace/DocumentTabWidget.h"
#include "tests/support/TestEnvironment.h"

#include <QSignalSpy>
#include <QStyleOptionTab>

class tst_BrowserTabWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The bar's width less one square of tab height, shared by the tabs, 18 to 180 pixels each.
    void tabSizeHint_data()
    {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("width");

        QTest::newRow("1 tab") << 1 << 180;
        QTest::newRow("5 tabs") << 5 << 180;
        QTest::newRow("50 tabs") << 50 << 19; // 972 / 50
        QTest::newRow("60 tabs") << 60 << 18;
    }

    void tabSizeHint()
    {
        QFETCH(int, tabs);
        QFETCH(int, width);

        BrowserTabBar bar;
        bar.setStyleSheet(
            QStringLiteral("QTabBar::tab { height: 28px; margin: 0px; padding: 0px; border: none; }"));
        for (int i = 0; i < tabs; ++i) {
            bar.addTab(QStringLiteral("document %1.pdf").arg(i));
        }
        bar.resize(1000, 28);
        bar.ensurePolished();
        const QSize hint = bar.tabSizeHint(0);
        QCOMPARE(hint.height(), 28);
        QCOMPARE(hint.width(), width);
    }

    // The square is as high as the tabs, one pixel less, right next to the last tab and centred;
    // without tabs it keeps 5 pixels from the top left corner.
    void addSquare_data()
    {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("barHeight");
        QTest::addColumn<QRect>("square");

        QTest::newRow("no tabs") << 0 << 40 << QRect(5, 5, 30, 30);
        QTest::newRow("no tabs, odd height") << 0 << 33 << QRect(5, 5, 23, 23);
        QTest::newRow("one tab") << 1 << 40 << QRect(180, 6, 28, 27);
        QTest::newRow("three tabs") << 3 << 40 << QRect(540, 6, 28, 27);
        QTest::newRow("three tabs, odd space") << 3 << 33 << QRect(540, 2, 28, 27);
    }

    void addSquare()
    {
        QFETCH(int, tabs);
        QFETCH(int, barHeight);
        QFETCH(QRect, square);

        BrowserTabBar bar;
        // Tabs as wide as their hint, as the tab widget in document mode lays them out.
        bar.setExpanding(false);
        bar.setStyleSheet(
            QStringLiteral("QTabBar::tab { height: 28px; margin: 0px; padding: 0px; border: none; }"));
        for (int i = 0; i < tabs; ++i) {
            bar.addTab(QStringLiteral("document %1.pdf").arg(i));
        }
        bar.setFixedSize(1000, barHeight);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QCOMPARE(bar.addButtonRect(), square);
        if (tabs > 0) {
            QCOMPARE(bar.tabRect(tabs - 1).right() + 1, square.left());
        }

        // A press is taken where the square was painted.
        bar.repaint();
        QSignalSpy requested(&bar, &BrowserTabBar::addTabRequested);
        QTest::mouseClick(&bar, Qt::LeftButton, {}, square.topLeft());
        QTest::mouseClick(&bar, Qt::LeftButton, {}, square.bottomRight());
        QCOMPARE(requested.count(), 2);
        QTest::mouseClick(&bar, Qt::LeftButton, {}, square.bottomRight() + QPoint(1, 0));
        QCOMPARE(requested.count(), 2);
    }

    // A long name keeps its start and its end, as the tab paints it.
    void longNamesAreElidedInTheMiddle()
    {
        struct Bar : BrowserTabBar
        {
            using BrowserTabBar::initStyleOption;
        };
        // Laid out and styled as in the tab widget, whose document mode keeps tabs at their hint.
        const BrowserTabWidget tabs;
        QVERIFY(!tabs.tabBar()->expanding());
        Bar bar;
        bar.setExpanding(false);
        bar.setStyleSheet(tabs.styleSheet());
        const QString name = QStringLiteral("annual-report-of-the-northern-district-2023-final-version.pdf");
        bar.addTab(name);
        bar.resize(600, 30);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));

        QStyleOptionTab option;
        bar.initStyleOption(&option, 0);
        QVERIFY2(option.text.size() < name.size(), qPrintable(option.text));
        QVERIFY2(option.text.startsWith(QStringLiteral("annual")), qPrintable(option.text));
        QVERIFY2(option.text.endsWith(QStringLiteral(".pdf")), qPrintable(option.text));
        QVERIFY2(option.text.contains(QChar(0x2026)), qPrintable(option.text));
    }

    void addSquareTakesTheLeftButtonOnly()
    {
        BrowserTabWidget tabs;
        tabs.addTab(new QWidget, QStringLiteral("a.pdf"));
        BrowserTabBar* bar = tabs.browserTabBar();
        QSignalSpy added(&tabs, &BrowserTabWidget::addFileClicked);

        // Before the square was painted no press can hit it.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->addButtonRect().center());
        QCOMPARE(added.count(), 0);

        tabs.resize(600, 300);
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        QTRY_VERIFY(!bar->addButtonRect().isEmpty());
        bar->repaint();
        const QPoint square = bar->addButtonRect().center();

        QTest::mouseClick(bar, Qt::RightButton, {}, square);
        QTest::mouseClick(bar, Qt::MiddleButton, {}, square);
        QCOMPARE(added.count(), 0);
        QTest::mouseClick(bar, Qt::LeftButton, {}, square);
        QCOMPARE(added.count(), 1);
        QCOMPARE(tabs.count(), 1); // the press never reached the tabs

        // Hovering follows the mouse and ends when it leaves.
        QTest::mouseMove(bar, square);
        QVERIFY(bar->isAddButtonHovered());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(bar, &leave);
        QVERIFY(!bar->isAddButtonHovered());
    }

    void openFilesFollowTheTabs()
    {
        BrowserTabWidget tabs;
        const QStringList paths{QStringLiteral("/docs/a.pdf"), QStringLiteral("/docs/b.pdf"),
                                QStringLiteral("/docs/c.pdf"), QStringLiteral("/docs/d.pdf")};
        for (const QString& path : paths) {
            auto* page = new QWidget;
            page->setProperty("sourceFilePath", path);
            tabs.addTab(page, path);
            tabs.addOpenFile(path);
        }
        tabs.addOpenFile(paths.at(2)); // listed once
        // A document tab is known by its file, whatever its property says.
        auto* document = new DocumentTabWidget;
        document->openDocument(testsupport::fixturePath(QStringLiteral("pages-1.pdf")),
                               testsupport::fixturePath(QStringLiteral("pages-1.pdf")));
        document->setProperty("sourceFilePath", QStringLiteral("/elsewhere.pdf"));
        tabs.addTab(document, QStringLiteral("pages-1.pdf"));
        tabs.addOpenFile(document->filePath());
        QCOMPARE(tabs.openFiles().size(), 5);

        QSignalSpy allClosed(&tabs, &BrowserTabWidget::allTabClosed);
        QPointer<DocumentTabWidget> documentGuard(document);
        const auto checkAligned = [&tabs] {
            QCOMPARE(tabs.openFiles().size(), tabs.count());
            for (int i = 0; i < tabs.count(); ++i) {
                auto* tab = qobject_cast<DocumentTabWidget*>(tabs.widget(i));
                const QString path =
                    tab ? tab->filePath() : tabs.widget(i)->property("sourceFilePath").toString();
                QCOMPARE(tabs.openFiles().at(i), path);
            }
        };

        for (int index : {1, 3, 0, 1}) {
            Q_EMIT tabs.tabCloseRequested(index);
            checkAligned();
            QCOMPARE(allClosed.count(), 0);
        }
        QVERIFY(!documentGuard); // the closed tab's widget was deleted
        QCOMPARE(tabs.openFiles(), QStringList{paths.at(2)});
        Q_EMIT tabs.tabCloseRequested(0);
        QCOMPARE(tabs.count(), 0);
        QVERIFY(tabs.openFiles().isEmpty());
        QCOMPARE(allClosed.count(), 1);
    }
};

PAGEMOOR_TEST_MAIN(tst_BrowserTabWidget)
#include "tst_browsertabwidget.moc"
