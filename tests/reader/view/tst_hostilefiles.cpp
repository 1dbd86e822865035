#include "reader/view/DocumentView.h"
#include "reader/view/PageItem.h"
#include "reader/view/TileItem.h"
#include "tests/reader/view/ViewTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include "reader/core/Section.h"

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QProcess>

using tesserin::DocumentView;
using tesserin::PageItem;
using tesserin::TileItem;

namespace {

struct TreeSize
{
    int depth = 0;
    int entries = 0;
};

// The deepest level and the number of entries of the model's tree, walked without recursion.
// Every entry's parent must lead back to where the walk came from.
TreeSize sizeOf(const QAbstractItemModel* model)
{
    TreeSize size;
    QList<QPair<QModelIndex, int>> pending{qMakePair(QModelIndex(), 0)};
    while (!pending.isEmpty()) {
        const auto [index, depth] = pending.takeLast();
        size.depth = qMax(size.depth, depth);
        for (int row = 0; row < model->rowCount(index); ++row) {
            const QModelIndex child = model->index(row, 0, index);
            if (model->parent(child) != index) {
                return TreeSize{-1, -1};
            }
            pending.append(qMakePair(child, depth + 1));
            ++size.entries;
        }
    }
    return size;
}

// The tiles a paint of the item shows: its one tile, or with tiling those in view.
QList<TileItem*> shownTiles(const PageItem* item)
{
    QList<TileItem*> tiles;
    for (TileItem* tile : item->tileItems()) {
        if (!item->useTiling() || item->isExposed(tile)) {
            tiles.append(tile);
        }
    }
    return tiles;
}

// What the tile paints, from its own pixmap or from the cache (after a prefetch).
QPixmap shownPixmap(const TileItem* tile)
{
    if (!tile->pixmap().isNull()) {
        return tile->pixmap();
    }
    const TileItem::CacheObject* object = TileItem::pixmapCache().object(tile->pixmapKey());
    return object ? object->pixmap : QPixmap();
}

// Whether every shown tile has its final state: a pixmap, or a failed render.
bool settled(const PageItem* item)
{
    const QList<TileItem*> tiles = shownTiles(item);
    return !tiles.isEmpty() && std::all_of(tiles.cbegin(), tiles.cend(), [](const TileItem* tile) {
        return tile->renderFailed() || !shownPixmap(tile).isNull();
    });
}

qint64 devicePixels(const QRect& rect, qreal ratio)
{
    return qint64(qCeil(rect.width() * ratio)) * qint64(qCeil(rect.height() * ratio));
}

} // namespace

// Every damaged or hostile file goes the whole way a user's file goes: opened in a document view,
// every page shown and rendered. Nothing may crash or overflow (the sanitizer build runs this
// too), no page may take more than one pixmap's worth of memory at once, and a page that cannot
// be rendered fails cleanly while the others render.
class tst_HostileFiles : public QObject
{
    Q_OBJECT

private:
    QString m_deepOutline;

private Q_SLOTS:
    void initTestCase()
    {
        // Too large to keep beside the fixtures: fifty thousand levels, 900 kB.
        m_deepOutline = testsupport::temporaryHome() + QStringLiteral("/outline-50000.pdf");
        QProcess maker;
        maker.start(QStringLiteral("/usr/bin/python3"),
                    {testsupport::fixturePath(QStringLiteral("make_fixtures.py")),
                     QStringLiteral("--deep-outline"), QStringLiteral("50000"), m_deepOutline});
        QVERIFY(maker.waitForFinished(120000));
        QCOMPARE(maker.exitCode(), 0);
    }

    void openAndRender_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("pages");          // 0: the open fails
        QTest::addColumn<int>("outlineDepth");   // of the outline model, one for a page list
        QTest::addColumn<int>("outlineEntries"); // of the outline model: the pages for a page list
        QTest::addColumn<QList<bool>>("renders");

