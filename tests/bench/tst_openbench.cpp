#include "tests/support/TestEnvironment.h"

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
        QTest::addColumn<int>("pages"); // -1: an error is reported

        QTest::newRow("twelve pages") << QStringLiteral("pages-12.pdf") << 12;
        QTest::newRow("unreadable file") << QStringLiteral("malformed-garbage.pdf") << -1;
    }

    void open()
    {
        QFETCH(QString, name);
        QFETCH(int, pages);

        QProcess bench;
        bench.start(testsupport::binaryDir() + QStringLiteral("/pagemoor-bench"),
                    {QStringLiteral("open"), testsupport::fixturePath(name), QStringLiteral("--resizes"),
                     QStringLiteral("2")});
        QVERIFY(bench.waitForFinished(300000));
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
};

PAGEMOOR_TEST_MAIN(tst_OpenBench)
#include "tst_openbench.moc"
