#pragma once

#include "reader/core/Section.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QAbstractItemModel;
class QColor;

namespace tesserin {
namespace Model {

class Page;

// One (name, value) row per document property, in display order.
using Properties = QList<QPair<QString, QString>>;

// A loaded document. Every operation may be called from any thread; the implementation serialises
// the calls that reach one document. Pages handed out belong to the caller and must be deleted
// before the document.
class Document
{
public:
    virtual ~Document() = default;

    virtual int numberOfPages() const = 0;
    // A new page owned by the caller, or null when the document yields none for the index.
    virtual Page* page(int index) const = 0;

    virtual bool isLocked() const = 0;
    // True while the document is still locked afterwards.
    virtual bool unlock(const QString& password) = 0;

    virtual QStringList saveFilter() const = 0;
    virtual bool canSave() const = 0;
    virtual bool save(const QString& filePath, bool withChanges) const = 0;
    virtual bool canPrint() const = 0;

    virtual void setPaperColor(const QColor& paperColor) = 0;

    virtual Outline outline() const = 0;
    virtual Properties properties() const = 0;
    // A new table owned by the caller.
    virtual QAbstractItemModel* fonts() const = 0;

    virtual bool prefersContinuousMode() const = 0;
    virtual bool prefersSinglePageMode() const = 0;
    virtual bool prefersTwoPagesMode() const = 0;
    virtual bool prefersTwoPagesWithCoverPageMode() const = 0;
    virtual bool prefersRightToLeftMode() const = 0;
};

} // namespace Model
} // namespace tesserin
