#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

// Runs pagemoor-bench open once on small fixtures, so that the benchmark keeps building and
// working. Speed is not judged here.
class tst_OpenBench : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void open_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("pages"); // -1: an error is reported

        QTest::newRow("twelve pages") << QStringLiteral("pages-12.pdf") << QStringList() << 12;
        QTest::newRow("unreadable file") << QStringLiteral("malformed-garbage.pdf") << QStringList() << -1;
        // Never a password dialog, which nobody would answer.
        QTest::newRow("locked, with its password")
            << QStringLiteral("encrypted-rc4-128.pdf")
            << QStringList{QStringLiteral("--password"), QStringLiteral("user")} << 2;
        QTest::newRow("locked, no password")
            << QStringLiteral("encrypted-rc4-128.pdf") << QStringList() << -1;
        QTest::newRow("locked, wrong password")
            << QStringLiteral("encrypted-aes-256.pdf")
            << QStringList{QStringLiteral("--password"), QStringLiteral("nope")} << -1;
    }

    void open()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, options);
        QFETCH(int, pages);

        QProcess bench;
        bench.start(testsupport::binaryDir() + QStringLiteral("/pagemoor-bench"),
                    QStringList{QStringLiteral("open"), testsupport::fixturePath(name),
                                QStringLiteral("--resizes"), QStringLiteral("2")} +
                        options);
        QVERIFY(bench.waitForFinished(300000));
        // The view writes its modes back: into a store of the benchmark's own.
        QVERIFY2(!QFileInfo::exists(testsupport::readerStore()->fileName()),
                 "the user's reader settings were written");
        const QByteArray output = bench.readAllStandardOutput();
        const QJsonObject object = QJsonDocument::fromJson(output).object();
        QVERIFY2(!object.isEmpty(), output.constData());

        if (pages < 0) {
            QCOMPARE(bench.exitCode(), 2);
            QVERIFY(object.contains(QStringLiteral("error")));
            return;
        }
        QCOMPARE(bench.exitCode(), 0);
        QCOMPARE(object.value(QStringLiteral("pages")).toInt(), pages);
        QCOMPARE(object.value(QStringLiteral("firstPixmapSize")).toString(), QStringLiteral("816x1056"));
        for (const char* key :
             {"openMs", "firstPixmapMs", "relayoutMedianMs", "bytesPerPage", "peakMemoryBytes"}) {
            QVERIFY2(object.value(QLatin1String(key)).toDouble() > 0.0, key);
        }
    }

    // Sixty thousand empty pages in one flat page tree, made here (such a file is not kept): the
    // first page used to arrive from a prefetch that the benchmark did not count, so a document
    // whose open outlasted the prefetch delay never reported its first page.
    void sixtyThousandPages()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer's own memory makes sixty thousand pages a matter of gigabytes");
#endif
        const QString file = testsupport::temporaryHome() + QStringLiteral("/blank-60000.pdf");
        QProcess maker;
        maker.start(QStringLiteral("/usr/bin/python3"),
                    {testsupport::fixturePath(QStringLiteral("make_fixtures.py")), QStringLiteral("--large"),
                     QStringLiteral("60000"), file, QStringLiteral("--blank")});
        QVERIFY(maker.waitForFinished(300000));
        QCOMPARE(maker.exitCode(), 0);

        QProcess bench;
        bench.start(testsupport::binaryDir() + QStringLiteral("/pagemoor-bench"),
                    {QStringLiteral("open"), file, QStringLiteral("--resizes"), QStringLiteral("1")});
        QVERIFY(bench.waitForFinished(300000));
        const QByteArray output = bench.readAllStandardOutput();
        const QJsonObject object = QJsonDocument::fromJson(output).object();
        QVERIFY2(bench.exitCode() == 0, output.constData());
        QCOMPARE(object.value(QStringLiteral("pages")).toInt(), 60000);
        QCOMPARE(object.value(QStringLiteral("firstPixmapSize")).toString(), QStringLiteral("816x1056"));
        QFile::remove(file);
    }
};

PAGEMOOR_TEST_MAIN(tst_OpenBench)
#include "tst_openbench.moc"
