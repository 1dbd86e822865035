/*
 * Tests the image-extraction job: it runs an exporter behind a progress dialog, tells the user
 * about outcomes in message boxes, and opens the output folder through the desktop URL handler.
 * The test installs openFolder as the handler for file URLs. That slot records each URL and how
 * many message boxes were already caught, so the order of box and folder can be checked. Watched
 * keeps guarded pointers to a job, its exporter and its dialog, and waitForEnd polls for up to 60
 * s until all three are deleted. Each test gets a fresh temporary folder and a shown 800x600
 * parent widget from init.
 */
#include "reader/workspace/ImageExtractionJob.h"

#include "reader/workspace/DocumentProgressDialog.h"
#include "reader/workspace/PdfImageExporter.h"
#include "services/AppConfig.h"
#include "tests/reader/workspace/WorkspaceTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

using workspacetest::MessageBoxCatcher;
using workspacetest::pngFiles;

class tst_ImageExtractionJob : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The shown parent handed to every job in a test; rebuilt by init and deleted by cleanup.
    std::unique_ptr<QWidget> m_page;
    // Every URL passed to openFolder, in order; cleared by init.
    QList<QUrl> m_opened;
    // The message boxes of the test that runs, and how many were answered when a folder opened.
    MessageBoxCatcher* m_boxes = nullptr;
    QList<int> m_boxesBeforeOpening;

    // A job with its exporter and dialog, watched until all three are gone.
    struct Watched
    {
        // Reads the exporter and dialog from the job when built, so it must be built while the job
        // still lives; a getter that returns null counts as already gone.
        explicit Watched(ImageExtractionJob* job)
            : job(job), exporter(job->exporter()), dialog(job->progressDialog())
        {
        }
        // True only once all three objects are deleted, since each QPointer turns null when its
        // object is destroyed.
        bool gone() const { return job.isNull() && exporter.isNull() && dialog.isNull(); }

        QPointer<ImageExtractionJob> job;
        QPointer<PdfImageExporter> exporter;
        QPointer<DocumentProgressDialog> dialog;
    };

    // Waits on the job's deletion rather than on its ended signal, so everything the job tears
    // down has finished by the time it returns.
    static void waitForEnd(ImageExtractionJob* job)
    {
        const Watched watched(job);
        QTRY_VERIFY_WITH_TIMEOUT(watched.gone(), 60000);
    }

