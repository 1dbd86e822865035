/*
 * Presents the parent view's pages as a flat, one-level outline, one row per page and no children.
 * Column 0 shows "Page" with the page label and column 1 the bare label. The link roles point at
 * the page with no position on it.
 */
#include "reader/view/FallbackOutlineModel.h"

#include "reader/view/DocumentView.h"
#include "reader/view/OutlineModel.h"

#include <limits>

namespace tesserin {

FallbackOutlineModel::FallbackOutlineModel(DocumentView* parent) : QAbstractTableModel(parent) {}

int FallbackOutlineModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : view()->numberOfPages();
}

int FallbackOutlineModel::columnCount(const QModelIndex& parent) const
{
    Q_UNUSED(parent);
    return 2;
}

QVariant FallbackOutlineModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) {
        return QVariant();
    }
    // Rows count from 0 and pages from 1, so row 4 links to page 5.
    const int page = index.row() + 1;

    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 0) {
            return DocumentView::tr("Page %1").arg(view()->pageLabelFromNumber(page));
        }
        if (index.column() == 1) {
            return view()->pageLabelFromNumber(page);
        }
        return QVariant();
    case OutlineModel::LinkPageRole:
        return page;
    case OutlineModel::LinkLeftRole:
    case OutlineModel::LinkTopRole:
        // NaN rather than a coordinate for both left and top: a row names a page but no point on
        // it.
        return std::numeric_limits<qreal>::quiet_NaN();
    default:
        return QVariant();
    }
}

const DocumentView* FallbackOutlineModel::view() const
{
    return static_cast<const DocumentView*>(QObject::parent());
}

} // namespace tesserin
