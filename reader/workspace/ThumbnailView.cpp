/*
 * Shows a document view's thumbnails scene in a vertical-only view and tracks one current
 * ThumbnailItem through a guarded pointer. setCurrentThumbnail moves the current mark and scrolls
 * it into sight, and replacing the scene clears the mark first. The guard turns the pointer null
 * when its item is deleted with the scene still in place, so a stale item is never unmarked.
 */
#include "reader/workspace/ThumbnailView.h"

#include "reader/view/ThumbnailItem.h"

ThumbnailView::ThumbnailView(QWidget* parent) : QGraphicsView(parent)
{
    setFrameShape(QFrame::NoFrame);
    // With the horizontal bar off, the thumbnails sit top-centred and scroll only vertically.
    setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Files dropped on the thumbnails are for the viewer page to open, as anywhere else on a tab;
    // a graphics view would take the drag for its scene, which wants none.
    setAcceptDrops(false);
    setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: #ffffff; width: 8px; margin: 0px; }"
        "QScrollBar::handle:vertical { background: rgba(120, 120, 120, 120); border-radius: 4px;"
        " min-height: 36px; }"
        "QScrollBar::handle:vertical:hover { background: rgba(90, 90, 90, 170); }"
        "QScrollBar:horizontal { background: transparent; height: 8px; margin: 0px; }"
        "QScrollBar::handle:horizontal { background: rgba(240, 240, 240, 240); border-radius: 4px;"
        " min-width: 36px; }"
        "QScrollBar::handle:horizontal:hover { background: rgba(90, 90, 90, 170); }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical,"
        " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {"
        " background: transparent; border: none; height: 0px; }"
        "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal,"
        " QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal {"
        " background: transparent; border: none; width: 0px; }"));
}

void ThumbnailView::setCurrentThumbnail(tesserin::ThumbnailItem* item)
{
    // Choosing the current item again re-marks it and scrolls back to it, for instance after the
    // user has scrolled away.
    if (item && item == m_currentThumbnail) {
        item->setCurrent(true);
    } else {
        if (m_currentThumbnail) {
            m_currentThumbnail->setCurrent(false);
        }
        m_currentThumbnail = item;
        // A null item only unmarks the previous one and does not scroll.
        if (!item) {
            return;
        }
        item->setCurrent(true);
    }
    ensureVisible(item, 20, 20);
}

void ThumbnailView::setThumbnailsScene(QGraphicsScene* scene)
{
    // The old item is unmarked before the scene is swapped, so it does not stay marked if that
    // scene is shown again.
    if (m_currentThumbnail) {
        m_currentThumbnail->setCurrent(false);
    }
    m_currentThumbnail = nullptr;
    setScene(scene);
}
