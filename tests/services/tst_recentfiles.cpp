/*
 * Tests the recent-files store: a JSON array of paths in a per-user config folder, which
 * loadRecentFiles reads and addRecentFile rewrites. Each test starts with no file, since init
 * removes it. The helpers write raw bytes into the file or read them back to check its layout.
 * Loading must tolerate missing, malformed and oddly typed content, drop exact repeats and keep at
 * most ten entries. Adding puts the path first, drops entries that differ only in case, makes
 * relative paths absolute and leaves the old file intact when a write fails.
 */
#include "services/RecentFiles.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// A failed QVERIFY in this void helper returns only from the helper. The failure is recorded and
// the calling test goes on.
void writeFile(const QByteArray& content)
{
    QFile file(recentFilesFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QByteArray readFile()
{
    QFile file(recentFilesFilePath());
    // A missing file reads as an empty byte array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds count distinct paths, prefix0.pdf, prefix1.pdf and so on, in increasing order.
QStringList paths(int count, const QString& prefix = QStringLiteral("/docs/file"))
{
    QStringList list;
    for (int i = 0; i < count; ++i) {
        list.append(prefix + QString::number(i) + QStringLiteral(".pdf"));
    }
    return list;
}

} // namespace

class tst_RecentFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QFile::remove(recentFilesFilePath()); }

    void filePathCreatesConfigFolder()
    {
        // Removing the folder first shows that asking for the file path creates the folder.
        const QString config = QDir::homePath() + QStringLiteral("/AppData/Roaming/Orvane/Pagemoor/Config");
        QDir(config).removeRecursively();
        QCOMPARE(recentFilesFilePath(), config + QStringLiteral("/recent_files.json"));
        QVERIFY(QDir(config).exists());
    }

    void load_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("expected");

        // A null content means nothing is written, so the file removed by init stays missing.
        QTest::newRow("missing") << QByteArray() << QStringList();
        QTest::newRow("not json") << QByteArray("[\"/a.pdf\",") << QStringList();
        QTest::newRow("object") << QByteArray("{\"a\": \"/a.pdf\"}") << QStringList();
        // From twelve entries, only the first ten in file order are kept.
        QTest::newRow("twelve keep ten")
            << QJsonDocument(QJsonArray::fromStringList(paths(12))).toJson() << paths(10);
        // An exact repeat keeps the position of its first occurrence.
        QTest::newRow("exact repeat once")
            << QByteArray("[\"/a.pdf\", \"/a.pdf\", \"/b.pdf\"]")
            << QStringList({QStringLiteral("/a.pdf"), QStringLiteral("/b.pdf")});
        // Loading compares paths exactly, while adding treats a case difference as the same file.
        QTest::newRow("case differs, both kept")
            << QByteArray("[\"/a.pdf\", \"/A.pdf\"]")
            << QStringList({QStringLiteral("/a.pdf"), QStringLiteral("/A.pdf")});
        QTest::newRow("non-strings and empties skipped")
            << QByteArray("[1, \"\", null, \"/a.pdf\", {}]") << QStringList({QStringLiteral("/a.pdf")});
        // /x.pdf twice and then ten others: the repeat is dropped before counting, so eleven
        // distinct paths are cut to /x.pdf plus file0 to file8.
        QTest::newRow("repeats do not count toward ten")
            << QJsonDocument(QJsonArray::fromStringList(QStringList(QStringLiteral("/x.pdf")) +
                                                        QStringList(QStringLiteral("/x.pdf")) + paths(10)))
                   .toJson()
            << QStringList(QStringLiteral("/x.pdf")) + paths(9);
    }

    void load()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        if (!content.isNull()) {
            writeFile(content);
        }
        QCOMPARE(loadRecentFiles(), expected);
    }

    void addPutsNewestFirstAndKeepsTen()
    {
        // Eleven adds, each put first, leave file10 down to file1; file0, the oldest, is pushed
        // out.
        for (const QString& path : paths(11)) {
            addRecentFile(path);
        }
        QStringList expected = paths(11);
        std::reverse(expected.begin(), expected.end());
        expected.removeLast();
        // The file then has twelve line breaks: one after the opening bracket, one after each of
        // the ten entries and one after the closing bracket.
        QCOMPARE(loadRecentFiles(), expected);
        // Indented JSON, one element per line.
        QCOMPARE(readFile().count('\n'), 12);
    }

    void addReplacesEntryDifferingInCase()
    {
        addRecentFile(QStringLiteral("/docs/Report.pdf"));
        addRecentFile(QStringLiteral("/docs/other.pdf"));
        // REPORT.pdf replaces Report.pdf despite the different case, and the new spelling goes to
        // the front.
        addRecentFile(QStringLiteral("/docs/REPORT.pdf"));
        QCOMPARE(loadRecentFiles(),
                 QStringList({QStringLiteral("/docs/REPORT.pdf"), QStringLiteral("/docs/other.pdf")}));
    }

    void addMakesRelativePathsAbsolute()
    {
        // The path is resolved against the current folder at the time of the add.
        addRecentFile(QStringLiteral("relative/x.pdf"));
        QCOMPARE(loadRecentFiles(),
                 QStringList(QDir::current().absoluteFilePath(QStringLiteral("relative/x.pdf"))));
    }

    void damagedFileIsReplacedAtNextAdd()
    {
        // Unreadable content does not stop an add; it is treated as an empty list and overwritten.
        writeFile("garbage");
        addRecentFile(QStringLiteral("/docs/a.pdf"));
        QCOMPARE(loadRecentFiles(), QStringList(QStringLiteral("/docs/a.pdf")));
    }

    // A file that cannot be written keeps its old content: it is never truncated first. The
    // write is made to fail half-way with a file-size limit, which holds for root too.
    void failedWriteKeepsContent()
    {
        // Ten long paths make the file larger than the 400 bytes checked below, so a 200-byte
        // limit stops the next write part way.
        for (const QString& path :
             paths(10, QStringLiteral("/a/rather/long/folder/name/to/fill/the/file/doc"))) {
            addRecentFile(path);
        }
        const QByteArray before = readFile();
        QVERIFY(before.size() > 400);

        {
            // The limit object lives only in this block, which ends before the file is read back
            // and loaded.
            const testsupport::FileSizeLimit limit;
            QVERIFY(testsupport::FileSizeLimit::lower(200));
            addRecentFile(QStringLiteral("/docs/lost.pdf"));
        }

        // Byte-equal content shows the old file was neither truncated nor partly overwritten.
        QCOMPARE(readFile(), before);
        QCOMPARE(loadRecentFiles().size(), 10);
        QVERIFY(!loadRecentFiles().contains(QStringLiteral("/docs/lost.pdf")));
    }
};

PAGEMOOR_TEST_MAIN(tst_RecentFiles)
#include "tst_recentfiles.moc"
