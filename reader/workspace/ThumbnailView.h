#pragma once

#include "reader/view/ThumbnailItem.h"

#include <QGraphicsView>
#include <QPointer>

// The left panel's view of a document view's thumbnails scene, with the current page's thumbnail
// marked and kept in sight.
class ThumbnailView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit ThumbnailView(QWidget* parent = nullptr);

    tesserin::ThumbnailItem* currentThumbnail() const { return m_currentThumbnail; }
    // Marks item as the current thumbnail (again, when it already is) and scrolls it into view
    // with a 20-pixel margin; null unmarks the current one.
    void setCurrentThumbnail(tesserin::ThumbnailItem* item);
    void setThumbnailsScene(QGraphicsScene* scene);

private:
    // Guarded: the document view deletes its thumbnails when it reloads the document, while the
    // scene stays.
    QPointer<tesserin::ThumbnailItem> m_currentThumbnail;
};
