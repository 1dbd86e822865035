/*
 * Measures the reader's PDF model on one file without any view. It times loading the document,
 * then times rendering at the given dpi, extracting the text and searching for the word on each
 * page up to the limit. It prints the medians and totals of those times as one JSON object. A bad
 * option, a failed load, a locked file or a page that renders to a null image end the run through
 * fail with exit code 2.
 */
#include "bench/CoreBench.h"

#include "bench/BenchSupport.h"
#include "reader/core/Document.h"
#include "reader/core/Page.h"
#include "reader/core/PdfDocumentFactory.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonObject>

#include <memory>

namespace bench {

int runCore(const QStringList& arguments)
{
    const QStringList optionsWithValues{QStringLiteral("--dpi"), QStringLiteral("--word"),
                                        QStringLiteral("--pages")};
    const QString filePath = positionalArgument(arguments, optionsWithValues);
    if (filePath.isEmpty()) {
        return fail(QStringLiteral("usage: core FILE [--dpi N] [--word W] [--pages N]"));
    }
    bool ok = false;
    const double dpi = optionValue(arguments, QStringLiteral("--dpi"), QStringLiteral("150")).toDouble(&ok);
    if (!ok || dpi <= 0.0) {
        return fail(QStringLiteral("--dpi needs a positive number"));
    }
    const QString word = optionValue(arguments, QStringLiteral("--word"), QStringLiteral("needle"));
    // The default -1 means every page. Any negative limit does the same, since only pageLimit >= 0
    // caps the count.
    const int pageLimit = optionValue(arguments, QStringLiteral("--pages"), QStringLiteral("-1")).toInt(&ok);
    if (!ok) {
        return fail(QStringLiteral("--pages needs a number"));
    }

    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<tesserin::Model::Document> document(
        tesserin::PdfDocumentFactory::instance()->loadDocument(filePath));
    // Measured before the null check, but reported only when the load succeeded.
    const double openMs = elapsedMs(timer);
    if (!document) {
        return fail(QStringLiteral("cannot open %1").arg(filePath));
    }
    if (document->isLocked()) {
        return fail(QStringLiteral("%1 is locked").arg(filePath));
    }

    const int documentPages = document->numberOfPages();
    // With --pages 10 on a 4-page file, 4 pages are covered. With --pages 0, none are, and every
    // median and total stays 0.
    const int pages = pageLimit >= 0 ? std::min(pageLimit, documentPages) : documentPages;
    QList<double> renderMs, textMs, searchMs;
    qint64 matches = 0;
    qint64 textCharacters = 0;
    int missingPages = 0;
    for (int index = 0; index < pages; ++index) {
        std::unique_ptr<tesserin::Model::Page> page(document->page(index));
        // Pages the document cannot hand out are counted and skipped, so the medians cover only
        // pages that loaded.
        if (!page) {
            ++missingPages;
            continue;
        }

        timer.restart();
        // Rendered with the same dpi on both axes, no rotation and an empty rectangle.
        const QImage image = page->render(dpi, dpi, tesserin::RotateBy0, QRect());
        // The time is kept even when the image turns out null, though that case then ends the run.
        renderMs.append(elapsedMs(timer));
        if (image.isNull()) {
            return fail(QStringLiteral("page %1 did not render").arg(index + 1));
        }

        timer.restart();
        // Only the length of each page's text is kept, summed over all pages.
        textCharacters += page->text(QRectF()).size();
        textMs.append(elapsedMs(timer));

        timer.restart();
        // Matches are counted per page and added up. The two false flags are passed as they stand.
        matches += page->search(word, false, false).size();
        searchMs.append(elapsedMs(timer));
    }

    // peakMemoryBytes is read last, so it covers the load and every page.
    printJson(QJsonObject{
        {QStringLiteral("command"), QStringLiteral("core")},
        {QStringLiteral("file"), QFileInfo(filePath).absoluteFilePath()},
        {QStringLiteral("documentPages"), documentPages},
        {QStringLiteral("pages"), pages},
        {QStringLiteral("missingPages"), missingPages},
        {QStringLiteral("dpi"), dpi},
        {QStringLiteral("word"), word},
        {QStringLiteral("openMs"), openMs},
        {QStringLiteral("renderMedianMs"), median(renderMs)},
        {QStringLiteral("renderTotalMs"), total(renderMs)},
        {QStringLiteral("textMedianMs"), median(textMs)},
        {QStringLiteral("textTotalMs"), total(textMs)},
        {QStringLiteral("textCharacters"), textCharacters},
        {QStringLiteral("searchMedianMs"), median(searchMs)},
        {QStringLiteral("searchTotalMs"), total(searchMs)},
        {QStringLiteral("searchMatches"), matches},
        {QStringLiteral("peakMemoryBytes"), peakMemoryBytes()},
    });
    return 0;
}

} // namespace bench
