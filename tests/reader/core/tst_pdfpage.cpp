/*
 * Checks the PDF page model against fixture files: page sizes and labels, link targets, renders of
 * whole pages and of parts under each rotation, character boxes, area text, search, and the
 * variants of text reading and rendering that can be stopped. Each test loads its document through
 * the PDF factory and wraps the document and its pages in unique_ptr, so the test owns them and
 * frees them at scope end. Several tests take a page's lock key as its document's mutex and lock
 * it from another thread to stand in for a render. They then check that the stoppable calls give
 * up. Search results are compared with Poppler's own single-result search stepped in a loop, and
 * one test drives a single document from eight threads at once.
 */
#include "reader/core/PdfPage.h"
#include "reader/core/Document.h"
#include "reader/core/Link.h"
#include "reader/core/PdfDocumentFactory.h"
#include "tests/support/RenderHold.h"
#include "tests/support/TestEnvironment.h"

#include <QMutex>
#include <QPainter>
#include <QSemaphore>

#include <poppler-qt6.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace tesserin;

// Lets Rotation be a QTest data column, so the render tests can fetch it with QFETCH.
Q_DECLARE_METATYPE(tesserin::Rotation)

class tst_PdfPage : public QObject
{
    Q_OBJECT

private:
    // Takes ownership of the raw document pointer the factory returns; a failed load gives an
    // empty pointer, which every caller checks with QVERIFY before using it.
    static std::unique_ptr<Model::Document> load(const QString& name)
    {
        return std::unique_ptr<Model::Document>(
            PdfDocumentFactory::instance()->loadDocument(testsupport::fixturePath(name)));
    }

    // Takes ownership of the page that Document::page returns; the tests declare the document
    // before its pages, so each page is destroyed first.
    static std::unique_ptr<Model::Page> loadPage(const Model::Document& document, int index)
    {
        return std::unique_ptr<Model::Page>(document.page(index));
    }

    // Three decimals keep expected strings free of float noise; NaN prints as "keep", which is
    // what most link targets give for their left and top in the links test.
    static QString number(qreal value)
    {
        return std::isnan(value) ? QStringLiteral("keep") : QString::number(value, 'f', 3);
    }

    static QString rect(const QRectF& r)
    {
        return QStringLiteral("%1 %2 %3 %4")
            .arg(number(r.x()), number(r.y()), number(r.width()), number(r.height()));
    }

    // Converts to 8-bit grey and compares with an all-white image of the same size, so a single
    // pixel that is not pure white makes the image count as drawn.
    static bool isBlank(const QImage& image)
    {
        QImage white(image.size(), QImage::Format_Grayscale8);
        white.fill(Qt::white);
        return image.convertToFormat(QImage::Format_Grayscale8) == white;
    }

