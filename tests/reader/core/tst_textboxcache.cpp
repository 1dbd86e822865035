/*
 * Exercises a cache of page text boxes keyed by a page pointer. lookUp fills the given list and
 * reports whether the page was found, insert replaces any entry for the same page, and remove
 * drops it. Each entry costs its number of boxes; once the total passes maximumCost the least
 * recently used entries go, and a lookUp counts as a use.
 */
#include "reader/core/TextBoxCache.h"
#include "tests/support/TestEnvironment.h"

#include <poppler-qt6.h>

using tesserin::TextBoxCache;
using tesserin::TextBoxList;

class tst_TextBoxCache : public QObject
{
    Q_OBJECT

private:
    // count entries that share one box: the cost is the number of entries.
    static TextBoxList boxes(int count, const QString& text = QStringLiteral("word"))
    {
        const QSharedPointer<Poppler::TextBox> box(new Poppler::TextBox(text, QRectF(0, 0, 10, 10)));
        return TextBoxList(count, box);
    }

    static bool contains(TextBoxCache& cache, const void* page)
    {
        TextBoxList list;
        return cache.lookUp(page, &list);
    }

private Q_SLOTS:
    void lookUpInsertRemove()
    {
        TextBoxCache cache;
        int page = 0;
        TextBoxList found;
        QVERIFY(!cache.lookUp(&page, &found));

        cache.insert(&page, boxes(3, QStringLiteral("first")));
        QVERIFY(cache.lookUp(&page, &found));
        QCOMPARE(found.size(), 3);

        // Another thread's insert of the same page replaces the entry.
        cache.insert(&page, boxes(2, QStringLiteral("second")));
        QVERIFY(cache.lookUp(&page, &found));
        QCOMPARE(found.size(), 2);
        QCOMPARE(found.first()->text(), QStringLiteral("second"));

        cache.remove(&page);
        QVERIFY(!cache.lookUp(&page, &found));
    }

    void pageWithoutTextIsCachedToo()
    {
        TextBoxCache cache;
        int page = 0;
        // An empty list is still an entry: lookUp reports it as found, unlike a page never
        // inserted.
        cache.insert(&page, TextBoxList());
        QVERIFY(contains(cache, &page));
    }

    void boxesOutliveEviction()
    {
        TextBoxCache cache;
        int page = 0;
        cache.insert(&page, boxes(1, QStringLiteral("kept")));
        TextBoxList copy;
        QVERIFY(cache.lookUp(&page, &copy));
        cache.remove(&page);
        // The copy shares the boxes through QSharedPointer, so they stay valid after the cache
        // drops its entry.
        QCOMPARE(copy.first()->text(), QStringLiteral("kept"));
    }

    void evictsLeastRecentlyUsedBeyondTheCost()
    {
        TextBoxCache cache;
        int pages[3] = {};
        // These checks hold only if two lists of 2000 boxes fit and three do not, that is, if
        // maximumCost is at least 4000 and below 6000.
        cache.insert(&pages[0], boxes(2000));
        cache.insert(&pages[1], boxes(2000));
        // Using the first page makes the second the least recently used.
        QVERIFY(contains(cache, &pages[0]));
        cache.insert(&pages[2], boxes(2000));
        QVERIFY(contains(cache, &pages[0]));
        QVERIFY(!contains(cache, &pages[1]));
        QVERIFY(contains(cache, &pages[2]));
    }

    void pageBeyondTheCostIsNotKept()
    {
        TextBoxCache cache;
        int page = 0;
        cache.insert(&page, boxes(TextBoxCache::maximumCost));
        QVERIFY(contains(cache, &page));
        // The oversized list is not kept, and the earlier entry for the same page is gone too, so
        // the page is not found at all.
        cache.insert(&page, boxes(TextBoxCache::maximumCost + 1));
        QVERIFY(!contains(cache, &page));
    }

    void instance()
    {
        QVERIFY(TextBoxCache::instance());
        QCOMPARE(TextBoxCache::instance(), TextBoxCache::instance());
    }
};

PAGEMOOR_TEST_MAIN(tst_TextBoxCache)
#include "tst_textboxcache.moc"
