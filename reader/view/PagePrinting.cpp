/*
 * Renders a page into printer output piece by piece. Each horizontal band is rendered as an image
 * at the printer's resolution and drawn below the one before it, so the whole page never sits in
 * memory at once.
 */
#include "reader/view/PagePrinting.h"

#include "reader/core/Page.h"

#include <QImage>
#include <QPainter>
#include <QtMath>

namespace tesserin {

bool printPageInBands(QPainter& painter, const Model::Page& page, qreal resolutionX, qreal resolutionY,
                      qint64 bandBytes)
{
    const QSizeF size = page.size();
    // Page points become device pixels at 72 points per inch, rounded up so no edge row is lost.
    const int imageWidth = qCeil(size.width() * resolutionX / 72.0);
    const int imageHeight = qCeil(size.height() * resolutionY / 72.0);
    if (imageWidth <= 0 || imageHeight <= 0) {
        return false;
    }
    // Rows per band is bandBytes divided by four bytes per pixel, clamped to between one row and
    // the whole image: 32 MiB over a 9920-pixel width (39680 bytes a row) gives 845 rows.
    const int bandHeight = int(qBound(qint64(1), bandBytes / (qint64(imageWidth) * 4), qint64(imageHeight)));

    for (int top = 0; top < imageHeight; top += bandHeight) {
        // When one band covers the page, a null rectangle is passed instead of a band rectangle;
        // the last band is cut to the rows left.
        const QRect band = bandHeight >= imageHeight
                               ? QRect()
                               : QRect(0, top, imageWidth, qMin(bandHeight, imageHeight - top));
        const QImage image = page.render(resolutionX, resolutionY, RotateBy0, band);
        if (image.isNull()) {
            return false;
        }
        painter.drawImage(QPointF(0.0, top), image);
    }
    return true;
}

} // namespace tesserin
