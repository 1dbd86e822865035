#include "reader/core/TextBoxCache.h"

#include <QGlobalStatic>
#include <QMutexLocker>

#include <poppler-qt6.h>

namespace tesserin {

namespace {

Q_GLOBAL_STATIC(TextBoxCache, s_textBoxCache)

} // namespace

TextBoxCache::TextBoxCache() : m_cache(maximumCost) {}

TextBoxCache* TextBoxCache::instance()
{
    // Q_GLOBAL_STATIC answers null after its destruction, so pages destroyed late skip the cache.
    return s_textBoxCache();
}

bool TextBoxCache::lookUp(const void* page, TextBoxList* textBoxes)
{
    QMutexLocker locker(&m_mutex);
    const TextBoxList* cached = m_cache.object(page);
    if (!cached) {
        return false;
    }
    *textBoxes = *cached;
    return true;
}

void TextBoxCache::insert(const void* page, const TextBoxList& textBoxes)
{
    QMutexLocker locker(&m_mutex);
    // QCache deletes the new list itself when its cost exceeds the maximum.
    m_cache.insert(page, new TextBoxList(textBoxes), int(textBoxes.size()));
}

void TextBoxCache::remove(const void* page)
{
    QMutexLocker locker(&m_mutex);
    m_cache.remove(page);
}

} // namespace tesserin
