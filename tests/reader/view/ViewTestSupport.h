#pragma once

#include "reader/view/PageItem.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QStyleOptionGraphicsItem>
#include <QTest>
#include <QThreadPool>

#include <algorithm>

namespace viewtest {

// Writes reader settings before the first Settings::instance() call of the process, which reads
// the cached keys once.
inline void writeReaderSettings(const QVariantMap& values)
{
    const std::unique_ptr<QSettings> settings = testsupport::readerStore();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        settings->setValue(it.key(), it.value());
    }
    settings->sync();
}

// Lets every job of the global pool end and delivers what they posted to the GUI thread.
inline void settle()
{
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
}

// Waits until the item's page text has arrived, as a press or a hover on the text needs it. The
// GUI thread tries to read the text only for a moment (a render may hold the document for longer)
// and otherwise leaves it to the background fetch that the view starts for the page it shows; the
// fetch's end builds the reading order. False when the text never came.
inline bool waitForText(tesserin::PageItem* item)
{
    item->prewarmReadingOrder();
    return QTest::qWaitFor([item] { return item->buildReadingOrder().valid; }, 60000);
}

// Paints the item as a view would, with the given exposed rectangle (the whole page by default).
inline QImage paintItem(tesserin::PageItem& item, const QRectF& exposedRect = QRectF())
{
    const QRectF rect = item.uncroppedBoundingRect();
    QImage image(qMax(1, qCeil(rect.width())), qMax(1, qCeil(rect.height())),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.translate(-rect.topLeft());
    QStyleOptionGraphicsItem option;
    option.exposedRect = exposedRect.isNull() ? rect : exposedRect;
    item.paint(&painter, &option, nullptr);
    return image;
}

// A point of a US Letter fixture page, given as written in the file (points, origin at the bottom
// left), in normalised page coordinates.
inline QPointF letterPagePoint(qreal x, qreal y)
{
    return QPointF(x / 612.0, (792.0 - y) / 792.0);
}

// The point of a view's viewport where a normalised point of a page item lies.
inline QPoint viewportPointOf(const QGraphicsView& view, const tesserin::PageItem* item,
                              const QPointF& normalizedPos)
{
    return view.mapFromScene(item->mapToScene(item->normalizedTransform().map(normalizedPos)));
}

// The page items of a scene in page order.
inline QList<tesserin::PageItem*> pageItemsOf(const QGraphicsScene* scene)
{
    QList<tesserin::PageItem*> items;
    const QList<QGraphicsItem*> sceneItems = scene->items();
    for (QGraphicsItem* item : sceneItems) {
        if (auto* pageItem = qobject_cast<tesserin::PageItem*>(item->toGraphicsObject())) {
            items.append(pageItem);
        }
    }
    std::sort(items.begin(), items.end(),
              [](tesserin::PageItem* a, tesserin::PageItem* b) { return a->index() < b->index(); });
    return items;
}

} // namespace viewtest
