/*
 * Backs tests with a document whose pages are shared FakePageState records. addPage appends one,
 * and page() wraps the state at an index in a fresh FakePage, so every page object for that index
 * reads from and counts into the same state. Public fields set locking, missing pages and saving,
 * and the mode preferences that the overrides return as they are. A process-wide flag records
 * whether any FakePage was still alive when a document was destroyed.
 */
#include "tests/support/FakeDocument.h"

#include <QColor>
#include <QFile>
#include <QStandardItemModel>

namespace testsupport {

namespace {

// Set once and never cleared, so it reports any document destroyed while pages were alive since
// the process started.
bool s_pagesOutlivedDocument = false;

} // namespace

FakeDocument::FakeDocument(int pageCount, const QSizeF& pageSize)
{
    for (int i = 0; i < pageCount; ++i) {
        addPage(pageSize);
    }
}

FakeDocument::~FakeDocument()
{
    // Pages are fakes of every document alive; a test that holds one document at a time sees here
    // whether its pages were deleted first.
    if (FakePage::liveCount() > 0) {
        s_pagesOutlivedDocument = true;
    }
}

bool FakeDocument::pagesOutlivedDocument()
{
    return s_pagesOutlivedDocument;
}

std::shared_ptr<FakePageState> FakeDocument::addPage(const QSizeF& size, const QString& label)
{
    auto state = std::make_shared<FakePageState>();
    state->size = size;
    state->label = label;
    m_pages.append(state);
    return state;
}

int FakeDocument::numberOfPages() const
{
    return m_pages.size();
}

tesserin::Model::Page* FakeDocument::page(int index) const
{
    // Indices out of range and indices listed as missing both give null. Any other index gives a
    // new, distinct FakePage on each call, sharing that index's state.
    if (index < 0 || index >= m_pages.size() || missingPages.contains(index)) {
        return nullptr;
    }
    return new FakePage(m_pages.at(index));
}

bool FakeDocument::isLocked() const
{
    // An empty password means the document is never locked.
    return !password.isEmpty() && !m_unlocked;
}

bool FakeDocument::unlock(const QString& candidate)
{
    if (!password.isEmpty() && candidate == password) {
        m_unlocked = true;
    }
    return isLocked();
}

QStringList FakeDocument::saveFilter() const
{
    return {QStringLiteral("Portable document format (*.pdf)")};
}

bool FakeDocument::canSave() const
{
    return true;
}

bool FakeDocument::save(const QString& filePath, bool) const
{
    if (!saveSucceeds) {
        return false;
    }
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    // Success needs at least one byte written. The withChanges flag is ignored.
    return file.write("%PDF-1.4\n% fake\n") > 0;
}

bool FakeDocument::canPrint() const
{
    return true;
}

void FakeDocument::setPaperColor(const QColor& color)
{
    paperColor = color;
}

tesserin::Model::Outline FakeDocument::outline() const
{
    return outlineValue;
}

tesserin::Model::Properties FakeDocument::properties() const
{
    return propertiesValue;
}

QAbstractItemModel* FakeDocument::fonts() const
{
    // Each call gives a new, empty model.
    return new QStandardItemModel;
}

bool FakeDocument::prefersContinuousMode() const
{
    return continuous;
}

bool FakeDocument::prefersSinglePageMode() const
{
    return singlePage;
}

bool FakeDocument::prefersTwoPagesMode() const
{
    return twoPages;
}

bool FakeDocument::prefersTwoPagesWithCoverPageMode() const
{
    return twoPagesWithCover;
}

bool FakeDocument::prefersRightToLeftMode() const
{
    return rightToLeft;
}

} // namespace testsupport
