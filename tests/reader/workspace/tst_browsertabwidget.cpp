#include "reader/workspace/BrowserTabBar.h"
#include "reader/workspace/BrowserTabWidget.h"
#include "reader/workspace/DocumentTabWidget.h"
#include "tests/support/TestEnvironment.h"

#include <QSignalSpy>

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
