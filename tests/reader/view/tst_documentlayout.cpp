/*
 * Checks the layouts that DocumentLayout::fromLayoutMode builds for modes 0 to 3, named single,
 * two, cover and multiple in the test rows. It covers page and row navigation, prefetch ranges,
 * the width and height a page may take in a viewport, where prepareLayout puts page items in the
 * scene, and when the current page counts as visible. The settings object is created once per
 * process, so LayoutSettings overwrites pages per row, prefetch distance and page spacing for the
 * span of one test and restores them on destruction. Every expected coordinate and width assumes a
 * spacing of 5.
 */
#include "reader/view/DocumentLayout.h"
#include "reader/view/PageItem.h"

#include "reader/core/Settings.h"
#include "tests/support/FakePage.h"
#include "tests/support/TestEnvironment.h"

#include <memory>

using namespace tesserin;

namespace {

using Sizes = QList<QSizeF>;
using Points = QList<QPointF>;

// Settings are cached once per process; each test sets the members it needs and puts them back.
struct LayoutSettings
{
    // The defaults of three per row and distance one are what tests without their own values rely
    // on.
    explicit LayoutSettings(int pagesPerRow = 3, int prefetchDistance = 1)
        : settings(Settings::instance()->documentView()), saved(settings)
    {
        settings.pagesPerRow = pagesPerRow;
        settings.prefetchDistance = prefetchDistance;
        settings.pageSpacing = 5.0;
    }
    ~LayoutSettings()
    {
        settings.pagesPerRow = saved.pagesPerRow;
        settings.prefetchDistance = saved.prefetchDistance;
        settings.pageSpacing = saved.pageSpacing;
    }
    // A reference, so the values set here change the process-wide settings object itself, not a
    // copy.
    Settings::DocumentView& settings;
    // Declared after settings, so it is copied from the bound reference before the constructor
    // body overwrites anything.
    Settings::DocumentView saved;
};

} // namespace

class tst_DocumentLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fromLayoutMode_data();
    void fromLayoutMode();
    void rows_data();
    void rows();
    void prefetchRange_data();
    void prefetchRange();
    void visibleWidth_data();
    void visibleWidth();
    void prepareLayout_data();
    void prepareLayout();
    void isCurrentPageVisible_data();
    void isCurrentPageVisible();
};

void tst_DocumentLayout::fromLayoutMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("expected");

    QTest::newRow("single") << 0 << 0;
    QTest::newRow("two") << 1 << 1;
    QTest::newRow("cover") << 2 << 2;
    QTest::newRow("multiple") << 3 << 3;
    // A mode past the last one falls back to single.
    QTest::newRow("out of range") << 7 << 0;
}

void tst_DocumentLayout::fromLayoutMode()
{
    QFETCH(int, mode);
    QFETCH(int, expected);

    const std::unique_ptr<DocumentLayout> layout(
        DocumentLayout::fromLayoutMode(static_cast<LayoutMode>(mode)));
    QCOMPARE(int(layout->layoutMode()), expected);
}

