/*
 * Starts the benchmark executable as a child process once per data row and reads the JSON object
 * it prints on standard output. It then checks the exit code, the required keys, the exact values
 * and, where asked, the written PNG files. subCommand_data pairs each argument list with the keys
 * that must appear and the values that must match; subCommand runs one row. A row listing "error"
 * among its keys expects exit code 2; any other row expects 0. Each run also checks that no file
 * exists at the reader store's path.
 */
#include "tests/support/TestEnvironment.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

// Runs each pagemoor-bench sub-command once on a small fixture, so that the benchmarks keep
// building and working. Speed is not judged here.
class tst_Bench : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void subCommand_data()
    {
        // Timings vary from run to run, so their keys only need to be present; counts and messages
        // go in the exact values.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("keys");   // present in the JSON object
        QTest::addColumn<QVariantMap>("values"); // exact values

        // search.pdf at 36 dpi: its two pages and four search matches are fixed, while every
        // timing key is only checked for presence.
        QTest::newRow("core")
            << QStringList{QStringLiteral("core"), testsupport::fixturePath(QStringLiteral("search.pdf")),
                           QStringLiteral("--dpi"), QStringLiteral("36")}
            << QStringList{QStringLiteral("openMs"),        QStringLiteral("renderMedianMs"),
                           QStringLiteral("renderTotalMs"), QStringLiteral("textMedianMs"),
                           QStringLiteral("textTotalMs"),   QStringLiteral("searchMedianMs"),
                           QStringLiteral("searchTotalMs"), QStringLiteral("peakMemoryBytes")}
            << QVariantMap{{QStringLiteral("pages"), 2}, {QStringLiteral("searchMatches"), 4}};
        // --pages 3 limits the pass to three of the twelve pages, so pages is 3 while
        // documentPages still reports 12, and searchMatches 3 is counted within those pages.
        QTest::newRow("core, word and page limit")
            << QStringList{QStringLiteral("core"),
                           testsupport::fixturePath(QStringLiteral("pages-12.pdf")),
                           QStringLiteral("--word"),
                           QStringLiteral("Page"),
                           QStringLiteral("--pages"),
                           QStringLiteral("3"),
                           QStringLiteral("--dpi"),
                           QStringLiteral("18")}
            << QStringList{QStringLiteral("openMs")}
            << QVariantMap{{QStringLiteral("pages"), 3},
                           {QStringLiteral("documentPages"), 12},
                           {QStringLiteral("searchMatches"), 3}};
        // A one-page two-column fixture; only the page count is exact.
        QTest::newRow("order") << QStringList{QStringLiteral("order"),
                                              testsupport::fixturePath(QStringLiteral("two-column.pdf"))}
                               << QStringList{QStringLiteral("orderMedianMs"), QStringLiteral("orderWorstMs"),
                                              QStringLiteral("extractMedianMs"), QStringLiteral("hitTestUs"),
                                              QStringLiteral("orderMedianMsPerThousandCharacters")}
                               << QVariantMap{{QStringLiteral("pages"), 1}};
        // A file that does not parse must still produce a JSON object, holding "error", and exit
        // code 2; no values are compared.
        QTest::newRow("core, unreadable file")
            << QStringList{QStringLiteral("core"),
                           testsupport::fixturePath(QStringLiteral("malformed-garbage.pdf"))}
            << QStringList{QStringLiteral("error")} << QVariantMap();
        // Renders eight pages as PNG files into the temporary home, then a second, one-page
        // document. secondPassHitRate 1 and failedRenders 0 are exact. The --png-dir argument also
        // turns on the file checks at the end of subCommand.
        QTest::newRow("render, second document and PNG files")
            << QStringList{QStringLiteral("render"),
                           testsupport::fixturePath(QStringLiteral("pages-8.pdf")),
                           QStringLiteral("--dpi"),
                           QStringLiteral("36"),
                           QStringLiteral("--png-dir"),
                           testsupport::temporaryHome() + QStringLiteral("/png"),
                           QStringLiteral("--second"),
                           testsupport::fixturePath(QStringLiteral("pages-1.pdf"))}
            << QStringList{QStringLiteral("totalMs"),        QStringLiteral("pagesPerSecond"),
                           QStringLiteral("firstPageMs"),    QStringLiteral("secondPassMs"),
                           QStringLiteral("secondAloneMs"),  QStringLiteral("bothMs"),
                           QStringLiteral("peakMemoryBytes")}
            << QVariantMap{{QStringLiteral("pages"), 8},
                           {QStringLiteral("secondPages"), 1},
                           {QStringLiteral("secondPassHitRate"), 1},
                           {QStringLiteral("failedRenders"), 0}};
        // A parallel search of search.pdf must give the same two pages and four hits as the core
        // row, with four result rows carrying texts.
        QTest::newRow("search") << QStringList{QStringLiteral("search"),
                                               testsupport::fixturePath(QStringLiteral("search.pdf")),
                                               QStringLiteral("--parallel")}
                                << QStringList{QStringLiteral("searchMs"), QStringLiteral("pagesPerSecond"),
                                               QStringLiteral("firstHitMs"), QStringLiteral("settleMs"),
                                               QStringLiteral("popplerSearchMs")}
                                << QVariantMap{{QStringLiteral("pages"), 2},
                                               {QStringLiteral("hits"), 4},
                                               {QStringLiteral("rowsWithTexts"), 4}};
        // One run on a one-megabyte package: packageBytes must equal 1024 * 1024 = 1048576, and
        // runs must be 1.
        QTest::newRow("module")
            << QStringList{QStringLiteral("module"),
                           testsupport::fixturePath(QStringLiteral("modules/setup-package.sh")),
                           QStringLiteral("--size-mb"),
                           QStringLiteral("1"),
                           QStringLiteral("--runs"),
                           QStringLiteral("1")}
            << QStringList{QStringLiteral("requestToRunningMs"), QStringLiteral("downloadMs"),
                           QStringLiteral("downloadMBps"), QStringLiteral("setupMs"),
                           QStringLiteral("referenceTool")}
            << QVariantMap{{QStringLiteral("packageBytes"), 1024 * 1024}, {QStringLiteral("runs"), 1}};
        // With --no-pdftotext, no pdftotext timing key is required here, unlike the locked search
        // row below; hits and rowsInView are both 4.
        QTest::newRow("results") << QStringList{QStringLiteral("results"),
                                                testsupport::fixturePath(QStringLiteral("search.pdf")),
                                                QStringLiteral("--no-pdftotext")}
                                 << QStringList{QStringLiteral("searchMs"), QStringLiteral("settleMs"),
                                                QStringLiteral("longestBlockMs"),
                                                QStringLiteral("scrollSettleMs")}
                                 << QVariantMap{{QStringLiteral("pages"), 2},
                                                {QStringLiteral("hits"), 4},
                                                {QStringLiteral("rowsInView"), 4}};
        QTest::newRow("results, unreadable file")
            << QStringList{QStringLiteral("results"),
                           testsupport::fixturePath(QStringLiteral("malformed-garbage.pdf"))}
            << QStringList{QStringLiteral("error")} << QVariantMap();
        // The tab's message boxes would wait for a click: their texts go into the report.
        QTest::newRow("results, no searchable text")
            << QStringList{QStringLiteral("results"),
                           testsupport::fixturePath(QStringLiteral("image-only.pdf")),
                           QStringLiteral("--no-pdftotext")}
            << QStringList{QStringLiteral("searchMs"), QStringLiteral("settleMs")}
            << QVariantMap{{QStringLiteral("pages"), 3},
                           {QStringLiteral("hits"), 0},
                           {QStringLiteral("message"),
                            QStringLiteral("This document does not contain searchable text.")}};
        // The locked file without a password still needs exit code 0: keys is empty, so no "error"
        // is expected. The message taken from the box is compared exactly, together with hits 0.
        QTest::newRow("results, locked, no password")
            << QStringList{QStringLiteral("results"),
                           testsupport::fixturePath(QStringLiteral("encrypted-aes-256.pdf"))}
            << QStringList()
            << QVariantMap{{QStringLiteral("hits"), 0},
                           {QStringLiteral("message"), QStringLiteral("Unable to open the document.")}};
        // With the user password the two pages open, and "page" is found twice.
        QTest::newRow("results, locked, with its password")
            << QStringList{QStringLiteral("results"),
                           testsupport::fixturePath(QStringLiteral("encrypted-aes-256.pdf")),
                           QStringLiteral("--word"),
                           QStringLiteral("page"),
                           QStringLiteral("--password"),
                           QStringLiteral("user"),
                           QStringLiteral("--no-pdftotext")}
            << QStringList{QStringLiteral("searchMs")}
            << QVariantMap{{QStringLiteral("pages"), 2}, {QStringLiteral("hits"), 2}};
        // The search command with the same password must report the same two hits and also a
        // pdftotext timing.
        QTest::newRow("search, locked, with its password")
            << QStringList{QStringLiteral("search"),
                           testsupport::fixturePath(QStringLiteral("encrypted-aes-256.pdf")),
                           QStringLiteral("--word"),
                           QStringLiteral("page"),
                           QStringLiteral("--password"),
                           QStringLiteral("user")}
            << QStringList{QStringLiteral("searchMs"), QStringLiteral("pdftotextMs")}
            << QVariantMap{{QStringLiteral("pages"), 2}, {QStringLiteral("hits"), 2}};
        // Unlike the results command, search without the password ends in an error object and exit
        // code 2.
        QTest::newRow("search, locked, no password")
            << QStringList{QStringLiteral("search"),
                           testsupport::fixturePath(QStringLiteral("encrypted-aes-256.pdf"))}
            << QStringList{QStringLiteral("error")} << QVariantMap();
        QTest::newRow("search, unreadable file")
            << QStringList{QStringLiteral("search"),
                           testsupport::fixturePath(QStringLiteral("malformed-garbage.pdf"))}
            << QStringList{QStringLiteral("error")} << QVariantMap();
        // Nine images are written under the temporary home. matchesList may arrive as a JSON
        // boolean, because subCommand compares it through toInt, which turns true into 1.
        QTest::newRow("images")
            << QStringList{QStringLiteral("images"), testsupport::fixturePath(QStringLiteral("images.pdf")),
                           QStringLiteral("--out"), testsupport::temporaryHome() + QStringLiteral("/images")}
            << QStringList{QStringLiteral("imagesPerSecond"), QStringLiteral("bytesWritten"),
                           QStringLiteral("peakMemoryBytes"), QStringLiteral("pdfimagesMs")}
            << QVariantMap{{QStringLiteral("images"), 9},
                           {QStringLiteral("listedImages"), 9},
                           {QStringLiteral("matchesList"), 1}};
        QTest::newRow("images, unreadable file")
            << QStringList{QStringLiteral("images"),
                           testsupport::fixturePath(QStringLiteral("malformed-garbage.pdf"))}
            << QStringList{QStringLiteral("error")} << QVariantMap();
        // Three pages at 400 by 300, with one pdftoppm run for comparison; turns and
        // prefetchedReadyAtPress must both be 2.
        QTest::newRow("present") << QStringList{QStringLiteral("present"),
                                                testsupport::fixturePath(QStringLiteral("pages-8.pdf")),
                                                QStringLiteral("--pages"),
                                                QStringLiteral("3"),
                                                QStringLiteral("--width"),
                                                QStringLiteral("400"),
                                                QStringLiteral("--height"),
                                                QStringLiteral("300"),
                                                QStringLiteral("--pdftoppm-runs"),
                                                QStringLiteral("1")}
                                 << QStringList{QStringLiteral("coldMedianMs"),
                                                QStringLiteral("coldWorstMs"),
                                                QStringLiteral("prefetchedMedianMs"),
                                                QStringLiteral("prefetchedWorstMs"),
                                                QStringLiteral("dpi"),
                                                QStringLiteral("pdftoppmMedianMs")}
                                 << QVariantMap{{QStringLiteral("documentPages"), 8},
                                                {QStringLiteral("pages"), 3},
                                                {QStringLiteral("turns"), 2},
                                                {QStringLiteral("prefetchedReadyAtPress"), 2}};
        // Its render fails at once; waiting for its pixmap would only run into the time-out.
        QTest::newRow("present, page that cannot be rendered")
            << QStringList{QStringLiteral("present"),
                           testsupport::fixturePath(QStringLiteral("hostile-mediabox-huge.pdf")),
                           QStringLiteral("--pages"),
                           QStringLiteral("1"),
                           QStringLiteral("--width"),
                           QStringLiteral("400"),
                           QStringLiteral("--height"),
                           QStringLiteral("300"),
                           QStringLiteral("--pdftoppm-runs"),
                           QStringLiteral("0")}
            << QStringList{QStringLiteral("error")}
            << QVariantMap{{QStringLiteral("error"), QStringLiteral("a page could not be rendered")}};
        QTest::newRow("present, unreadable file")
            << QStringList{QStringLiteral("present"),
                           testsupport::fixturePath(QStringLiteral("malformed-garbage.pdf"))}
            << QStringList{QStringLiteral("error")} << QVariantMap();
        // The error rows differ only by command, so each command's failure path runs on the same
        // malformed file.
        QTest::newRow("render, unreadable file")
            << QStringList{QStringLiteral("render"),
                           testsupport::fixturePath(QStringLiteral("malformed-garbage.pdf"))}
            << QStringList{QStringLiteral("error")} << QVariantMap();
    }

    void subCommand()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, keys);
        QFETCH(QVariantMap, values);

        QProcess bench;
        // The executable is looked up in testsupport::binaryDir(). If it cannot start,
        // waitForFinished returns false and the row fails at the check below.
        bench.start(testsupport::binaryDir() + QStringLiteral("/pagemoor-bench"), arguments);
        // Below Qt Test's own limit of five minutes, so that a sub-command that hangs (in a dialog
        // nobody answers, say) fails here with its row named.
        QVERIFY(bench.waitForFinished(240000));
        // Checked right after the process ends and before any output is parsed, so a run that
        // writes the reader settings fails even when its JSON is right.
        QVERIFY2(!QFileInfo::exists(testsupport::readerStore()->fileName()),
                 "the user's reader settings were written");
        const QByteArray output = bench.readAllStandardOutput();
        // Output that is not a JSON object gives an empty object, and the raw output then becomes
        // the failure message.
        const QJsonObject object = QJsonDocument::fromJson(output).object();
        QVERIFY2(!object.isEmpty(), output.constData());
        // Example: "search, locked, no password" lists "error", so exit code 2 is required;
        // "results, locked, no password" lists no keys, so 0 is required.
        QCOMPARE(bench.exitCode(), keys.contains(QStringLiteral("error")) ? 2 : 0);
        for (const QString& key : keys) {
            QVERIFY2(object.contains(key), qPrintable(key));
        }
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            // Strings are compared as text; every other expected value is compared as an int, so a
            // JSON number 1 and true both match 1.
            if (it.value().typeId() == QMetaType::QString) {
                QCOMPARE(object.value(it.key()).toString(), it.value().toString());
            } else {
                QCOMPARE(object.value(it.key()).toVariant().toInt(), it.value().toInt());
            }
        }
        const int pngDir = arguments.indexOf(QStringLiteral("--png-dir"));
        if (pngDir >= 0) {
            const QString dir = arguments.at(pngDir + 1);
            // Example: the render row reports pages 8, so page-1.png through page-8.png must each
            // load with a width above 0; a file that is missing or unreadable loads as a null
            // image of width 0.
            for (int page = 1; page <= object.value(QStringLiteral("pages")).toInt(); ++page) {
                QVERIFY(QImage(dir + QStringLiteral("/page-%1.png").arg(page)).width() > 0);
            }
            // The files are numbered from 1, so a page-0.png must not appear.
            QVERIFY(!QFile::exists(dir + QStringLiteral("/page-0.png")));
        }
    }
};

PAGEMOOR_TEST_MAIN(tst_Bench)
#include "tst_bench.moc"
