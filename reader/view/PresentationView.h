#pragma once

#include "reader/core/Global.h"

#include <QGraphicsView>
#include <QList>

class QTimer;

namespace tesserin {

namespace Model {
class Page;
}

class PageItem;

// The pages of an open document one at a time, full screen and without frame or scroll bars, for
// presenting. It has its own page items, history, scale, rotation and render flags, and writes
// nothing to the settings. The pages belong to the document view, which deletes this view before
// it deletes or replaces them. GUI thread only.
class PresentationView : public QGraphicsView
{
    Q_OBJECT

public:
    PresentationView(const QList<Model::Page*>& pages, QWidget* parent = nullptr);
    ~PresentationView() override;

    int numberOfPages() const { return pages.count(); }
    int currentPage() const { return m_currentPage; }
    ScaleMode scaleMode() const { return m_scaleMode; }
    qreal scaleFactor() const { return m_scaleFactor; }
    Rotation rotation() const { return m_rotation; }
    tesserin::RenderFlags renderFlags() const { return m_renderFlags; }

    void setRotation(Rotation rotation);
    void setRenderFlags(tesserin::RenderFlags renderFlags);
    void setScaleFactor(qreal scaleFactor);

Q_SIGNALS:
    void currentPageChanged(int currentPage, bool trackChange = false);

    void scaleModeChanged(tesserin::ScaleMode scaleMode);
    void scaleFactorChanged(qreal scaleFactor);
    void rotationChanged(tesserin::Rotation rotation);
    void renderFlagsChanged(tesserin::RenderFlags renderFlags);

public Q_SLOTS:
    void show();

    void previousPage();
    void nextPage();
    void firstPage();
    void lastPage();

    void jumpToPage(int page, bool trackChange = true);

    void jumpBackward();
    void jumpForward();

    void zoomIn();
    void zoomOut();
    void originalSize();

    void rotateLeft();
    void rotateRight();

protected Q_SLOTS:
    void onPrefetchTimeout();

    void onPagesCropRectChanged();

    void onPagesLinkClicked(bool newTab, int page, qreal left, qreal top);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void prepareScene();
    void prepareView();
    void prepareBackground();

    void setScaleMode(ScaleMode scaleMode);
    // The current page item's scale factor: the fit factor in a fit mode.
    qreal effectiveScaleFactor() const;
    // Makes page the current one; with trackChange the old one enters the history first.
    void changePage(int page, bool trackChange);
    // Takes the next page out of the history: it is shown when it still lies in the document.
    void takeHistoryEntry(int page);

    QTimer* prefetchTimer;

    QList<Model::Page*> pages; // not owned

    int m_currentPage = 1;

    QList<int> backwardJumps; // oldest first
    QList<int> forwardJumps;  // nearest first

    ScaleMode m_scaleMode = FitToPageSizeMode;
    qreal m_scaleFactor = 1.0;
    Rotation m_rotation = RotateBy0;
    tesserin::RenderFlags m_renderFlags;

    QList<PageItem*> pageItems; // owned
};

} // namespace tesserin
