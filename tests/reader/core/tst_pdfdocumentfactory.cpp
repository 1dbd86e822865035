/*
 * Checks the PDF document factory: it is a singleton, it returns null for files that cannot be
 * opened, it loads encrypted files in a locked state, and it keeps malformed files usable without
 * a crash. It also checks that render hints from the settings store reach every page. One static
 * QSettings is shared by all tests, and init empties it before each one. renderHints writes its
 * settings before it loads the file, then compares the page, pixel for pixel, with a render made
 * straight through Poppler using the expected hints.
 */
#include "reader/core/PdfDocumentFactory.h"
#include "reader/core/Document.h"
#include "reader/core/Link.h"
#include "reader/core/Page.h"
#include "reader/core/SettingsStores.h"
#include "tests/support/TestEnvironment.h"

#include <QSettings>

#include <poppler-qt6.h>

#include <memory>

using namespace tesserin;

class tst_PdfDocumentFactory : public QObject
{
    Q_OBJECT

private:
    // The render store is opened once with qApp as its parent and is reused by every test and data
    // row.
    static QSettings* store()
    {
        static QSettings* settings = SettingsStores::open(SettingsStores::Render, qApp);
        return settings;
    }

    static std::unique_ptr<Model::Document> load(const QString& path)
    {
        // Takes ownership of the raw pointer the factory returns; a failed load gives an empty
        // pointer, which loadFailures checks with !load.
        return std::unique_ptr<Model::Document>(PdfDocumentFactory::instance()->loadDocument(path));
    }

    // The first page rendered straight through Poppler with exactly these hints.
    static QImage referenceRender(const QString& path, const QByteArray& password, bool antialiasing,
                                  bool textAntialiasing)
    {
        // The same bytes serve as owner and user password, so one argument unlocks either kind;
        // unencrypted fixtures get an empty array.
        std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path, password, password);
        if (!document) {
            return QImage();
        }
        document->setRenderHint(Poppler::Document::Antialiasing, antialiasing);
        document->setRenderHint(Poppler::Document::TextAntialiasing, textAntialiasing);
        // Splash is set explicitly, so the reference does not depend on Poppler's default backend;
        // renderHints expects the document's pages to match it.
        document->setRenderBackend(Poppler::Document::SplashBackend);
        std::unique_ptr<Poppler::Page> page = document->page(0);
        return page ? page->renderToImage(72.0, 72.0) : QImage();
    }