void tst_DocumentLayout::rows_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("pagesPerRow");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("argument");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("expected");

    // currentPage, previousPage and nextPage take 1-based page numbers and stay between 1 and the
    // count: previousPage(1) and nextPage(10) of 10 return their argument. leftIndex and
    // rightIndex take 0-based indexes.
    QTest::newRow("single current") << 0 << 3 << "currentPage" << 5 << 10 << 5;
    QTest::newRow("single previous at start") << 0 << 3 << "previousPage" << 1 << 10 << 1;
    QTest::newRow("single next at end") << 0 << 3 << "nextPage" << 10 << 10 << 10;

    QTest::newRow("two current keeps page") << 1 << 3 << "currentPage" << 4 << 10 << 4;
    // Two per row pairs pages 1–2, 3–4 and so on, so nextPage(3) goes to the row after 3–4, which
    // starts at 5, and previousPage(4) goes to 1, while currentPage(4) stays 4. leftIndex(3) gives
    // 2 because indexes pair as 0–1 and 2–3; with one page, rightIndex(0) stays 0.
    QTest::newRow("two next(3)") << 1 << 3 << "nextPage" << 3 << 10 << 5;
    QTest::newRow("two previous(4)") << 1 << 3 << "previousPage" << 4 << 10 << 1;
    QTest::newRow("two leftIndex(3)") << 1 << 3 << "leftIndex" << 3 << 10 << 2;
    QTest::newRow("two rightIndex(0) of one page") << 1 << 3 << "rightIndex" << 0 << 1 << 0;
    QTest::newRow("two next(1) of one page") << 1 << 3 << "nextPage" << 1 << 1 << 1;

    // Cover mode shows page 1 alone and then the pairs 2–3 and 4–5, so nextPage(2) is 4 and
    // previousPage(5) is 2. In indexes the first pair is 1–2, so leftIndex(2) is 1; in a count of
    // 4, index 3 has no partner and is its own right index.
    QTest::newRow("cover next(1)") << 2 << 3 << "nextPage" << 1 << 10 << 2;
    QTest::newRow("cover next(2)") << 2 << 3 << "nextPage" << 2 << 10 << 4;
    QTest::newRow("cover previous(2)") << 2 << 3 << "previousPage" << 2 << 10 << 1;
    QTest::newRow("cover previous(5)") << 2 << 3 << "previousPage" << 5 << 10 << 2;
    QTest::newRow("cover leftIndex(0)") << 2 << 3 << "leftIndex" << 0 << 4 << 0;
    QTest::newRow("cover leftIndex(2)") << 2 << 3 << "leftIndex" << 2 << 4 << 1;
    QTest::newRow("cover rightIndex(1)") << 2 << 3 << "rightIndex" << 1 << 4 << 2;
    QTest::newRow("cover last page alone") << 2 << 3 << "rightIndex" << 3 << 4 << 3;

    // With three per row, pages group as 1–3, 4–6, 7–9 and 10, so currentPage(5) is 4 and
    // nextPage(4) is 7. Indexes group as 0–2 and 3–5, so rightIndex(3) is 5, and the lone index 9
    // is its own right index.
    QTest::newRow("multiple current(5)") << 3 << 3 << "currentPage" << 5 << 10 << 4;
    QTest::newRow("multiple rightIndex(9)") << 3 << 3 << "rightIndex" << 9 << 10 << 9;
    QTest::newRow("multiple rightIndex(3)") << 3 << 3 << "rightIndex" << 3 << 10 << 5;
    QTest::newRow("multiple next(4)") << 3 << 3 << "nextPage" << 4 << 10 << 7;
    QTest::newRow("multiple previous(2)") << 3 << 3 << "previousPage" << 2 << 10 << 1;
    // A stored count of 0 or below would divide by zero; it is taken as one page per row.
    QTest::newRow("zero per row current(5)") << 3 << 0 << "currentPage" << 5 << 10 << 5;
    QTest::newRow("zero per row rightIndex(4)") << 3 << 0 << "rightIndex" << 4 << 10 << 4;
    QTest::newRow("negative per row next(4)") << 3 << -2 << "nextPage" << 4 << 10 << 5;
}

void tst_DocumentLayout::rows()
{
    QFETCH(int, mode);
    QFETCH(int, pagesPerRow);
    QFETCH(QString, operation);
    QFETCH(int, argument);
    QFETCH(int, count);
    QFETCH(int, expected);

    // Declared before the layout, so the settings are set before the layout is built and restored
    // only after it is destroyed.
    const LayoutSettings settings(pagesPerRow);
    const std::unique_ptr<DocumentLayout> layout(
        DocumentLayout::fromLayoutMode(static_cast<LayoutMode>(mode)));

    // Stays -1 for an operation name that is not listed, which fails the comparison.
    int actual = -1;
    if (operation == QLatin1String("currentPage")) {
        actual = layout->currentPage(argument);
    } else if (operation == QLatin1String("previousPage")) {
        actual = layout->previousPage(argument);
    } else if (operation == QLatin1String("nextPage")) {
        // Only nextPage and rightIndex take the page count, which bounds their result at the last
        // page.
        actual = layout->nextPage(argument, count);
    } else if (operation == QLatin1String("leftIndex")) {
        actual = layout->leftIndex(argument);
    } else if (operation == QLatin1String("rightIndex")) {
        actual = layout->rightIndex(argument, count);
    }
    QCOMPARE(actual, expected);
}

