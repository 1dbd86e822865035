#pragma once

#include <QCache>
#include <QList>
#include <QMutex>
#include <QSharedPointer>

namespace Poppler {
class TextBox;
}

namespace tesserin {

// The text boxes of one page in Poppler's order. Once fetched they no longer depend on the Poppler
// document, so they are read without any lock; the shared pointers keep them alive for every holder
// of a copy, also after the cache has evicted the entry.
using TextBoxList = QList<QSharedPointer<Poppler::TextBox>>;

// The process-wide cache of the text boxes of recently used pages, keyed by the page object. It
// holds at most 4096 boxes in all and evicts the least recently used pages first; a page with more
// boxes than that is never kept. It has its own mutex, which is never held together with a document
// mutex: callers look up, release, read from Poppler under the document mutex, release, then insert.
class TextBoxCache
{
public:
    static constexpr int maximumCost = 4096;

    // The cache, created on first use; null once the static objects have been destroyed at exit.
    static TextBoxCache* instance();

    // Copies the page's list out and marks it most recently used; false on a miss.
    bool lookUp(const void* page, TextBoxList* textBoxes);
    // Replaces the page's entry; a list of more than maximumCost boxes is not kept.
    void insert(const void* page, const TextBoxList& textBoxes);
    void remove(const void* page);

    TextBoxCache();

private:
    Q_DISABLE_COPY(TextBoxCache)

    QMutex m_mutex;
    QCache<const void*, TextBoxList> m_cache;
};

} // namespace tesserin