public Q_SLOTS:
    // Stands in for the desktop's file manager.
    void openFolder(const QUrl& url)
    {
        m_opened.append(url);
        // Stores the number of caught box texts at the moment of opening, or 0 when no catcher is
        // installed for the running test.
        m_boxesBeforeOpening.append(m_boxes ? int(m_boxes->texts.size()) : 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // As the start-up services do, before the application settings are first used.
        QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
        QCoreApplication::setApplicationName(QStringLiteral("Orvane Pagemoor"));
        // Routes QDesktopServices::openUrl for file URLs to the openFolder slot by name, so no
        // real file manager is started.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openFolder");
    }
    // Unset so the handler does not point at this object once the tests are over.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    void init()
    {
        // Each test writes into its own new temporary folder; the previous one is removed when
        // replaced.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_page = std::make_unique<QWidget>();
        m_page->resize(800, 600);
        m_page->show();
        m_opened.clear();
        m_boxesBeforeOpening.clear();
    }

    // Deleting the page also deletes any QObject children it still holds.
    void cleanup() { m_page.reset(); }

    void outputFolderBesideTheChosenOne()
    {
        // The folder is built from the completeBaseName "report.v2" plus "_images" under the
        // chosen folder; the document's own folder plays no part.
        QCOMPARE(
            ImageExtractionJob::outputFolderFor(QStringLiteral("/docs/report.v2.pdf"), QStringLiteral("/F")),
            QStringLiteral("/F/report.v2_images"));
    }

    void ends_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("outputBelowAFile");
        QTest::addColumn<int>("images");
        QTest::addColumn<bool>("folderOpened");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("bound"); // the exporter's bound on files; 0 keeps the program's

        // images.pdf holds 9 images, so no bound is reached and no box appears.
        QTest::newRow("images saved: the folder opens") << "images.pdf" << false << 9 << true << ""
                                                        << "" << 0;
        // What was saved is kept and shown, once the user has read why it is not everything.
        QTest::newRow("more images than the bound: the user is told, then the folder opens")
            << "images-many.pdf" << false << 4 << true << "Extract Images"
            << "The document holds more than 4 images. Only the first 4 were saved." << 4;
        QTest::newRow("no images: the user is told")
            << "pages-8.pdf" << false << 0 << false << "Extract Images"
            << "No images to extract." << 0;
        // outputBelowAFile makes "out" a regular file, so "out/images" cannot be created.
        QTest::newRow("a failure: its message") << "images.pdf" << true << 0 << false << "Extract Images"
                                                << "Unable to create output folder." << 0;
        // This document uses RC4 encryption and ends with the same message as a corrupted file.
        QTest::newRow("a document that needs a password")
            << "encrypted-rc4-128.pdf" << false << 0 << false << "Extract Images"
            << "Unsupported file format or corrupted document." << 0;
    }

    void ends()
    {
        QFETCH(QString, fixture);
        QFETCH(bool, outputBelowAFile);
        QFETCH(int, images);
        QFETCH(bool, folderOpened);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(int, bound);

        QString output = m_dir->filePath(QStringLiteral("out"));
        // Creates an empty file named "out" and places the output below it, giving the failure row
        // its obstacle.
        if (outputBelowAFile) {
            QFile file(output);
            QVERIFY(file.open(QIODevice::WriteOnly));
            output += QStringLiteral("/images");
        }
        MessageBoxCatcher boxes;
        m_boxes = &boxes;
        // Clears m_boxes when the test returns, so openFolder never reads a catcher that no longer
        // exists.
        const auto forget = qScopeGuard([this] { m_boxes = nullptr; });
        auto* job = new ImageExtractionJob(testsupport::fixturePath(fixture), output, m_page.get());
        // A bound of 0 leaves the exporter's own maximum untouched.
        if (bound > 0) {
            job->exporter()->setMaximumFiles(bound);
        }
        QSignalSpy ended(job, &ImageExtractionJob::ended);
        int counted = -1;
        // The job outlives this function when it stops early: the receiver does not.
        const QObject receiver;
        // The count is read when ended is emitted, because the job may already be deleted when the
        // checks below run.
        connect(job, &ImageExtractionJob::ended, &receiver, [&]() { counted = job->exportedImages(); });
        job->start();
        // The dialog is visible as soon as start returns.
        QVERIFY(job->progressDialog()->isVisible());
        waitForEnd(job);

        QCOMPARE(ended.count(), 1);
        QCOMPARE(counted, images);
        QCOMPARE(pngFiles(output).size(), images);
        // The folder opens exactly once with the output path, or not at all.
        QCOMPARE(m_opened, folderOpened ? QList<QUrl>{QUrl::fromLocalFile(output)} : QList<QUrl>());
        QCOMPARE(boxes.titles, title.isEmpty() ? QStringList() : QStringList{title});
        QCOMPARE(boxes.texts, message.isEmpty() ? QStringList() : QStringList{message});
        if (folderOpened) {
            // The folder opens only after every box: with one box the single entry is 1, with none
            // it is 0.
            QCOMPARE(m_boxesBeforeOpening, QList<int>{int(boxes.texts.size())});
        }
    }

    void cancelledJobSaysNothing()
    {
        MessageBoxCatcher boxes;
        auto* job = new ImageExtractionJob(testsupport::fixturePath(QStringLiteral("images-many.pdf")),
                                           m_dir->filePath(QStringLiteral("out")), m_page.get());
        // Pressed before the job starts, so it is cancelled before its first page.
        job->progressDialog()->cancelButton()->click();
        // Starting after the cancel press checks that a cancelled job ends without boxes, files or
        // an opened folder.
        job->start();
        waitForEnd(job);
        QVERIFY(m_opened.isEmpty());
        QVERIFY(boxes.texts.isEmpty());
        QVERIFY(pngFiles(m_dir->filePath(QStringLiteral("out"))).isEmpty());
    }

    void jobsKeepTheirOwnCounts()
    {
        // A second job starts while the first still runs (its dialog hidden by Escape).
        auto* first = new ImageExtractionJob(testsupport::fixturePath(QStringLiteral("images-many.pdf")),
                                             m_dir->filePath(QStringLiteral("many")), m_page.get());
        // image-only.pdf holds 3 images, one per page.
        auto* second = new ImageExtractionJob(testsupport::fixturePath(QStringLiteral("image-only.pdf")),
                                              m_dir->filePath(QStringLiteral("only")), m_page.get());
        QMap<QString, int> counts;
        const QObject receiver; // goes with counts, unlike the jobs
        for (ImageExtractionJob* job : {first, second}) {
            // The lambda captures job by value, so each job records its own folder name and count.
            connect(job, &ImageExtractionJob::ended, &receiver, [&counts, job]() {
                counts.insert(QFileInfo(job->outputFolder()).fileName(), job->exportedImages());
            });
        }
        const Watched watchedFirst(first);
        const Watched watchedSecond(second);
        first->start();
        // Escape only hides the first dialog: the first job still writes all 1000 images.
        QTest::keyClick(first->progressDialog(), Qt::Key_Escape);
        second->start();
        // Both jobs must be fully deleted before the counts are checked.
        QTRY_VERIFY_WITH_TIMEOUT(watchedFirst.gone() && watchedSecond.gone(), 60000);
        QCOMPARE(counts.value(QStringLiteral("many")), 1000);
        QCOMPARE(counts.value(QStringLiteral("only")), 3);
        // Each finished job opens its own folder once.
        QCOMPARE(m_opened.size(), 2);
    }

    void commandAsksForTheFolder_data()
    {
        QTest::addColumn<QString>("lastSavePath");
        QTest::addColumn<bool>("choose");

        // An empty last save path makes the dialog start in the document's folder.
        QTest::newRow("first use starts in the document's folder") << QString() << true;
        QTest::newRow("later uses start in the last folder") << "last" << true;
        QTest::newRow("cancelled") << "last" << false;
    }

    void commandAsksForTheFolder()
    {
        QFETCH(QString, lastSavePath);
        QFETCH(bool, choose);

        const QString documentFolder = m_dir->filePath(QStringLiteral("docs"));
        const QString chosen = m_dir->filePath(QStringLiteral("chosen"));
        // The document copy lives in "docs", so the starting folder shows whether the last save
        // path was used.
        QVERIFY(QDir().mkpath(documentFolder) && QDir().mkpath(chosen));
        const QString document = QDir(documentFolder).filePath(QStringLiteral("report.v2.pdf"));
        QVERIFY(QFile::copy(testsupport::fixturePath(QStringLiteral("image-only.pdf")), document));
        const QString last = lastSavePath.isEmpty() ? QString() : m_dir->filePath(lastSavePath);
        if (!last.isEmpty()) {
            QVERIFY(QDir().mkpath(last));
        }
        // Stored before the command runs, which reads it to choose where the dialog starts.
        AppConfig::instance()->setLastSavePath(last);

        QString startedIn;
        // When no dialog opens, the answer is dropped with this function instead of running later.
        const QObject answering;
        // A zero timer fires only once an event loop runs, here the modal dialog's loop inside
        // extractImages, where the dialog is the active modal widget.
        QTimer::singleShot(0, &answering, [&]() {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            startedIn = dialog->directory().absolutePath();
            if (choose) {
                dialog->setDirectory(chosen);
                static_cast<QDialog*>(dialog)->accept(); // as the Choose button does
            } else {
                dialog->reject();
            }
        });
        ImageExtractionJob* job = ImageExtractionJob::extractImages(document, m_page.get());
        QCOMPARE(startedIn, last.isEmpty() ? documentFolder : last);
        // A job exists only when a folder was chosen; a rejected dialog returns null.
        QCOMPARE(job != nullptr, choose);
        if (!job) {
            // A cancelled choice leaves the stored last save path as it was.
            QCOMPARE(AppConfig::instance()->lastSavePath(), last);
            return;
        }
        QCOMPARE(job->outputFolder(), QDir(chosen).filePath(QStringLiteral("report.v2_images")));
        // Choosing a folder makes it the next starting folder.
        QCOMPARE(AppConfig::instance()->lastSavePath(), chosen);
        waitForEnd(job);
        // The 3 images of the copied document end up under chosen/report.v2_images.
        QCOMPARE(pngFiles(QDir(chosen).filePath(QStringLiteral("report.v2_images"))).size(), 3);
    }
};

PAGEMOOR_TEST_MAIN(tst_ImageExtractionJob)
#include "tst_imageextractionjob.moc"
