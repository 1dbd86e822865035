/*
 * Checks the bookmark store through its shared manager. Each test drives add, remove and rename
 * calls through apply, then reads back the JSON file at the path the manager reports. init deletes
 * that file before every test, so a row with a null "before" starts with no file, while writeStore
 * seeds the given bytes. Outcomes are checked three ways: by parsed JSON, by the count of
 * bookmarksChanged signals, and, in the failure test, by raw bytes and the folder listing. A save
 * must either replace the file whole or leave it as it was.
 */
#include "reader/workspace/BookmarkManager.h"

#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestEnvironment.h"

#include "platform/IKSVLogConfig.h"

#include <QJsonDocument>

namespace {

// An unopenable or missing file gives an empty array rather than an error.
QByteArray readStore()
{
    QFile file(BookmarkManager::filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncate drops any longer earlier content, so the file holds exactly the given bytes, such as
// "[]" or plain text for the rows on unreadable stores.
void writeStore(const QByteArray& bytes)
{
    QFile file(BookmarkManager::filePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Runs "add|file|page|title", "remove|file|page" and "rename|file|page|title" on the store.
void apply(const QStringList& operations)
{
    // Every operation goes to the one shared manager, the same object the tests' signal spies
    // watch.
    BookmarkManager* store = BookmarkManager::instance();
    for (const QString& operation : operations) {
        // A trailing separator keeps an empty last field: "rename|a.pdf|1|" splits into four parts
        // with the last one empty, which is how a row passes an empty title.
        const QStringList part = operation.split(QLatin1Char('|'));
        if (part.at(0) == QLatin1String("add")) {
            store->addBookmark(part.at(1), part.at(2).toInt(), part.at(3));
        } else if (part.at(0) == QLatin1String("remove")) {
            store->removeBookmark(part.at(1), part.at(2).toInt());
        } else {
            // Anything other than add or remove falls through to rename and needs a fourth field.
            store->renameBookmark(part.at(1), part.at(2).toInt(), part.at(3));
        }
    }
}

} // namespace

class tst_BookmarkManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The start-up services make the Config folder, and with it the folder the store lies in.
        QVERIFY(QDir().mkpath(QFileInfo(BookmarkManager::filePath()).absolutePath()));
        // The store sits under a fixed name in the home folder, and that home is the test's
        // temporary one, so the deletes and writes below never reach a user's real store.
        QVERIFY(
            BookmarkManager::filePath().endsWith(QLatin1String("/Orvane/Pagemoor/Config_bookmarks.json")));
        QVERIFY(BookmarkManager::filePath().startsWith(testsupport::temporaryHome()));
    }

    // Every test starts without a store file, which is the state a null "before" in the operations
    // rows relies on.
    void init() { QFile::remove(BookmarkManager::filePath()); }

    void operations_data()
    {
        QTest::addColumn<QByteArray>("before"); // the file's content; null: no file
        QTest::addColumn<QStringList>("operations");
        QTest::addColumn<QByteArray>("after");
        // How many bookmarksChanged signals the operations together must emit.
        QTest::addColumn<int>("announced");

        QTest::newRow("first bookmark") << QByteArray() << QStringList{"add|a.pdf|1|Intro"}
                                        << QByteArray(R"({"bookmarks":[{"fileName":"a.pdf","children":[
                                               {"title":"Intro","page":1}]}]})")
                                        << 1;
        // The second identical add leaves the stored entry as it was but still emits, so one
        // stored bookmark goes with 2 signals.
        QTest::newRow("an exact duplicate is kept once but announced again")
            << QByteArray() << QStringList{"add|a.pdf|1|Intro", "add|a.pdf|1|Intro"}
            << QByteArray(R"({"bookmarks":[{"fileName":"a.pdf","children":[{"title":"Intro","page":1}]}]})")
            << 2;
        // Trace: A and B both go on page 3; rename takes A, the first, to C; D goes on page 5;
        // remove takes C, the first on page 3. That leaves B and D, after 5 signals, one per
        // operation.
        QTest::newRow("two titles on a page; rename and remove take the first")
            << QByteArray()
            << QStringList{"add|a.pdf|3|A", "add|a.pdf|3|B", "rename|a.pdf|3|C", "add|a.pdf|5|D",
                           "remove|a.pdf|3"}
            << QByteArray(R"({"bookmarks":[{"fileName":"a.pdf","children":[{"title":"B","page":3},
                                                                             {"title":"D","page":5}]}]})")
            << 5;
        // Report.pdf and report.pdf stay separate entries; the third add joins the first entry, so
        // report.pdf, first used second, stays second.
        QTest::newRow("names are case-sensitive, in order of first use")
            << QByteArray() << QStringList{"add|Report.pdf|1|x", "add|report.pdf|2|y", "add|Report.pdf|3|z"}
            << QByteArray(R"({"bookmarks":[
                   {"fileName":"Report.pdf","children":[{"title":"x","page":1},{"title":"z","page":3}]},
                   {"fileName":"report.pdf","children":[{"title":"y","page":2}]}]})")
            << 3;
        // Removing a.pdf's only bookmark drops its whole entry rather than leaving an empty
        // children array.
        QTest::newRow("removing the last bookmark removes the file")
            << QByteArray() << QStringList{"add|a.pdf|1|x", "add|b.pdf|1|y", "remove|a.pdf|1"}
            << QByteArray(R"({"bookmarks":[{"fileName":"b.pdf","children":[{"title":"y","page":1}]}]})") << 3;
        // Page -1 removes a.pdf together with both its bookmarks in one call, so four operations
        // give four signals.
        QTest::newRow("page -1 removes the file with all its bookmarks")
            << QByteArray()
            << QStringList{"add|a.pdf|1|x", "add|a.pdf|2|y", "add|b.pdf|1|z", "remove|a.pdf|-1"}
            << QByteArray(R"({"bookmarks":[{"fileName":"b.pdf","children":[{"title":"z","page":1}]}]})") << 4;

        const QByteArray stored(
            R"({"bookmarks":[{"fileName":"a.pdf","children":[{"title":"x","page":1}]}]})");
        // None of the three removals matches, not even -1 on a file with no entry, so there is no
        // signal and, as operations checks, the file is not rewritten.
        QTest::newRow("removing a page without bookmark changes nothing")
            << stored << QStringList{"remove|a.pdf|9", "remove|b.pdf|1", "remove|b.pdf|-1"} << stored << 0;
        // Matching needs the exact file name and page: page 2 misses, and so does A.pdf against
        // a.pdf.
        QTest::newRow("renaming without a match changes nothing")
            << stored << QStringList{"rename|a.pdf|2|y", "rename|A.pdf|1|y"} << stored << 0;
        QTest::newRow("renaming without any bookmarks key changes nothing")
            << QByteArray(R"({"other":1})") << QStringList{"rename|a.pdf|1|y"} << QByteArray(R"({"other":1})")
            << 0;
        // Renaming to an empty title still counts as a change and writes the empty string.
        QTest::newRow("an empty title is stored as it is")
            << stored << QStringList{"rename|a.pdf|1|"}
            << QByteArray(R"({"bookmarks":[{"fileName":"a.pdf","children":[{"title":"","page":1}]}]})") << 1;

        // A top level that is an array is treated as an empty store, so the add writes a fresh
        // store over it.
        QTest::newRow("an array on disk reads as an empty store")
            << QByteArray("[]") << QStringList{"add|a.pdf|2|x"}
            << QByteArray(R"({"bookmarks":[{"fileName":"a.pdf","children":[{"title":"x","page":2}]}]})") << 1;
        // The same holds for bytes that are not JSON at all.
        QTest::newRow("plain text on disk reads as an empty store")
            << QByteArray("not json at all") << QStringList{"add|a.pdf|2|x"}
            << QByteArray(R"({"bookmarks":[{"fileName":"a.pdf","children":[{"title":"x","page":2}]}]})") << 1;
        // Keys the manager does not use are written back unchanged by both the add and the rename,
        // whether they sit at the top, on a file entry or on a bookmark.
        QTest::newRow("unknown keys survive")
            << QByteArray(R"({"version":3,"bookmarks":[{"fileName":"a.pdf","colour":"red",
                   "children":[{"title":"x","page":1,"note":"n"}]}]})")
            << QStringList{"add|a.pdf|2|y", "rename|a.pdf|1|z"}
            << QByteArray(R"({"version":3,"bookmarks":[{"fileName":"a.pdf","colour":"red",
                   "children":[{"title":"z","page":1,"note":"n"},{"title":"y","page":2}]}]})")
            << 2;
        // The string "3" and 2.5 both read as page 0. Removing page 3 therefore misses, and
        // removing page 0 takes only the first match, x, so y is kept with its 2.5 as it was.
        QTest::newRow("a page that is not an integer reads as 0")
            << QByteArray(R"({"bookmarks":[{"fileName":"a.pdf","children":[{"title":"x","page":"3"},
                                                                             {"title":"y","page":2.5}]}]})")
            << QStringList{"remove|a.pdf|3", "remove|a.pdf|0"}
            << QByteArray(R"({"bookmarks":[{"fileName":"a.pdf","children":[{"title":"y","page":2.5}]}]})")
            << 1;
    }

    void operations()
    {
        QFETCH(QByteArray, before);
        QFETCH(QStringList, operations);
        QFETCH(QByteArray, after);
        QFETCH(int, announced);

        if (!before.isNull()) {
            writeStore(before);
        }
        // Created after the seeding write, so only signals from the operations are counted.
        QSignalSpy changed(BookmarkManager::instance(), &BookmarkManager::bookmarksChanged);
        apply(operations);
        // Compared as parsed documents, so the whitespace and line breaks inside the expected raw
        // strings do not matter.
        QCOMPARE(QJsonDocument::fromJson(readStore()), QJsonDocument::fromJson(after));
        QCOMPARE(changed.count(), announced);
        // Only seeded rows are compared byte for byte: a parsed comparison alone would not notice
        // a rewrite of the same content in another layout.
        if (announced == 0 && !before.isNull()) {
            QCOMPARE(readStore(), before); // not even rewritten
        }
    }

    void writesIndentedJsonWithSortedKeys()
    {
        // The expected text sorts keys, children before fileName and page before title, indents
        // four spaces per level and ends with a newline.
        apply({"add|report.pdf|12|Results"});
        QCOMPARE(readStore(), QByteArray("{\n"
                                         "    \"bookmarks\": [\n"
                                         "        {\n"
                                         "            \"children\": [\n"
                                         "                {\n"
                                         "                    \"page\": 12,\n"
                                         "                    \"title\": \"Results\"\n"
                                         "                }\n"
                                         "            ],\n"
                                         "            \"fileName\": \"report.pdf\"\n"
                                         "        }\n"
                                         "    ]\n"
                                         "}\n"));
    }

    void aWriteThatFailsHalfWayKeepsTheFile()
    {
        // Three bookmarks on two files make a store longer than 200 bytes, so the 64-byte cap
        // below must cut any rewrite of it short.
        apply({"add|a.pdf|1|first", "add|a.pdf|2|second", "add|b.pdf|3|third"});
        const QByteArray before = readStore();
        QVERIFY(before.size() > 200);

        QSignalSpy changed(BookmarkManager::instance(), &BookmarkManager::bookmarksChanged);
        bool saved = true;
        {
            // Every file this process writes is cut off after 64 bytes, as on a full disk.
            const testsupport::FileSizeLimit limit;
            QVERIFY(testsupport::FileSizeLimit::lower(64));
            apply({"add|c.pdf|4|fourth", "remove|a.pdf|1", "rename|b.pdf|3|renamed"});
            // A direct save carrying a 500-character value can never fit under the cap, so its
            // result must be false.
            saved = BookmarkManager::instance()->saveJson(QJsonObject{{"padding", QString(500, 'x')}});
        }

        // None of the capped writes may emit, the file keeps its earlier bytes, and the folder
        // holds one file whose name contains "bookmarks", the store itself.
        QVERIFY(!saved);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(readStore(), before);
        QCOMPARE(QDir(QFileInfo(BookmarkManager::filePath()).absolutePath())
                     .entryList(QDir::Files | QDir::Hidden)
                     .filter(QStringLiteral("bookmarks"))
                     .size(),
                 1); // no leftover temporary file
    }

    void logsEachAdd()
    {
        QTemporaryDir logs;
        // The log config is set up in a temporary folder so the observer below receives each line
        // written afterwards.
        QVERIFY(IKSVLogConfig::InitializeLogConfig(logs.path().toStdString()));
        QStringList lines;
        IKSVLogConfig::SetWriteObserver(
            [&lines](const std::string& line) { lines.append(QString::fromStdString(line)); });
        apply({"add|report.pdf|12|x", "add|report.pdf|12|x", "remove|report.pdf|12"});
        // Cleared before lines goes out of scope, since the observer lambda holds a reference to
        // it.
        IKSVLogConfig::SetWriteObserver({});
        // Both adds are logged, although the second stores nothing new; filtering on "Bookmark"
        // alone also gives 2, so the removal writes no such line.
        QCOMPARE(lines.filter(QStringLiteral("Bookmark added:report.pdf page12")).size(), 2);
        QCOMPARE(lines.filter(QStringLiteral("Bookmark")).size(), 2);
    }
};

PAGEMOOR_TEST_MAIN(tst_BookmarkManager)
#include "tst_bookmarkmanager.moc"