        const auto fixture = [](const char* name) { return testsupport::fixturePath(QLatin1String(name)); };
        const int cut = tesserin::Model::kMaximumOutlineDepth;
        QTest::newRow("outline a thousand levels deep")
            << fixture("hostile-outline-deep.pdf") << 1 << cut << cut << QList<bool>{true};
        QTest::newRow("outline fifty thousand levels deep")
            << m_deepOutline << 1 << cut << cut << QList<bool>{true};
        // Two entries a level, both with the same children, forty levels: 2^41 - 2 entries.
        QTest::newRow("outline entries sharing their children")
            << fixture("hostile-outline-shared.pdf") << 1 << 40 << tesserin::Model::kMaximumOutlineEntries
            << QList<bool>{true};
        QTest::newRow("page boxes of billions of points")
            << fixture("hostile-mediabox-huge.pdf") << 3 << 1 << 3 << QList<bool>{false, false, true};
        QTest::newRow("page of 14,400 points")
            << fixture("hostile-page-14400.pdf") << 1 << 1 << 1 << QList<bool>{true};
        QTest::newRow("page tree with a loop")
            << fixture("malformed-page-loop.pdf") << 2 << 1 << 2 << QList<bool>{true, true};
        QTest::newRow("cross references off by 7 bytes")
            << fixture("malformed-xref.pdf") << 2 << 1 << 2 << QList<bool>{true, true};
        QTest::newRow("page tree that holds itself")
            << fixture("malformed-self-kid.pdf") << 0 << 0 << 0 << QList<bool>();
        QTest::newRow("page count without pages")
            << fixture("malformed-count-lie.pdf") << 0 << 0 << 0 << QList<bool>();
        QTest::newRow("cut in half") << fixture("malformed-truncated.pdf") << 0 << 0 << 0 << QList<bool>();
        QTest::newRow("random bytes") << fixture("malformed-garbage.pdf") << 0 << 0 << 0 << QList<bool>();
    }

    void openAndRender()
    {
        QFETCH(QString, file);
        QFETCH(int, pages);
        QFETCH(int, outlineDepth);
        QFETCH(int, outlineEntries);
        QFETCH(QList<bool>, renders);

        DocumentView view;
        view.resize(800, 600);
        if (pages == 0) {
            QVERIFY(!view.open(file));
            return;
        }
        QVERIFY(view.open(file));
        QCOMPARE(view.numberOfPages(), pages);
        const QAbstractItemModelTester tester(view.outlineModel(),
                                              QAbstractItemModelTester::FailureReportingMode::QtTest);
        const TreeSize outline = sizeOf(view.outlineModel());
        QCOMPARE(outline.depth, outlineDepth);
        QCOMPARE(outline.entries, outlineEntries);

        view.setContinuousMode(true);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QList<PageItem*> items = viewtest::pageItemsOf(view.scene());
        QCOMPARE(items.size(), pages);
        for (int page = 1; page <= pages; ++page) {
            PageItem* item = items.at(page - 1);
            const qreal ratio = item->renderParameters().devicePixelRatio();
            // Checked before anything renders: a page past these bounds would take gigabytes.
            QVERIFY(item->boundingRect().width() <= PageItem::kMaximumPageExtent);
            QVERIFY(item->boundingRect().height() <= PageItem::kMaximumPageExtent);
            QVERIFY(item->tileItems().size() <= 257 * 257);
            for (const TileItem* tile : item->tileItems()) {
                QVERIFY2(devicePixels(tile->rect(), ratio) * 4 <= PageItem::maximumPixmapBytes(),
                         qPrintable(QStringLiteral("page %1: a tile of %2 x %3 pixels")
                                        .arg(page)
                                        .arg(tile->rect().width())
                                        .arg(tile->rect().height())));
            }

            view.jumpToPage(page);
            QTRY_VERIFY_WITH_TIMEOUT((view.grab(), settled(item)), 60000);
            bool rendered = true;
            for (const TileItem* tile : shownTiles(item)) {
                rendered = rendered && !tile->renderFailed();
            }
            QCOMPARE(rendered, renders.at(page - 1));
        }
        viewtest::settle();
    }
};

PAGEMOOR_TEST_MAIN(tst_HostileFiles)
#include "tst_hostilefiles.moc"