private Q_SLOTS:
    void init()
    {
        store()->clear();
        // Syncing after clear writes the empty state back before the next load reads the store.
        store()->sync();
    }

    void instance()
    {
        PdfDocumentFactory* factory = PdfDocumentFactory::instance();
        // The factory is parented to the application object, and a second call returns the same
        // pointer.
        QCOMPARE(factory->parent(), qApp);
        QCOMPARE(PdfDocumentFactory::instance(), factory);
    }

    void loadFailures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << testsupport::fixturePath(QStringLiteral("no-such-file.pdf"));
        QTest::newRow("folder") << testsupport::fixturePath(QString());
        QTest::newRow("empty") << testsupport::fixturePath(QStringLiteral("malformed-empty.pdf"));
        QTest::newRow("garbage") << testsupport::fixturePath(QStringLiteral("malformed-garbage.pdf"));
        QTest::newRow("truncated") << testsupport::fixturePath(QStringLiteral("malformed-truncated.pdf"));
        // Unlike the other rows, this path is not passed through fixturePath.
        QTest::newRow("empty path") << QString();
    }

    void loadFailures()
    {
        QFETCH(QString, path);
        QVERIFY(!load(path));
    }

    void lockedDocumentLoads()
    {
        const auto document = load(testsupport::fixturePath(QStringLiteral("encrypted-aes-256.pdf")));
        QVERIFY(document);
        // An encrypted file still loads; it reports itself locked until unlocked.
        QVERIFY(document->isLocked());
    }

    // Every malformed file that Poppler accepts can be used without a crash: pages may be missing,
    // and a document may have none at all.
    void malformedFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("readablePages");

        QTest::newRow("xref") << "malformed-xref.pdf" << 2 << 2;
        QTest::newRow("page loop") << "malformed-page-loop.pdf" << 2 << 2;
        QTest::newRow("self kid") << "malformed-self-kid.pdf" << 2 << 1;
        // pages is what numberOfPages must report and readablePages how many page(index) calls
        // return a page; this file reports 3 pages, yet none of them opens.
        QTest::newRow("count lie") << "malformed-count-lie.pdf" << 3 << 0;
        QTest::newRow("count zero") << "malformed-count-zero.pdf" << 0 << 0;
    }

    void malformedFiles()
    {
        QFETCH(QString, file);
        QFETCH(int, pages);
        QFETCH(int, readablePages);

        const auto document = load(testsupport::fixturePath(file));
        QVERIFY(document);
        QVERIFY(!document->isLocked());
        QCOMPARE(document->numberOfPages(), pages);
        // These results are discarded; the calls only have to return without crashing, and fonts
        // hands back an object the caller deletes.
        document->outline();
        document->properties();
        delete document->fonts();

        int readable = 0;
        // The bound is the expected page count, already checked against numberOfPages, and pages
        // that fail to open are skipped rather than failing the row.
        for (int index = 0; index < pages; ++index) {
            std::unique_ptr<Model::Page> page(document->page(index));
            if (!page) {
                continue;
            }
            ++readable;
            QVERIFY(!page->size().isEmpty());
            QVERIFY(!page->render(36.0, 36.0, RotateBy90, QRect()).isNull());
            page->label();
            // The links are owned by the caller and freed here.
            qDeleteAll(page->links());
            page->text(QRectF());
            page->cachedText(QRectF(QPointF(0, 0), page->size()));
            page->characters();
            page->search(QStringLiteral("Page"), false, false);
        }
        QCOMPARE(readable, readablePages);
    }

    void renderHints_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QVariant>("antialiasing");
        QTest::addColumn<QVariant>("textAntialiasing");
        QTest::addColumn<bool>("expectedAntialiasing");
        QTest::addColumn<bool>("expectedTextAntialiasing");

        // With nothing stored, both hints default to on.
        QTest::newRow("empty store") << "pages-1.pdf"
                                     << "" << QVariant() << QVariant() << true << true;
        QTest::newRow("antialiasing off") << "pages-1.pdf"
                                          << "" << QVariant(false) << QVariant() << false << true;
        QTest::newRow("both off") << "pages-1.pdf"
                                  << "" << QVariant(false) << QVariant(false) << false << false;
        // A successful unlock resets Poppler's hints; the document keeps the stored ones.
        QTest::newRow("unlocked, empty store") << "encrypted-aes-256.pdf"
                                               << "user" << QVariant() << QVariant() << true << true;
        QTest::newRow("unlocked, antialiasing off")
            << "encrypted-rc4-128.pdf"
            << "owner" << QVariant(false) << QVariant() << false << true;
        QTest::newRow("unlocked utf-8, text antialiasing off")
            << "encrypted-aes-256-utf8.pdf"
            << "pässwörd" << QVariant() << QVariant(false) << true << false;
    }

    void renderHints()
    {
        QFETCH(QString, file);
        QFETCH(QString, password);
        QFETCH(QVariant, antialiasing);
        QFETCH(QVariant, textAntialiasing);
        QFETCH(bool, expectedAntialiasing);
        QFETCH(bool, expectedTextAntialiasing);

        // An invalid QVariant leaves the key unset, so the document falls back to its default for
        // that hint.
        if (antialiasing.isValid()) {
            store()->setValue(QStringLiteral("antialiasing"), antialiasing);
        }
        if (textAntialiasing.isValid()) {
            store()->setValue(QStringLiteral("textAntialiasing"), textAntialiasing);
        }
        // Not applied: no document gets text hinting or another backend.
        store()->setValue(QStringLiteral("textHinting"), true);
        store()->setValue(QStringLiteral("backend"), 1);

        const QString path = testsupport::fixturePath(file);
        const auto document = load(path);
        QVERIFY(document);
        if (!password.isEmpty()) {
            // unlock returns true while the document stays locked and false once the right
            // password opens it.
            QVERIFY(document->unlock(QStringLiteral("wrong")));
            QVERIFY(!document->unlock(password));
        }
        std::unique_ptr<Model::Page> page(document->page(0));
        QVERIFY(page);
        const QImage image = page->render(72.0, 72.0, RotateBy0, QRect());

        // Only the UTF-8 fixture takes the password's UTF-8 bytes; the others take Latin-1, and
        // the two encodings differ for characters such as ä.
        const QByteArray bytes =
            file.contains(QLatin1String("utf8")) ? password.toUtf8() : password.toLatin1();
        const QImage expected = referenceRender(path, bytes, expectedAntialiasing, expectedTextAntialiasing);
        QVERIFY(!expected.isNull());
        // QImage equality compares size, format and every pixel, so any difference in hinting
        // fails the row.
        QVERIFY(image == expected);
        // The comparison can tell the hints apart.
        QVERIFY(image != referenceRender(path, bytes, !expectedAntialiasing, !expectedTextAntialiasing));
    }
};

PAGEMOOR_TEST_MAIN(tst_PdfDocumentFactory)
#include "tst_pdfdocumentfactory.moc"
