#include "reader/workspace/PdfImageExporter.h"

#include "reader/core/Document.h"
#include "reader/core/PdfDocumentFactory.h"
#include "platform/IKSVLogConfig.h"
#include "tests/reader/workspace/WorkspaceTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QImage>
#include <QMutex>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

using workspacetest::pngFiles;
using workspacetest::Record;

namespace {

struct ImageFile
{
    int page;
    QSize size;
};

QList<ImageFile> images(std::initializer_list<ImageFile> list)
{
    return QList<ImageFile>(list);
}

// The program's log lines written while it lives, from whichever thread writes them.
class LogLines
{
public:
    LogLines()
    {
        IKSVLogConfig::SetWriteObserver([this](const std::string& line) {
            const QMutexLocker locker(&m_mutex);
            m_lines.append(QString::fromStdString(line));
        });
    }
    ~LogLines() { IKSVLogConfig::SetWriteObserver({}); }

    QStringList containing(const QString& text) const
    {
        const QMutexLocker locker(&m_mutex);
        return m_lines.filter(text);
    }

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
};

} // namespace

Q_DECLARE_METATYPE(QList<ImageFile>)

class tst_PdfImageExporter : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString folder(const QString& name = QStringLiteral("out")) const { return m_dir->filePath(name); }

    // Runs a job to its end, until its thread is gone, so that nothing it sent is still on its way.
    Record run(const QString& source, const QString& output, int maxImages = -1,
               const std::function<void(PdfImageExporter*)>& prepare = {})
    {
        PdfImageExporter exporter(source, output, maxImages, nullptr);
        const workspacetest::Recorder recorder(&exporter);
        if (prepare) {
            prepare(&exporter);
        }
        exporter.start();
        if (!QTest::qWaitFor(
                [&]() { return recorder.record().ends() > 0 && exporter.findChildren<QThread*>().isEmpty(); },
                120000)) {
            qWarning("the job did not end");
        }
        return recorder.record();
    }

    static void verifyEnd(const Record& record, const QString& end)
    {
        QCOMPARE(record.ends(), 1);
        QCOMPARE(record.events.constLast(), end);
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void writesEveryImageNumberedThroughTheDocument_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("copyAs"); // the name the document has when it is read
        QTest::addColumn<QList<ImageFile>>("expected");

        QTest::newRow("masks, inline, indexed, one image drawn twice") << "images.pdf" << QString()
                                                                       << images({{1, {16, 12}},
                                                                                  {1, {16, 12}},
                                                                                  {1, {8, 8}},
                                                                                  {1, {16, 16}},
                                                                                  {1, {8, 8}},
                                                                                  {1, {8, 8}},
                                                                                  {1, {8, 8}},
                                                                                  {2, {8, 8}},
                                                                                  {2, {8, 8}}});
        QTest::newRow("photos, CMYK, 4-bit indexed, 1-bit and 16-bit")
            << "images-kinds.pdf" << QString()
            << images({{1, {32, 24}}, {1, {16, 16}}, {1, {8, 8}}, {1, {8, 4}}, {1, {8, 8}}, {1, {4, 4}}});
        QTest::newRow("one image per page")
            << "image-only.pdf" << QString() << images({{1, {4, 4}}, {2, {4, 4}}, {3, {4, 4}}});
        QTest::newRow("a tiling pattern writes its cell once")
            << "images-pattern.pdf" << QString() << images({{1, {4, 4}}, {2, {4, 4}}});
        QTest::newRow("an image too large to hold is skipped")
            << "images-huge.pdf" << QString() << images({{1, {4, 4}}});
        QTest::newRow("dots in the name")
            << "image-only.pdf"
            << "report.final.pdf" << images({{1, {4, 4}}, {2, {4, 4}}, {3, {4, 4}}});
        QTest::newRow("placeholders in the name") << "images-huge.pdf"
                                                  << "100%2 %1.pdf" << images({{1, {4, 4}}});
        QTest::newRow("no images") << "pages-8.pdf" << QString() << images({});
        QTest::newRow("no readable page") << "malformed-count-lie.pdf" << QString() << images({});
        QTest::newRow("no pages") << "malformed-count-zero.pdf" << QString() << images({});
    }

    void writesEveryImageNumberedThroughTheDocument()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, copyAs);
        QFETCH(QList<ImageFile>, expected);

        QString source = testsupport::fixturePath(fixture);
        if (!copyAs.isEmpty()) {
            QVERIFY(QFile::copy(source, m_dir->filePath(copyAs)));
            source = m_dir->filePath(copyAs);
        }
        const Record record = run(source, folder());
        verifyEnd(record, QStringLiteral("finished"));

        const QString base = QFileInfo(source).completeBaseName();
        QStringList names;
        for (int i = 0; i < expected.size(); ++i) {
            names.append(QStringLiteral("%1_page%2_image%3.png")
                             .arg(base,
                                  QString::number(expected.at(i).page).rightJustified(4, QLatin1Char('0')),
                                  QString::number(i + 1).rightJustified(4, QLatin1Char('0'))));
            const QImage image(QDir(folder()).filePath(names.constLast()));
            QCOMPARE(image.size(), expected.at(i).size);
        }
        QCOMPARE(pngFiles(folder()), names);
        QStringList reported;
        for (const QString& path : record.files) {
            reported.append(QFileInfo(path).fileName());
        }
        QCOMPARE(reported, names);
    }

    void reportsEachPageTwice()
    {
        const Record record = run(testsupport::fixturePath(QStringLiteral("image-only.pdf")), folder());
        QCOMPARE(record.progress, (QList<int>{0, 1, 1, 2, 2, 3, 3}));

        const Record empty =
            run(testsupport::fixturePath(QStringLiteral("malformed-count-zero.pdf")), folder());
        QVERIFY(empty.progress.isEmpty());
    }

    void writesPixelsAsStored_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("image");
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("tolerance");

        // Image rows run from the top of the stored data, whatever the page's placement.
        QTest::newRow("RGB") << "images.pdf" << 1 << QPoint(3, 2) << QColor(48, 40, 128) << 0;
        QTest::newRow("gray") << "images.pdf" << 2 << QPoint(5, 7) << QColor(87, 87, 87) << 0;
        QTest::newRow("indexed") << "images.pdf" << 3 << QPoint(2, 1) << QColor(255, 255, 0) << 0;
        QTest::newRow("stencil sample 1 is white")
            << "images.pdf" << 4 << QPoint(0, 0) << QColor(Qt::white) << 0;
        QTest::newRow("stencil sample 0 is black")
            << "images.pdf" << 4 << QPoint(4, 0) << QColor(Qt::black) << 0;
        // Decode [1 0] paints where a sample is 0, as pdfimages writes it: rows F0 and 0F.
        QTest::newRow("inverted stencil sample 1 is black")
            << "images-inverted-mask.pdf" << 1 << QPoint(0, 0) << QColor(Qt::black) << 0;
        QTest::newRow("inverted stencil sample 0 is white")
            << "images-inverted-mask.pdf" << 1 << QPoint(4, 0) << QColor(Qt::white) << 0;
        QTest::newRow("inverted stencil, second row")
            << "images-inverted-mask.pdf" << 1 << QPoint(0, 1) << QColor(Qt::white) << 0;
        QTest::newRow("inline") << "images.pdf" << 5 << QPoint(1, 2) << QColor(40, 40, 40) << 0;
        QTest::newRow("soft-masked image without its mask")
            << "images.pdf" << 8 << QPoint(7, 7) << QColor(200, 40, 40) << 0;
        QTest::newRow("JPEG photo") << "images-kinds.pdf" << 1 << QPoint(20, 10) << QColor(160, 100, 128)
                                    << 12;
        QTest::newRow("CMYK without ink is white")
            << "images-kinds.pdf" << 3 << QPoint(0, 0) << QColor(Qt::white) << 0;
        QTest::newRow("4-bit indexed") << "images-kinds.pdf" << 4 << QPoint(3, 2) << QColor(119, 0, 136) << 0;
        QTest::newRow("16-bit") << "images-kinds.pdf" << 6 << QPoint(2, 1) << QColor(124, 62, 156) << 1;
    }

    void writesPixelsAsStored()
    {
        QFETCH(QString, fixture);
        QFETCH(int, image);
        QFETCH(QPoint, pixel);
        QFETCH(QColor, colour);
        QFETCH(int, tolerance);

        const Record record = run(testsupport::fixturePath(fixture), folder());
        QVERIFY(record.files.size() >= image);
        const QColor actual = QImage(record.files.at(image - 1)).pixelColor(pixel);
        const bool close = qAbs(actual.red() - colour.red()) <= tolerance &&
                           qAbs(actual.green() - colour.green()) <= tolerance &&
                           qAbs(actual.blue() - colour.blue()) <= tolerance;
        QVERIFY2(close, qPrintable(actual.name()));
    }

    void replacesAnExistingFile()
    {
        QVERIFY(QDir().mkpath(folder()));
        const QString path = QDir(folder()).filePath(QStringLiteral("image-only_page0001_image0001.png"));
        QFile stale(path);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray(5000, 'x'));
        stale.close();

        verifyEnd(run(testsupport::fixturePath(QStringLiteral("image-only.pdf")), folder()),
                  QStringLiteral("finished"));
        QCOMPARE(QImage(path).size(), QSize(4, 4));
    }

    void stopsAtTheImageLimit()
    {
        const Record record = run(testsupport::fixturePath(QStringLiteral("images-many.pdf")), folder(), 2);
        verifyEnd(record, QStringLiteral("finished"));
        QCOMPARE(record.files.size(), 2);
        QCOMPARE(pngFiles(folder()).size(), 2);
        // Interpretation stops at once: the first page is the last one reported.
        QCOMPARE(record.progress.constLast(), 1);
    }

    // The exporter's own bound on files ends the job normally, and says so only when an image
    // was left out (not when the document has exactly that many, nor at the caller's limit).
    void stopsAtItsBoundOnFiles_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("bound");
        QTest::addColumn<int>("maxImages");
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("told");
        QTest::addColumn<int>("lastPage"); // the last page reported

        QTest::newRow("more images than the bound") << "images-many.pdf" << 5 << -1 << 5 << true << 1;
        QTest::newRow("the caller's limit above the bound") << "images-many.pdf" << 5 << 8 << 5 << true << 1;
        QTest::newRow("the caller's limit at the bound") << "images-many.pdf" << 5 << 5 << 5 << false << 1;
        QTest::newRow("the caller's limit below the bound") << "images-many.pdf" << 5 << 3 << 3 << false << 1;
        // The last image lies on page 2: the run goes on to the end to find no more.
        QTest::newRow("exactly as many images as the bound") << "images.pdf" << 9 << -1 << 9 << false << 2;
    }

    void stopsAtItsBoundOnFiles()
    {
        QFETCH(QString, fixture);
        QFETCH(int, bound);
        QFETCH(int, maxImages);
        QFETCH(int, files);
        QFETCH(bool, told);
        QFETCH(int, lastPage);

        const LogLines log;
        const Record record = run(testsupport::fixturePath(fixture), folder(), maxImages,
                                  [bound](PdfImageExporter* exporter) { exporter->setMaximumFiles(bound); });
        verifyEnd(record, QStringLiteral("finished"));
        QCOMPARE(record.files.size(), files);
        QCOMPARE(pngFiles(folder()).size(), files);
        QCOMPARE(record.events.count(QStringLiteral("limit")), told ? 1 : 0);
        if (told) {
            QCOMPARE(record.events.at(record.events.size() - 2), QStringLiteral("limit"));
        }
        QCOMPARE(log.containing(QStringLiteral("Image extraction stopped at %1 files:").arg(files)).size(),
                 told ? 1 : 0);
        QCOMPARE(record.progress.constLast(), lastPage);
    }

    void logsTheImagesItSkips()
    {
        // Page 2 draws an image too large to hold 25 times: each is named with its page, up to a
        // bound, and the rest only counted.
        const LogLines log;
        const Record record =
            run(testsupport::fixturePath(QStringLiteral("images-huge-repeated.pdf")), folder());
        verifyEnd(record, QStringLiteral("finished"));
        QCOMPARE(record.files.size(), 1);
        const QStringList skipped = log.containing(QStringLiteral("Image extraction skipped"));
        QCOMPARE(skipped.size(), 21);
        QCOMPARE(skipped.filter(QStringLiteral("100000 x 100000 pixels, on page 2:")).size(), 20);
        QVERIFY2(skipped.constLast().contains(QStringLiteral("skipped 25 images too large to hold in all:")),
                 qPrintable(skipped.constLast()));
        QVERIFY(skipped.constLast().endsWith(QStringLiteral("images-huge-repeated.pdf")));
    }

    void cancelKeepsWhatWasWritten()
    {
        // Cancelled from the job's own thread right after the 150th file (on page 2).
        const Record record = run(testsupport::fixturePath(QStringLiteral("images-many.pdf")), folder(), -1,
                                  [](PdfImageExporter* e) {
                                      auto count = std::make_shared<int>(0);
                                      QObject::connect(
                                          e, &IDocumentImageExporter::imageExported, e,
                                          [e, count]() {
                                              if (++*count == 150) {
                                                  e->cancel();
                                              }
                                          },
                                          Qt::DirectConnection);
                                  });
        verifyEnd(record, QStringLiteral("failed"));
        QCOMPARE(record.failure, QString());
        QCOMPARE(record.files.size(), 150);
        QCOMPARE(pngFiles(folder()).size(), 150);
        QCOMPARE(pngFiles(folder()).constLast(), QStringLiteral("images-many_page0002_image0150.png"));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("obstacle"); // what stands in the way of the output
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("files");

        const QString corrupted = QStringLiteral("Unsupported file format or corrupted document.");
        QTest::newRow("missing source")
            << "missing.pdf" << QString() << "File not found or not readable." << 0;
        QTest::newRow("output folder below a regular file") << "image-only.pdf"
                                                            << "file"
                                                            << "Unable to create output folder." << 0;
        QTest::newRow("a PNG that cannot be written") << "image-only.pdf"
                                                      << "folder at the second file"
                                                      << "Unable to save extracted image." << 1;
        // The first file is written whole; the second outgrows a file-size limit set meanwhile,
        // which shows only when its buffered bytes are flushed, as on a full disk.
        QTest::newRow("a PNG whose final flush fails") << "image-only.pdf"
                                                       << "file-size limit after the first file"
                                                       << "Unable to save extracted image." << 1;
        QTest::newRow("encrypted") << "encrypted-aes-256.pdf" << QString() << corrupted << 0;
        QTest::newRow("not a PDF") << "malformed-garbage.pdf" << QString() << corrupted << 0;
        QTest::newRow("empty file") << "malformed-empty.pdf" << QString() << corrupted << 0;
    }

    void failures()
    {
        QFETCH(QString, source);
        QFETCH(QString, obstacle);
        QFETCH(QString, message);
        QFETCH(int, files);

        QString output = folder();
        std::function<void(PdfImageExporter*)> prepare;
        std::optional<testsupport::FileSizeLimit> limit;
        if (obstacle == QLatin1String("file")) {
            QFile file(m_dir->filePath(QStringLiteral("plain")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            output = file.fileName() + QStringLiteral("/out");
        } else if (obstacle == QLatin1String("file-size limit after the first file")) {
            limit.emplace();
            prepare = [](PdfImageExporter* exporter) {
                // On the job's thread, before it decodes the next image.
                QObject::connect(
                    exporter, &IDocumentImageExporter::imageExported, exporter,
                    [] { testsupport::FileSizeLimit::lower(16); }, Qt::DirectConnection);
            };
        } else if (!obstacle.isEmpty()) {
            QVERIFY(
                QDir().mkpath(QDir(output).filePath(QStringLiteral("image-only_page0002_image0002.png"))));
        }
        const Record record = run(testsupport::fixturePath(source), output, -1, prepare);
        limit.reset();
        verifyEnd(record, QStringLiteral("failed"));
        QCOMPARE(record.failure, message);
        QCOMPARE(record.files.size(), files);
        // Nothing is left of the file that failed; those before it stay whole.
        const QStringList written = pngFiles(output);
        QCOMPARE(written.size(), files);
        for (const QString& name : written) {
            QCOMPARE(QImage(QDir(output).filePath(name)).size(), QSize(4, 4));
        }
    }

    // The job is held on its own thread where the test deletes it: after its first report (the
    // document is open, no page read yet) or after its first image. The hold ends when the job's
    // thread is told to quit, which the deletion does once it has asked the job to stop; the job
    // must stop right there, with nothing written after the deletion returns.
    void deletingTheJobMidRunStopsIt_data()
    {
        QTest::addColumn<int>("imagesFirst");
        QTest::newRow("before the first image") << 0;
        QTest::newRow("after the first image") << 1;
    }

    void deletingTheJobMidRunStopsIt()
    {
        QFETCH(int, imagesFirst);

        QSemaphore held;
        auto exporter = std::make_unique<PdfImageExporter>(
            testsupport::fixturePath(QStringLiteral("images-many.pdf")), folder(), -1, nullptr);
        const workspacetest::Recorder recorder(exporter.get());
        const auto hold = [&held] {
            held.release();
            QEventLoop loop;
            // A job whose deletion never tells its thread goes on after a while, and the test fails.
            QTimer::singleShot(60000, &loop, &QEventLoop::quit);
            loop.exec();
        };
        if (imagesFirst == 0) {
            QObject::connect(
                exporter.get(), &IDocumentImageExporter::progress, exporter.get(),
                [hold](int current, int, const QString&) {
                    if (current == 0) {
                        hold();
                    }
                },
                Qt::DirectConnection);
        } else {
            auto count = std::make_shared<int>(0);
            QObject::connect(
                exporter.get(), &IDocumentImageExporter::imageExported, exporter.get(),
                [hold, count, imagesFirst] {
                    if (++*count == imagesFirst) {
                        hold();
                    }
                },
                Qt::DirectConnection);
        }
        exporter->start();
        QVERIFY(held.tryAcquire(1, 60000));
        exporter.reset();

        QCOMPARE(pngFiles(folder()).size(), imagesFirst);
        QTest::qWait(50);
        QCOMPARE(pngFiles(folder()).size(), imagesFirst);
        // The thread has ended: all it sent is queued here, and it ended as a cancelled job.
        QCoreApplication::sendPostedEvents();
        verifyEnd(recorder.record(), QStringLiteral("failed"));
        QCOMPARE(recorder.record().failure, QString());
        QCOMPARE(recorder.record().files.size(), imagesFirst);
    }

    void outlivesTheTabsThatCloseDuringTheRun()
    {
        // Opening and closing documents in tabs creates and deletes Poppler's shared global
        // parameters; the job must keep them alive for itself. A tab is open when the job starts.
        // The job waits on its own thread after its first image, while that last tab closes, and
        // after its 500th, while another opens and closes; before its end, tabs open and close
        // while it runs.
        QSemaphore atImage;
        QSemaphore tabsDone;
        PdfImageExporter exporter(testsupport::fixturePath(QStringLiteral("images-many.pdf")), folder(), -1,
                                  nullptr);
        // A test that stops early lets the job go on, so that its deletion can end it.
        const auto letGo = qScopeGuard([&tabsDone] { tabsDone.release(2); });
        const workspacetest::Recorder recorder(&exporter);
        auto count = std::make_shared<int>(0);
        QObject::connect(
            &exporter, &IDocumentImageExporter::imageExported, &exporter,
            [&atImage, &tabsDone, count] {
                ++*count;
                if (*count == 1 || *count == 500) {
                    atImage.release();
                    tabsDone.tryAcquire(1, 60000);
                }
            },
            Qt::DirectConnection);
        int opened = 0;
        const auto openTab = [&opened] {
            std::unique_ptr<tesserin::Model::Document> tab(
                tesserin::PdfDocumentFactory::instance()->loadDocument(
                    testsupport::fixturePath(QStringLiteral("pages-1.pdf"))));
            opened += tab ? 1 : 0;
            return tab;
        };
        std::unique_ptr<tesserin::Model::Document> tab = openTab();
        QVERIFY(tab);
        exporter.start();
        QVERIFY(atImage.tryAcquire(1, 60000));
        tab.reset();
        tabsDone.release();
        QVERIFY(atImage.tryAcquire(1, 60000));
        tab = openTab();
        tab.reset();
        tabsDone.release();
        QCOMPARE(opened, 2);
        const QDeadlineTimer deadline(120000);
        while (recorder.record().ends() == 0 && !deadline.hasExpired()) {
            openTab();
            QCoreApplication::processEvents();
        }
        QTRY_VERIFY(exporter.findChildren<QThread*>().isEmpty());
        verifyEnd(recorder.record(), QStringLiteral("finished"));
        QCOMPARE(recorder.record().files.size(), 1000);
        QCOMPARE(*count, 1000);
    }
};

PAGEMOOR_TEST_MAIN(tst_PdfImageExporter)
#include "tst_pdfimageexporter.moc"