void tst_DocumentLayout::prefetchRange_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("distance");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");

    // Ranges stay within 1 and 10 and need not be symmetric about the page: single at distance 3
    // from page 5 covers 4 to 8, and two at distance 2 from page 9 stops at 10.
    QTest::newRow("single d1 page 1") << 0 << 1 << 1 << 1 << 2;
    QTest::newRow("single d2 page 1") << 0 << 2 << 1 << 1 << 3;
    QTest::newRow("single d3 page 5") << 0 << 3 << 5 << 4 << 8;
    QTest::newRow("two d1 page 5") << 1 << 1 << 5 << 4 << 8;
    QTest::newRow("two d2 page 9 clamped") << 1 << 2 << 9 << 7 << 10;
    QTest::newRow("cover d1 page 1") << 2 << 1 << 1 << 1 << 4;
    QTest::newRow("multiple d1 page 5") << 3 << 1 << 5 << 5 << 10;
    QTest::newRow("multiple d2 page 5") << 3 << 2 << 5 << 2 << 10;
}

void tst_DocumentLayout::prefetchRange()
{
    QFETCH(int, mode);
    QFETCH(int, distance);
    QFETCH(int, page);
    QFETCH(int, first);
    QFETCH(int, last);

    const LayoutSettings settings(3, distance);
    const std::unique_ptr<DocumentLayout> layout(
        DocumentLayout::fromLayoutMode(static_cast<LayoutMode>(mode)));
    QCOMPARE(layout->prefetchRange(page, 10), qMakePair(first, last));
}

void tst_DocumentLayout::visibleWidth_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("pagesPerRow");
    QTest::addColumn<int>("viewportWidth");
    QTest::addColumn<qreal>("expected");

    // The expected widths all equal (800 − 16 − (n − 1) × 5) / n for n pages across: 784 for one,
    // 779 / 2 = 389.5 for two (cover included) and 774 / 3 = 258 for three. Zero per row counts as
    // one.
    QTest::newRow("single") << 0 << 3 << 800 << 784.0;
    QTest::newRow("two") << 1 << 3 << 800 << 389.5;
    QTest::newRow("cover") << 2 << 3 << 800 << 389.5;
    QTest::newRow("multiple") << 3 << 3 << 800 << 258.0;
    QTest::newRow("zero per row") << 3 << 0 << 800 << 784.0;
    // A viewport narrower than the margins leaves no room rather than a negative width.
    QTest::newRow("single narrow") << 0 << 3 << 10 << 0.0;
    // With three across, 12 − 16 − 10 is negative, so the width is clamped to 0 as well.
    QTest::newRow("multiple narrow") << 3 << 3 << 12 << 0.0;
}

void tst_DocumentLayout::visibleWidth()
{
    QFETCH(int, mode);
    QFETCH(int, pagesPerRow);
    QFETCH(int, viewportWidth);
    QFETCH(qreal, expected);

    const LayoutSettings settings(pagesPerRow);
    const std::unique_ptr<DocumentLayout> layout(
        DocumentLayout::fromLayoutMode(static_cast<LayoutMode>(mode)));
    QCOMPARE(layout->visibleWidth(viewportWidth), expected);
    // The height does not depend on mode or pages per row: 600 gives 590, and 8 gives 0 rather
    // than a negative height.
    QCOMPARE(layout->visibleHeight(600), 590.0);
    QCOMPARE(layout->visibleHeight(8), 0.0);
}

