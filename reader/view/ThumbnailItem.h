#pragma once

#include "reader/view/PageItem.h"

#include <QStaticText>

namespace tesserin {

// The page item of the thumbnails scene: the page drawn slightly shrunk with its label below, a
// frame when it is the current thumbnail, its paper size as tool tip, and a jump to the page on a
// click. It never uses tiling and never loads links, annotations or form fields.
class ThumbnailItem : public PageItem
{
    Q_OBJECT

public:
    ThumbnailItem(Model::Page* page, const QString& text, int index, QGraphicsItem* parent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    bool isCurrent() const { return m_current; }
    void setCurrent(bool current);

    qreal labelHeight() const;

    // "W mm x H mm" with the paper name (" (A4)", " (Letter)") when the size is within 1 mm of one.
    static QString pageSizeToolTip(const QSizeF& sizeInPoints);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QStaticText m_text;
    bool m_current = false;
};

} // namespace tesserin
