/*
 * Builds a reading order for each page of a PDF, timing character extraction and ordering
 * separately, and can write each page's ordered text to a file. It keeps the page with the most
 * ordered characters, along with its order and size. After the loop it times nearest-line hit
 * tests on that page. Everything is printed as one JSON object.
 */
#include "bench/OrderBench.h"

#include "bench/BenchSupport.h"
#include "reader/core/Document.h"
#include "reader/core/Page.h"
#include "reader/core/PdfDocumentFactory.h"
#include "reader/view/ReadingOrder.h"

#include <QFile>
#include <QJsonObject>
#include <QRandomGenerator>

#include <memory>

namespace bench {

int runOrder(const QStringList& arguments)
{
    const QStringList optionsWithValues{QStringLiteral("--text-out"), QStringLiteral("--pages")};
    const QString filePath = positionalArgument(arguments, optionsWithValues);
    if (filePath.isEmpty()) {
        return fail(QStringLiteral("usage: order FILE [--text-out FILE] [--pages N]"));
    }
    bool ok = false;
    // The default of -1 means no limit. Any negative value therefore covers the whole document.
    const int pageLimit = optionValue(arguments, QStringLiteral("--pages"), QStringLiteral("-1")).toInt(&ok);
    if (!ok) {
        return fail(QStringLiteral("--pages needs a number"));
    }
    const QString textOut = optionValue(arguments, QStringLiteral("--text-out"));

    std::unique_ptr<tesserin::Model::Document> document(
        tesserin::PdfDocumentFactory::instance()->loadDocument(filePath));
    if (!document) {
        return fail(QStringLiteral("cannot open %1").arg(filePath));
    }
    if (document->isLocked()) {
        return fail(QStringLiteral("%1 is locked").arg(filePath));
    }

    // When no --text-out is given the file is never opened, so the out.isOpen() checks in the loop
    // skip all writing.
    QFile out(textOut);
    if (!textOut.isEmpty() && !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return fail(QStringLiteral("cannot write %1").arg(textOut));
    }

    const int documentPages = document->numberOfPages();
    // For example, --pages 5 on a 3-page document processes 3 pages, and --pages 0 processes none.
    const int pages = pageLimit >= 0 ? std::min(pageLimit, documentPages) : documentPages;
    QList<double> extractMs, orderMs, orderPerThousandMs;
    qint64 characters = 0;
    int densestCharacters = -1;
    tesserin::ReadingOrder densestOrder;
    QSizeF densestSize;

    QElapsedTimer timer;
    for (int index = 0; index < pages; ++index) {
        std::unique_ptr<tesserin::Model::Page> page(document->page(index));
        // A page that cannot be loaded adds to none of the timing lists, so the reported page
        // count is the number of pages actually ordered.
        if (!page) {
            continue;
        }
        timer.start();
        const QList<tesserin::Model::Character> pageCharacters = page->characters();
        extractMs.append(elapsedMs(timer));

        timer.start();
        const tesserin::ReadingOrder order =
            tesserin::computeReadingOrder(pageCharacters, tesserin::RotateBy0, index + 1);
        const double ms = elapsedMs(timer);
        orderMs.append(ms);
        const int count = int(order.orderedCharacters.size());
        characters += count;
        // A page without characters still adds its order time, but is kept out of the per-thousand
        // figures so there is no division by zero. For example, 2 ms for 500 characters gives 4 ms
        // per thousand.
        if (count > 0) {
            orderPerThousandMs.append(ms * 1000.0 / count);
        }
        // The strict comparison keeps the earliest page on a tie. Because densestCharacters starts
        // at -1, even a page with no characters is recorded, but its count of 0 then skips the hit
        // tests.
        if (count > densestCharacters) {
            densestCharacters = count;
            densestOrder = order;
            densestSize = page->size();
        }

        if (out.isOpen()) {
            if (index > 0) {
                out.write("\f");
            }
            // The range 0 to count - 1 selects every ordered character, which is the whole page.
            out.write(tesserin::readingOrderSelectedText(order, tesserin::RotateBy0, 0, count - 1).toUtf8());
        }
    }

    // Hit tests with nearest-line search at a screen's 96 dpi, over the densest page.
    constexpr int kHitTests = 2000;
    // This stays 0 when no page had characters.
    double hitTestUs = 0.0;
    if (densestCharacters > 0) {
        // 96/72 turns page points into 96 dpi pixels. A point at (72, 72) maps to (96, 96).
        const QTransform itemTransform = QTransform::fromScale(96.0 / 72.0, 96.0 / 72.0);
        // The fixed seed makes every run test the same points, so results can be compared between
        // runs.
        QRandomGenerator random(42);
        QList<QPointF> points;
        for (int i = 0; i < kHitTests; ++i) {
            // Points are drawn inside the page's size in page units, then scaled into the same
            // pixel space as itemTransform.
            points.append(QPointF(random.bounded(densestSize.width()), random.bounded(densestSize.height())) *
                          (96.0 / 72.0));
        }
        int found = 0;
        timer.start();
        for (const QPointF& point : points) {
            found += tesserin::readingOrderIndexAt(densestOrder, tesserin::RotateBy0, itemTransform, point,
                                                   true) >= 0;
        }
        // This is the mean per test in microseconds: total ms × 1000 / 2000. For example, 10 ms in
        // total gives 5 µs per test.
        hitTestUs = elapsedMs(timer) * 1000.0 / kHitTests;
        Q_UNUSED(found);
    }

    // "pages" counts the pages that were ordered. densestPageCharacters is clamped so that a run
    // with no pages reports 0 rather than -1.
    printJson(QJsonObject{
        {QStringLiteral("command"), QStringLiteral("order")},
        {QStringLiteral("file"), filePath},
        {QStringLiteral("pages"), int(orderMs.size())},
        {QStringLiteral("characters"), characters},
        {QStringLiteral("extractMedianMs"), median(extractMs)},
        {QStringLiteral("extractTotalMs"), total(extractMs)},
        {QStringLiteral("orderMedianMs"), median(orderMs)},
        {QStringLiteral("orderWorstMs"), worst(orderMs)},
        {QStringLiteral("orderTotalMs"), total(orderMs)},
        {QStringLiteral("orderMedianMsPerThousandCharacters"), median(orderPerThousandMs)},
        {QStringLiteral("orderWorstMsPerThousandCharacters"), worst(orderPerThousandMs)},
        {QStringLiteral("densestPageCharacters"), std::max(densestCharacters, 0)},
        {QStringLiteral("hitTestUs"), hitTestUs},
        {QStringLiteral("peakMemoryBytes"), peakMemoryBytes()},
    });
    return 0;
}

} // namespace bench