void tst_DocumentLayout::prepareLayout_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("rightToLeft");
    QTest::addColumn<Sizes>("sizes");
    QTest::addColumn<Points>("positions");
    QTest::addColumn<qreal>("left");
    QTest::addColumn<qreal>("right");
    QTest::addColumn<qreal>("height");

    // With a 100 by 200 page and spacing 5, each row's top is the previous top plus its tallest
    // page plus 5: 5, 210, 415.
    const QSizeF page(100.0, 200.0);

    for (const bool rightToLeft : {false, true}) {
        const char* direction = rightToLeft ? " rtl" : " ltr";
        // Single centres each page on x 0 (at -50), and both directions agree. The bounds add the
        // spacing beyond the page, -55 and 55, and the height ends 5 below the last page, at 415.
        QTest::addRow("single%s", direction)
            << 0 << rightToLeft << Sizes{page, page} << Points{{-50.0, 5.0}, {-50.0, 210.0}} << -55.0 << 55.0
            << 415.0;
    }

    // Two per row leaves a gap of 5 centred on x 0, so the left page starts at -102.5 and the
    // right at 2.5; right to left swaps the two slots.
    QTest::newRow("two ltr") << 1 << false << Sizes{page, page, page}
                             << Points{{-102.5, 5.0}, {2.5, 5.0}, {-102.5, 210.0}} << -107.5 << 107.5
                             << 415.0;
    QTest::newRow("two rtl") << 1 << true << Sizes{page, page, page}
                             << Points{{2.5, 5.0}, {-102.5, 5.0}, {2.5, 210.0}} << -107.5 << 107.5 << 415.0;
    // A lone page still takes the left slot, and the right bound is 2.5, where a right page would
    // start.
    QTest::newRow("two with one page")
        << 1 << false << Sizes{page} << Points{{-102.5, 5.0}} << -107.5 << 2.5 << 210.0;
    // The row is as high as its taller page, 300, so the height is 5 + 300 + 5 = 310.
    QTest::newRow("two taller first page") << 1 << false << Sizes{QSizeF(100.0, 300.0), page}
                                           << Points{{-102.5, 5.0}, {2.5, 5.0}} << -107.5 << 107.5 << 310.0;
    // The cover page sits alone in the left slot, or in the right slot for right to left, and
    // pages 2 and 3 share the next row.
    QTest::newRow("cover four ltr") << 2 << false << Sizes{page, page, page, page}
                                    << Points{{-102.5, 5.0}, {-102.5, 210.0}, {2.5, 210.0}, {-102.5, 415.0}}
                                    << -107.5 << 107.5 << 620.0;
    QTest::newRow("cover four rtl") << 2 << true << Sizes{page, page, page, page}
                                    << Points{{2.5, 5.0}, {2.5, 210.0}, {-102.5, 210.0}, {2.5, 415.0}}
                                    << -107.5 << 107.5 << 620.0;
    // Multiple mode starts at x 0 instead of centring, with pages at 5, 110 and 215, so the right
    // bound is 215 + 100 + 5 = 320. Right to left mirrors this into negative x, with bounds -320
    // and 0.
    QTest::newRow("multiple ltr") << 3 << false << Sizes{page, page, page, page}
                                  << Points{{5.0, 5.0}, {110.0, 5.0}, {215.0, 5.0}, {5.0, 210.0}} << 0.0
                                  << 320.0 << 415.0;
    QTest::newRow("multiple rtl") << 3 << true << Sizes{page, page, page, page}
                                  << Points{{-105.0, 5.0}, {-210.0, 5.0}, {-315.0, 5.0}, {-105.0, 210.0}}
                                  << -320.0 << 0.0 << 415.0;
    // The 250-high page makes the first row 250 high, which pushes the second row to 5 + 250 + 5 =
    // 260 and the height to 465.
    QTest::newRow("multiple row height is its tallest page")
        << 3 << false << Sizes{page, QSizeF(100.0, 250.0), page, page}
        << Points{{5.0, 5.0}, {110.0, 5.0}, {215.0, 5.0}, {5.0, 260.0}} << 0.0 << 320.0 << 465.0;
}

