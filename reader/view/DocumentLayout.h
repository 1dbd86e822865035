#pragma once

#include "reader/core/Global.h"

#include <QList>
#include <QPair>
#include <QRectF>

#include <memory>

namespace tesserin {

class PageItem;
class Settings;

// How the document view arranges its page items in rows: which pages share a row, where the rows
// before and after begin, which pages to render ahead, how wide a fitted page may be and where each
// item lies in the scene. A layout keeps no state; it reads the page spacing, the prefetch distance
// and the pages per row from the settings on every call, so the view may replace it at any time.
// Page numbers are 1-based, indices 0-based. GUI thread only.
class DocumentLayout
{
public:
    DocumentLayout();
    virtual ~DocumentLayout() = default;

    DocumentLayout(const DocumentLayout&) = delete;
    DocumentLayout& operator=(const DocumentLayout&) = delete;

    virtual LayoutMode layoutMode() const = 0;

    // The page that stands for page's row when it becomes the current page.
    virtual int currentPage(int page) const = 0;
    // Where the row before page's row begins.
    virtual int previousPage(int page) const = 0;
    // Where the row after page's row begins, or count.
    virtual int nextPage(int page, int count) const = 0;
    // The first and the last page to render ahead around page.
    virtual QPair<int, int> prefetchRange(int page, int count) const = 0;

    virtual int leftIndex(int index) const = 0;
    virtual int rightIndex(int index, int count) const = 0;

    // The width one page may take when fitted to the viewport; never negative.
    virtual qreal visibleWidth(int viewportWidth) const = 0;
    // The height one page may take when fitted to the viewport; never negative.
    qreal visibleHeight(int viewportHeight) const;

    // Places every item and widens left, right and height to cover them. The view starts with
    // left = right = 0 and height = page spacing.
    virtual void prepareLayout(const QList<PageItem*>& items, bool rightToLeft, qreal& left, qreal& right,
                               qreal& height) = 0;

    // A new layout for the mode; values out of range give one page per row.
    static std::unique_ptr<DocumentLayout> fromLayoutMode(LayoutMode layoutMode);

    // Whether the page at pageRect counts as the current page while the viewport shows visibleRect
    // (both in scene coordinates).
    static bool isCurrentPageVisible(const QRectF& visibleRect, const QRectF& pageRect);

protected:
    static Settings* s_settings;

    static qreal pageSpacing();
    static int prefetchDistance();
    // The stored pages per row, at least 1.
    static int pagesPerRow();
};

class SinglePageLayout : public DocumentLayout
{
public:
    LayoutMode layoutMode() const override { return SinglePageMode; }

    int currentPage(int page) const override;
    int previousPage(int page) const override;
    int nextPage(int page, int count) const override;
    QPair<int, int> prefetchRange(int page, int count) const override;

    int leftIndex(int index) const override;
    int rightIndex(int index, int count) const override;

    qreal visibleWidth(int viewportWidth) const override;

    void prepareLayout(const QList<PageItem*>& items, bool rightToLeft, qreal& left, qreal& right,
                       qreal& height) override;
};

// Two pages per row: (1, 2), (3, 4) and so on, standing on both sides of the centre line.
class TwoPagesLayout : public DocumentLayout
{
public:
    LayoutMode layoutMode() const override { return TwoPagesMode; }

    int currentPage(int page) const override;
    int previousPage(int page) const override;
    int nextPage(int page, int count) const override;
    QPair<int, int> prefetchRange(int page, int count) const override;

    int leftIndex(int index) const override;
    int rightIndex(int index, int count) const override;

    qreal visibleWidth(int viewportWidth) const override;

    void prepareLayout(const QList<PageItem*>& items, bool rightToLeft, qreal& left, qreal& right,
                       qreal& height) override;
};

// Two pages per row after a first page that stands alone: (1), (2, 3), (4, 5) and so on.
class TwoPagesWithCoverPageLayout : public TwoPagesLayout
{
public:
    LayoutMode layoutMode() const override { return TwoPagesWithCoverPageMode; }

    int leftIndex(int index) const override;
    int rightIndex(int index, int count) const override;
};

// "documentView/pagesPerRow" pages per row, filled from the left edge (from the right edge right to
// left); the current page is the first of its row.
class MultiplePagesLayout : public DocumentLayout
{
public:
    LayoutMode layoutMode() const override { return MultiplePagesMode; }

    int currentPage(int page) const override;
    int previousPage(int page) const override;
    int nextPage(int page, int count) const override;
    QPair<int, int> prefetchRange(int page, int count) const override;

    int leftIndex(int index) const override;
    int rightIndex(int index, int count) const override;

    qreal visibleWidth(int viewportWidth) const override;

    void prepareLayout(const QList<PageItem*>& items, bool rightToLeft, qreal& left, qreal& right,
                       qreal& height) override;
};

} // namespace tesserin
