#include "main/CustomWindowFrame.h"
#include "main/LauncherMainWindow.h"
#include "main/LauncherServices.h"
#include "reader/workspace/DocumentTabWidget.h"
#include "reader/workspace/PdfReaderPage.h"
#include "tests/support/TestEnvironment.h"

#include "reader/view/DocumentView.h"
#include "services/ProductConstants.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <memory>

namespace {

// The part of widget that its window shows: its rectangle cut by the rectangle of each of its
// parents, in the window's coordinates.
QRect shownPart(const QWidget* widget)
{
    const QWidget* window = widget->window();
    QRect shown(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        const QRect parentRect =
            parent == window ? parent->rect() : QRect(parent->mapTo(window, QPoint(0, 0)), parent->size());
        shown &= parentRect;
        if (parent == window) {
            break;
        }
    }
    return shown;
}

QString describe(const QRect& rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

} // namespace

// The whole window as the program builds it: the frame, the launcher and the viewer page with a
// document open.
class tst_WindowFit : public QObject
{
    Q_OBJECT

    std::unique_ptr<CustomWindowFrame> m_frame;
    LauncherMainWindow* m_launcher = nullptr;

    tesserin::DocumentView* view() const
    {
        DocumentTabWidget* tab = m_launcher->pdfReaderPage()->currentDocumentTab();
        return tab ? tab->documentView() : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // As the start-up services do, before the launcher stores the folder of what it opens.
        QCoreApplication::setOrganizationName(ProductConstants::COMPANY_NAME);
        QCoreApplication::setApplicationName(ProductConstants::PRODUCT_FULL_NAME);
        m_launcher = new LauncherMainWindow;
        m_frame = showInCustomWindowFrame(m_launcher, launcherServices(m_launcher));
        QVERIFY(m_frame);
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        m_launcher->openFile(testsupport::fixturePath(QStringLiteral("pages-8.pdf")));
        QVERIFY(view());
    }

    void cleanupTestCase() { m_frame.reset(); }

    void viewerFitsTheWindow_data()
    {
        QTest::addColumn<QSize>("size");

        QTest::newRow("the smallest window") << QSize(900, 560);
        QTest::newRow("a 1366 x 768 screen less a panel") << QSize(1366, 700);
        QTest::newRow("a wide, low window") << QSize(1366, 600);
    }

    void viewerFitsTheWindow()
    {
        QFETCH(QSize, size);

        QCOMPARE(m_frame->minimumSize(), QSize(900, 560));
        m_frame->resize(size);
        QTRY_COMPARE(m_frame->size(), size);

        // Zoomed in until the page is wider than the view, so that both scroll bars are shown.
        PdfReaderPage* page = m_launcher->pdfReaderPage();
        auto* actualSize = page->findChild<QToolButton*>(QStringLiteral("btnZoomToOne"));
        auto* zoomIn = page->findChild<QToolButton*>(QStringLiteral("btnZoomIn"));
        QVERIFY(actualSize && zoomIn);
        QTest::mouseClick(actualSize, Qt::LeftButton);
        for (int i = 0; i < 20 && !view()->horizontalScrollBar()->isVisible(); ++i) {
            QTest::mouseClick(zoomIn, Qt::LeftButton);
            QCoreApplication::processEvents();
        }
        QTRY_VERIFY(view()->horizontalScrollBar()->isVisible());
        QTRY_VERIFY(view()->verticalScrollBar()->isVisible());

        const QList<QPair<const char*, QWidget*>> parts{
            {"page area", view()->viewport()},
            {"horizontal scroll bar", view()->horizontalScrollBar()},
            {"vertical scroll bar", view()->verticalScrollBar()},
            {"search box", page->findChild<QLineEdit*>(QStringLiteral("searchBox"))},
        };
        // Layouts settle in posted events after the resize; the checks below say what is wrong.
        (void)QTest::qWaitFor([&parts] {
            return std::all_of(parts.cbegin(), parts.cend(), [](const auto& part) {
                return shownPart(part.second).size() == part.second->size();
            });
        });
        for (const auto& [name, widget] : parts) {
            const QRect whole(widget->mapTo(m_frame.get(), QPoint(0, 0)), widget->size());
            QVERIFY2(m_frame->rect().contains(whole),
                     qPrintable(QStringLiteral("%1 at %2 in a window of %3x%4")
                                    .arg(QLatin1String(name), describe(whole))
                                    .arg(size.width())
                                    .arg(size.height())));
            QVERIFY2(shownPart(widget) == whole,
                     qPrintable(QStringLiteral("%1 at %2 is cut to %3")
                                    .arg(QLatin1String(name), describe(whole), describe(shownPart(widget)))));
        }
    }
};

PAGEMOOR_TEST_MAIN(tst_WindowFit)
#include "tst_windowfit.moc"