void tst_DocumentLayout::prepareLayout()
{
    QFETCH(int, mode);
    QFETCH(bool, rightToLeft);
    QFETCH(Sizes, sizes);
    QFETCH(Points, positions);
    QFETCH(qreal, left);
    QFETCH(qreal, right);
    QFETCH(qreal, height);

    const LayoutSettings settings;
    std::vector<std::unique_ptr<testsupport::FakePage>> pages;
    // Declared after pages, so the items are destroyed before the fake pages they point at.
    std::vector<std::unique_ptr<PageItem>> owners;
    QList<PageItem*> items;
    for (int index = 0; index < sizes.count(); ++index) {
        auto state = std::make_shared<testsupport::FakePageState>();
        state->size = sizes.at(index);
        pages.push_back(std::make_unique<testsupport::FakePage>(state));
        owners.push_back(std::make_unique<PageItem>(pages.back().get(), index));
        items.append(owners.back().get());
    }

    const std::unique_ptr<DocumentLayout> layout(
        DocumentLayout::fromLayoutMode(static_cast<LayoutMode>(mode)));
    qreal actualLeft = 0.0;
    qreal actualRight = 0.0;
    // The expected first row top is y 5, the value actualHeight starts with; the left and right
    // bounds start at 0.
    qreal actualHeight = 5.0;
    layout->prepareLayout(items, rightToLeft, actualLeft, actualRight, actualHeight);

    for (int index = 0; index < items.count(); ++index) {
        QVERIFY2(items.at(index)->pos() == positions.at(index),
                 qPrintable(QStringLiteral("item %1 at (%2, %3)")
                                .arg(index)
                                .arg(items.at(index)->pos().x())
                                .arg(items.at(index)->pos().y())));
    }
    QCOMPARE(actualLeft, left);
    QCOMPARE(actualRight, right);
    QCOMPARE(actualHeight, height);
}

void tst_DocumentLayout::isCurrentPageVisible_data()
{
    QTest::addColumn<QRectF>("visibleRect");
    QTest::addColumn<QRectF>("pageRect");
    QTest::addColumn<bool>("expected");

    // The viewport spans y 1000 to 1600 and is 600 high.
    const QRectF viewport(0.0, 1000.0, 800.0, 600.0);
    QTest::newRow("covers the viewport") << viewport << QRectF(0.0, 900.0, 800.0, 1000.0) << true;
    // A page starting at 1300 covers 300, exactly half of 600, and counts; starting at 1301 it
    // covers 299 and does not.
    QTest::newRow("covers exactly half") << viewport << QRectF(0.0, 1300.0, 800.0, 1000.0) << true;
    QTest::newRow("covers less than half") << viewport << QRectF(0.0, 1301.0, 800.0, 1000.0) << false;
    QTest::newRow("short page at the top") << viewport << QRectF(0.0, 1000.0, 800.0, 200.0) << true;
    // A short page counts when it reaches the viewport's top edge, even when half of it is above
    // that edge. It does not count when it lies wholly in view further down, as at 1100.
    QTest::newRow("short page half above") << viewport << QRectF(0.0, 900.0, 800.0, 200.0) << true;
    QTest::newRow("short page further down") << viewport << QRectF(0.0, 1100.0, 800.0, 200.0) << false;
    QTest::newRow("short page out of sight") << viewport << QRectF(0.0, 2000.0, 800.0, 200.0) << false;
}

void tst_DocumentLayout::isCurrentPageVisible()
{
    QFETCH(QRectF, visibleRect);
    QFETCH(QRectF, pageRect);
    QFETCH(bool, expected);

    QCOMPARE(DocumentLayout::isCurrentPageVisible(visibleRect, pageRect), expected);
}

PAGEMOOR_TEST_MAIN(tst_DocumentLayout)
#include "tst_documentlayout.moc"