    // The matches of the single-result search, stepped from the top of the page.
    static QList<QRectF> searchByLoop(const Poppler::Page& page, const QString& text,
                                      Poppler::Page::SearchFlags flags)
    {
        QList<QRectF> results;
        double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
        // With NextResult, Poppler starts each search after the rectangle held in the four in-out
        // coordinates; starting from zeros begins at the page top, and the loop ends when search
        // returns false.
        while (page.search(text, left, top, right, bottom, Poppler::Page::NextResult, flags)) {
            results.append(QRectF(QPointF(left, top), QPointF(right, bottom)));
        }
        return results;
    }

private Q_SLOTS:
    // Sizes are in points; the last page carries a quarter turn of its own, so its letter-sized
    // 612 by 792 comes back swapped.
    void size_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("letter") << 0 << QSizeF(612, 792);
        QTest::newRow("a4") << 1 << QSizeF(595, 842);
        QTest::newRow("a4 landscape") << 2 << QSizeF(842, 595);
        QTest::newRow("b5") << 3 << QSizeF(499, 709);
        QTest::newRow("square") << 4 << QSizeF(1000, 1000);
        QTest::newRow("own rotation applied") << 5 << QSizeF(792, 612);
    }

    void size()
    {
        QFETCH(int, index);
        QFETCH(QSizeF, size);
        const auto document = load(QStringLiteral("page-sizes.pdf"));
        QVERIFY(document);
        // QSizeF equality is fuzzy, so tiny float differences in the page box do not fail the row.
        QCOMPARE(loadPage(*document, index)->size(), size);
    }

    void labels()
    {
        const auto document = load(QStringLiteral("page-labels.pdf"));
        QVERIFY(document);
        QStringList labels;
        // Labels are read for every page; the expected list has roman labels, a restart at 1 and a
        // jump from 2 to 6, so a label counted from the index could not pass.
        for (int index = 0; index < document->numberOfPages(); ++index) {
            labels.append(loadPage(*document, index)->label());
        }
        QCOMPARE(labels, (QStringList{QStringLiteral("i"), QStringLiteral("ii"), QStringLiteral("iii"),
                                      QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("6")}));
    }

    // A render holds the document for as long as it takes: the outline and the thumbnails still
    // get a page's size and label at once.
    void sizeAndLabelWhileTheDocumentRenders()
    {
        const auto document = load(QStringLiteral("note-beside-heavy.pdf"));
        QVERIFY(document);
        const std::unique_ptr<Model::Page> note = loadPage(*document, 0);
        const std::unique_ptr<Model::Page> heavy = loadPage(*document, 1);

        // The hold keeps a render of the heavy page inside the document; waitUntilHeld must
        // succeed first, or the reads below could run before the render has started.
        testsupport::RenderHold hold(heavy.get());
        QVERIFY(hold.waitUntilHeld());
        // Size and label are copied while the render still holds the document and only compared
        // after release, so the release check covers exactly these two reads.
        const QSizeF size = note->size();
        const QString label = note->label();
        QVERIFY2(hold.release(), "the reads waited for the render");

        QCOMPARE(size, QSizeF(612, 792));
        QCOMPARE(label, QStringLiteral("1"));
    }

    void links()
    {
        const auto document = load(QStringLiteral("links.pdf"));
        QVERIFY(document);
        // links() hands back heap objects that the caller owns; they are freed with qDeleteAll
        // once the lines are built.
        const QList<Model::Link*> links = loadPage(*document, 0)->links();
        QStringList lines;
        for (const Model::Link* link : links) {
            const QList<QPolygonF> polygons = link->boundary.toFillPolygons();
            // Each boundary must be one polygon, so its bounding rectangle describes the whole
            // link.
            QCOMPARE(polygons.size(), 1);
            // One line per link: boundary as fractions of the page, target page, target left and
            // top, and file name or URL; page -1 appears on the rows whose target is a URL or a
            // file.
            lines.append(QStringLiteral("%1 | %2 | %3 %4 | %5")
                             .arg(rect(link->boundary.boundingRect()))
                             .arg(link->page)
                             .arg(number(link->left), number(link->top), link->urlOrFileName));
        }
        qDeleteAll(links);

        const QStringList expected{
            QStringLiteral("0.118 0.091 0.327 0.025 | 2 | 0.163 0.116 | "),
            QStringLiteral("0.118 0.141 0.327 0.025 | 2 | keep keep | "),
            // Poppler reports page 0 for a negative page and for one past the end: raised to 1.
            QStringLiteral("0.118 0.192 0.327 0.025 | 1 | keep keep | "),
            QStringLiteral("0.118 0.242 0.327 0.025 | 1 | keep keep | "),
            QStringLiteral("0.118 0.293 0.327 0.025 | 2 | keep keep | other.pdf"),
            QStringLiteral("0.118 0.343 0.327 0.025 | -1 | keep keep | https://example.org/"),
            QStringLiteral("0.118 0.394 0.327 0.025 | -1 | keep keep | run.sh"),
            QStringLiteral("0.118 0.444 0.327 0.025 | -1 | keep keep | mailto:someone@example.org"),
            QStringLiteral("0.118 0.495 0.327 0.025 | -1 | keep keep | notes/readme.txt"),
        };
        QCOMPARE(lines, expected);

        // A page without links gives an empty list, so there is nothing to free.
        QVERIFY(loadPage(*document, 1)->links().isEmpty());
    }

    // Image size is the page's points times resolution over 72, with width and height swapped for
    // a quarter or three-quarter turn: 612 points at 144 dpi gives 1224 pixels, and A4 at 36 dpi
    // turned three quarters gives 842 / 2 = 421 by 595 / 2 = 297.5, rounded to 298.
    void renderWholePage_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<qreal>("xResolution");
        QTest::addColumn<qreal>("yResolution");
        QTest::addColumn<Rotation>("rotation");
        QTest::addColumn<QSize>("imageSize");

        QTest::newRow("72 dpi") << 0 << 72.0 << 72.0 << RotateBy0 << QSize(612, 792);
        QTest::newRow("144 by 72 dpi") << 0 << 144.0 << 72.0 << RotateBy0 << QSize(1224, 792);
        QTest::newRow("quarter turn") << 0 << 72.0 << 72.0 << RotateBy90 << QSize(792, 612);
        QTest::newRow("half turn") << 1 << 72.0 << 72.0 << RotateBy180 << QSize(595, 842);
        QTest::newRow("three quarters") << 1 << 36.0 << 36.0 << RotateBy270 << QSize(421, 298);
        QTest::newRow("page with own rotation") << 5 << 72.0 << 72.0 << RotateBy0 << QSize(792, 612);
    }

    void renderWholePage()
    {
        QFETCH(int, index);
        QFETCH(qreal, xResolution);
        QFETCH(qreal, yResolution);
        QFETCH(Rotation, rotation);
        QFETCH(QSize, imageSize);

        const auto document = load(QStringLiteral("page-sizes.pdf"));
        QVERIFY(document);
        // An empty QRect asks for the whole page.
        const QImage image = loadPage(*document, index)->render(xResolution, yResolution, rotation, QRect());
        QCOMPARE(image.size(), imageSize);
        QVERIFY2(!isBlank(image), "the page's text should be drawn");
    }

    void renderPart_data()
    {
        QTest::addColumn<Rotation>("rotation");
        QTest::addColumn<QRect>("part");

        // "Page 1" lies at about (150, 135)-(467, 210) of the unturned page at 150 dpi.
        QTest::newRow("unrotated") << RotateBy0 << QRect(61, 91, 300, 100);
        // At 150 dpi the letter page is 612 × 150 / 72 = 1275 by 1650 pixels; a quarter turn makes
        // it 1650 wide and moves the text's rows 135 to 210 to columns 1650 − 210 = 1440 through
        // 1515, inside this part.
        QTest::newRow("quarter turn") << RotateBy90 << QRect(1401, 103, 200, 300);
        QTest::newRow("half turn") << RotateBy180 << QRect(701, 1399, 300, 150);
        QTest::newRow("three quarters") << RotateBy270 << QRect(47, 701, 250, 400);
    }

    // A part is exactly the same pixels as that rectangle of the whole turned page.
    void renderPart()
    {
        QFETCH(Rotation, rotation);
        QFETCH(QRect, part);

        const auto document = load(QStringLiteral("pages-1.pdf"));
        QVERIFY(document);
        const auto page = loadPage(*document, 0);
        const QImage whole = page->render(150.0, 150.0, rotation, QRect());
        // The part must lie inside the turned page, or copy() would fill the outside with zero
        // pixels and the comparison would prove nothing.
        QVERIFY(whole.rect().contains(part));
        const QImage image = page->render(150.0, 150.0, rotation, part);
        QCOMPARE(image.size(), part.size());
        const QImage expected = whole.copy(part);
        QVERIFY2(!isBlank(expected), "the part should hold some of the text");
        // The part may come back in another pixel format, so it is converted to the whole image's
        // format before the exact comparison.
        QVERIFY(image.convertToFormat(expected.format()) == expected);
    }

    void characters()
    {
        const auto document = load(QStringLiteral("page-labels.pdf"));
        QVERIFY(document);
        const QList<Model::Character> characters = loadPage(*document, 0)->characters();
        QString text;
        for (const Model::Character& character : characters) {
            text += character.text;
            QCOMPARE(character.text.size(), 1);
            // Inserted spaces are the only characters not marked real and the only ones with a
            // null box; every character Poppler reports has a box.
            QCOMPARE(character.real, character.text != QLatin1String(" "));
            QCOMPARE(character.box.isNull(), !character.real);
        }
        // One inserted space after the word "Page"; none after the last word.
        QCOMPARE(text, QStringLiteral("Page one"));
        const QRectF p = characters.at(0).box;
        const QRectF a = characters.at(1).box;
        // Boxes are in page points: the P starts near x 72 and ends no more than half a point past
        // the start of the next glyph.
        QVERIFY2(p.left() >= 71.0 && p.left() < 73.0 && p.right() <= a.left() + 0.5, qPrintable(rect(p)));
        // Page points from the top: the baseline lies 100 points below the top edge.
        QVERIFY2(p.top() > 75.0 && p.bottom() < 105.0, qPrintable(rect(p)));
    }

    // A page whose text the caller cannot wait for: the document is busy, the reading takes too
    // long or is stopped. Nothing comes back then, and nothing wrong is kept for later calls.
    void tryCharacters_data()
    {
        // An empty obstacle means nothing is in the way, and it is the only row expected to give
        // characters.
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("free") << QString();
        QTest::newRow("document busy") << QStringLiteral("busy");
        QTest::newRow("stopped") << QStringLiteral("stopped");
        QTest::newRow("deadline passes while reading") << QStringLiteral("slow");
    }

    void tryCharacters()
    {
        QFETCH(QString, obstacle);
        // Poppler asks whether to stop only every few operations: a heavy page asks often.
        const bool heavy = obstacle == QLatin1String("slow") || obstacle == QLatin1String("stopped");
        // The stopped and slow rows need a page long enough that Poppler asks to stop many times
        // before it finishes.
        const auto document =
            load(heavy ? QStringLiteral("heavy-rectangles.pdf") : QStringLiteral("page-labels.pdf"));
        QVERIFY(document);
        const auto page = loadPage(*document, 0);
        // The lock key of a PDF page is its document's mutex.
        auto* mutex = static_cast<QMutex*>(const_cast<void*>(page->lockKey()));

        std::optional<QList<Model::Character>> characters;
        int asked = 0;
        if (obstacle == QLatin1String("busy")) {
            // Another thread holds the document, as a render does.
            QSemaphore held, done;
            // The semaphores fix the order: held is released only once the mutex is locked, so the
            // try starts against a held document, and done keeps the holder inside until the 50 ms
            // deadline has run out.
            std::thread holder([&] {
                const QMutexLocker locker(mutex);
                held.release();
                done.acquire();
            });
            held.acquire();
            characters = page->tryCharacters(QDeadlineTimer(50));
            done.release();
            holder.join();
        } else if (obstacle == QLatin1String("stopped")) {
            characters = page->tryCharacters(QDeadlineTimer(QDeadlineTimer::Forever),
                                             [&asked] { return ++asked > 3; });
            QVERIFY(asked > 3);
        } else if (obstacle == QLatin1String("slow")) {
            // Eight million rectangles take seconds to read through; the deadline stops it early.
            characters = page->tryCharacters(QDeadlineTimer(20));
        } else {
            characters = page->tryCharacters(QDeadlineTimer(QDeadlineTimer::Forever));
        }
        // Only the free row may return a value; busy, stopped and slow must all return nothing.
        QCOMPARE(characters.has_value(), obstacle.isEmpty());

        // Heavy pages are skipped because a full read would take seconds. For the others, a full
        // read must still give the right text after a failed try, and a later try with an already
        // expired deadline must still succeed.
        if (!heavy) {
            QString text;
            for (const Model::Character& character : page->characters()) {
                text += character.text;
            }
            QCOMPARE(text, QStringLiteral("Page one"));
            const std::optional<QList<Model::Character>> again = page->tryCharacters(QDeadlineTimer(0));
            QVERIFY(again.has_value());
            // Sizes match because each character holds exactly one code unit, as the characters
            // test checks.
            QCOMPARE(again->size(), text.size());
        }
    }

    // A cancelled render lets the document go between Poppler's drawing operations instead of
    // holding it to the end of the page; its incomplete image is not handed out.
    void renderUnlessAborted()
    {
        const auto document = load(QStringLiteral("heavy-rectangles.pdf"));
        QVERIFY(document);
        const auto page = loadPage(*document, 0);
        std::atomic<int> asked{0};
        const QImage image =
            page->renderUnlessAborted(72.0, 72.0, RotateBy0, QRect(), [&asked] { return ++asked > 10; });
        QVERIFY(image.isNull());
        QCOMPARE(asked.load(), 11);

        const auto small = load(QStringLiteral("page-labels.pdf"));
        const auto smallPage = loadPage(*small, 0);
        // With a callback that never stops, the result must equal a plain render at the same
        // settings, pixel for pixel.
        const QImage whole =
            smallPage->renderUnlessAborted(36.0, 36.0, RotateBy0, QRect(), [] { return false; });
        QCOMPARE(whole, smallPage->render(36.0, 36.0, RotateBy0, QRect()));
    }

    // While another thread holds the document, as a long render does: a search or a text read
    // that is told to stop gives up its wait, and a render told to stop while it waited never
    // begins to draw (a huge image would hold the document for its whole run).
    void stopWhileTheDocumentIsBusy_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("search") << QStringLiteral("search");
        QTest::newRow("characters") << QStringLiteral("characters");
        QTest::newRow("render") << QStringLiteral("render");
    }

    void stopWhileTheDocumentIsBusy()
    {
        QFETCH(QString, operation);
        const auto document = load(QStringLiteral("heavy-image.pdf"));
        QVERIFY(document);
        const auto page = loadPage(*document, 0);
        auto* mutex = static_cast<QMutex*>(const_cast<void*>(page->lockKey()));

        std::atomic<int> asked{0};
        std::atomic<bool> stop{false};
        // Asked between the waits for the document: yes once the read has waited a few times.
        const auto stopAfterWaiting = [&asked] { return ++asked > 3; };
        const auto stopWhenTold = [&asked, &stop] {
            ++asked;
            return stop.load();
        };
        bool gaveNothing = false;
        QSemaphore returned;
        // This thread takes the document's mutex before the reader starts, so every operation
        // begins by waiting for it.
        std::unique_lock<QMutex> busy(*mutex);
        std::thread reader([&] {
            if (operation == QLatin1String("search")) {
                gaveNothing = !page->trySearch(QStringLiteral("a"), false, false, stopAfterWaiting);
            } else if (operation == QLatin1String("characters")) {
                gaveNothing = !page->tryCharacters(QDeadlineTimer(QDeadlineTimer::Forever), stopAfterWaiting);
            } else {
                gaveNothing =
                    page->renderUnlessAborted(72.0, 72.0, RotateBy0, QRect(), stopWhenTold).isNull();
            }
            returned.release();
        });
        // Far less than the many seconds that Poppler takes to draw the image.
        const int promptMs = 5000;
        bool returnedPromptly = false;
        if (operation == QLatin1String("render")) {
            // For render, the flag is set before the document is freed, so the single check after
            // the wait says stop and nothing is drawn; asked is then exactly 1.
            stop = true;
            busy.unlock();
            returnedPromptly = returned.tryAcquire(1, promptMs);
        } else {
            // The mutex stays locked during this wait, so a return at all proves the call gave up
            // its wait; asked is then 4, three no answers and the yes.
            returnedPromptly = returned.tryAcquire(1, promptMs); // the document still held
            busy.unlock();
        }
        reader.join();

        QVERIFY(returnedPromptly);
        QVERIFY(gaveNothing);
        QCOMPARE(asked.load(), operation == QLatin1String("render") ? 1 : 4);
    }

    void noText()
    {
        const auto document = load(QStringLiteral("image-only.pdf"));
        QVERIFY(document);
        const auto page = loadPage(*document, 0);
        // A page without text gives empty results from every text call, including the whole-page
        // area and the empty rectangle that asks for all of the text.
        QVERIFY(page->characters().isEmpty());
        QCOMPARE(page->cachedText(QRectF(0, 0, 612, 792)), QString());
        QCOMPARE(page->text(QRectF()), QString());
        QVERIFY(page->search(QStringLiteral("a"), false, false).isEmpty());
    }

    void cachedText_data()
    {
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<QString>("text");

        // search.pdf: Courier 12, 7.2 points a glyph from x 72; "needle" of line 1 at 144, 84.452.
        // Lines are separated by a space, although Poppler marks none after a line's last word.
        QTest::newRow("whole page")
            << QRectF(0, 0, 612, 792)
            << "The first needle is here. A Needle in the middle. LOUD NEEDLE AT THE END. "
               "Many needles make a haystack.";
        // At 7.2 points a glyph, "needle" spans 144 to 144 + 6 × 7.2 = 187.2.
        QTest::newRow("one word") << QRectF(143, 85, 45, 5) << "needle";
        // The area runs from 144.5 to 158, partly over the n (144 to 151.2) and the e (151.2 to
        // 158.4), and both count.
        QTest::newRow("part of a word") << QRectF(144.5, 85, 13.5, 5) << "ne";
        // An area that starts at 187.2 only touches the last e and takes nothing from it.
        QTest::newRow("touching the word's right edge") << QRectF(187.2, 85, 3, 5) << "";
        // The space after a box is kept even though only part of the box lies inside.
        QTest::newRow("two lines") << QRectF(71, 85, 14, 45) << "Th A";
        QTest::newRow("empty area") << QRectF(300, 300, 100, 100) << "";
    }

    void cachedText()
    {
        QFETCH(QRectF, area);
        QFETCH(QString, text);
        const auto document = load(QStringLiteral("search.pdf"));
        QVERIFY(document);
        const auto page = loadPage(*document, 0);
        QCOMPARE(page->cachedText(area), text);
        // The second call reads the cached boxes and gives the same answer.
        QCOMPARE(page->cachedText(area), text);
    }

    void text()
    {
        const auto document = load(QStringLiteral("search.pdf"));
        QVERIFY(document);
        const auto page = loadPage(*document, 0);
        // text takes an area in the same page points as cachedText; an empty rectangle gives the
        // whole page.
        QCOMPARE(page->text(QRectF(143, 85, 45, 5)), QStringLiteral("needle"));
        QCOMPARE(page->text(QRectF()),
                 QStringLiteral("The first needle is here. A Needle in the middle. LOUD NEEDLE AT THE END. "
                                "Many needles make a haystack."));
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("wholeWords");
        QTest::addColumn<QList<qreal>>("lefts"); // one per match, in order

        // Lefts follow from 72 + characters before the word × 7.2: "A " puts Needle at 86.4, and
        // both "LOUD " and "Many " put theirs at 108.
        QTest::newRow("any case") << "needle" << false << false << QList<qreal>{144, 86.4, 108, 108};
        QTest::newRow("upper case query, any case")
            << "NEEDLE" << false << false << QList<qreal>{144, 86.4, 108, 108};
        QTest::newRow("match case") << "needle" << true << false << QList<qreal>{144, 108};
        // Whole words drops "needles"; match case keeps only the two lower-case ones.
        QTest::newRow("whole words") << "needle" << false << true << QList<qreal>{144, 86.4, 108};
        QTest::newRow("match case, whole words") << "NEEDLE" << true << true << QList<qreal>{108};
        // "The first needle " is 17 characters, so the match starts at 72 + 17 × 7.2 = 194.4.
        QTest::newRow("two words") << "is here" << false << false << QList<qreal>{194.4};
        QTest::newRow("no match") << "haystacks" << false << false << QList<qreal>{};
        QTest::newRow("empty text") << "" << false << false << QList<qreal>{};
    }

    void search()
    {
        QFETCH(QString, text);
        QFETCH(bool, matchCase);
        QFETCH(bool, wholeWords);
        QFETCH(QList<qreal>, lefts);

        const QString path = testsupport::fixturePath(QStringLiteral("search.pdf"));
        const auto document = load(QStringLiteral("search.pdf"));
        QVERIFY(document);
        const QList<QRectF> results = loadPage(*document, 0)->search(text, matchCase, wholeWords);
        QCOMPARE(results.size(), lefts.size());
        for (int i = 0; i < results.size(); ++i) {
            QVERIFY2(std::abs(results.at(i).left() - lefts.at(i)) < 0.01, qPrintable(rect(results.at(i))));
            if (i > 0) {
                // Each match here is on a later line than the one before, so rising tops pin the
                // order to top-to-bottom.
                QVERIFY(results.at(i).top() > results.at(i - 1).top());
            }
        }

        // Same rectangles in the same order as stepping through the single-result search.
        std::unique_ptr<Poppler::Document> popplerDocument = Poppler::Document::load(path);
        QVERIFY(popplerDocument);
        // The reference search runs on a Poppler document of its own, with flags mirroring the
        // booleans: matchCase off sets IgnoreCase.
        Poppler::Page::SearchFlags flags;
        flags.setFlag(Poppler::Page::IgnoreCase, !matchCase);
        flags.setFlag(Poppler::Page::WholeWords, wholeWords);
        QCOMPARE(results, searchByLoop(*popplerDocument->page(0), text, flags));
    }

    void searchMatchesLoopOnEveryPage()
    {
        const QString path = testsupport::fixturePath(QStringLiteral("two-column.pdf"));
        const auto document = load(QStringLiteral("two-column.pdf"));
        std::unique_ptr<Poppler::Document> popplerDocument = Poppler::Document::load(path);
        QVERIFY(document && popplerDocument);
        int matches = 0;
        // Short words and single letters match many times across both columns; at least 20 matches
        // in total keep the test from passing on empty lists.
        for (const QString& word : {QStringLiteral("the"), QStringLiteral("a"), QStringLiteral("e")}) {
            const QList<QRectF> results = loadPage(*document, 0)->search(word, false, false);
            QCOMPARE(results, searchByLoop(*popplerDocument->page(0), word, Poppler::Page::IgnoreCase));
            matches += int(results.size());
        }
        QVERIFY(matches > 20);
    }

    // Renders, searches, text and links of one document from eight threads while this thread asks
    // for sizes and labels: every Poppler call of the document goes through its one mutex.
    void concurrentUse()
    {
        const auto document = load(QStringLiteral("page-labels.pdf"));
        QVERIFY(document);
        const int pageCount = document->numberOfPages();
        constexpr int threadCount = 8;
        constexpr int rounds = 6;

        std::atomic<int> running{threadCount};
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t) {
            threads.emplace_back([&, t] {
                for (int round = 0; round < rounds; ++round) {
                    // Threads start on different pages and step one page per round, so at any
                    // moment several threads may share a page of the one document.
                    const int index = (t + round) % pageCount;
                    std::unique_ptr<Model::Page> page(document->page(index));
                    if (!page) {
                        ++failures;
                        continue;
                    }
                    // Each thread uses its own x resolution and each round another rotation, so
                    // the renders differ from one another.
                    const QImage image = page->render(36.0 + t, 36.0, Rotation(round % 4), QRect());
                    const QList<QRectF> hits = page->search(QStringLiteral("page"), false, false);
                    const QString text = page->cachedText(QRectF(0, 0, 612, 792));
                    const QList<Model::Character> characters = page->characters();
                    const QList<Model::Link*> links = page->links();
                    qDeleteAll(links);
                    // Every page is expected to hold exactly one match for "page" in any case,
                    // with text that begins with "Page ", and text() of the whole page must equal
                    // cachedText.
                    if (image.isNull() || hits.size() != 1 || !text.startsWith(QLatin1String("Page ")) ||
                        characters.isEmpty() || page->text(QRectF()) != text) {
                        ++failures;
                    }
                }
                --running;
            });
        }

        // The main thread keeps its own pages and keeps asking for sizes and labels until every
        // worker has finished and at least 100 questions have been asked, so its reads overlap the
        // workers' calls.
        QList<Model::Page*> pages;
        for (int index = 0; index < pageCount; ++index) {
            pages.append(document->page(index));
        }
        int questions = 0;
        while (running.load() > 0 || questions < 100) {
            Model::Page* page = pages.at(questions % pageCount);
            if (page->size() != QSizeF(612, 792) || page->label().isEmpty()) {
                ++failures;
            }
            ++questions;
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        qDeleteAll(pages);
        QCOMPARE(failures.load(), 0);
    }
};

PAGEMOOR_TEST_MAIN(tst_PdfPage)
#include "tst_pdfpage.moc"
