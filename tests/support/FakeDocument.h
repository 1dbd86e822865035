#pragma once

#include "reader/core/Document.h"
#include "tests/support/FakePage.h"

#include <memory>

namespace testsupport {

// A document of fake pages. Pages handed out share their index's FakePageState.
class FakeDocument : public tesserin::Model::Document
{
public:
    explicit FakeDocument(int pageCount = 0, const QSizeF& pageSize = QSizeF(612.0, 792.0));
    ~FakeDocument() override;

    std::shared_ptr<FakePageState> addPage(const QSizeF& size = QSizeF(612.0, 792.0),
                                           const QString& label = QString());
    std::shared_ptr<FakePageState> pageState(int index) const { return m_pages.value(index); }

    // Configuration, read by the operations below.
    QString password;        // non-empty: the document starts locked and unlocks with it
    QList<int> missingPages; // page(index) returns null for these indices
    tesserin::Model::Outline outlineValue;
    tesserin::Model::Properties propertiesValue;
    bool continuous = false, singlePage = false, twoPages = false, twoPagesWithCover = false,
         rightToLeft = false;
    bool saveSucceeds = true;
    QColor paperColor;
    // Set when the document is deleted while FakePage objects are still alive.
    static bool pagesOutlivedDocument();

    int numberOfPages() const override;
    tesserin::Model::Page* page(int index) const override;
    bool isLocked() const override;
    bool unlock(const QString& password) override;
    QStringList saveFilter() const override;
    bool canSave() const override;
    bool save(const QString& filePath, bool withChanges) const override;
    bool canPrint() const override;
    void setPaperColor(const QColor& paperColor) override;
    tesserin::Model::Outline outline() const override;
    tesserin::Model::Properties properties() const override;
    QAbstractItemModel* fonts() const override;
    bool prefersContinuousMode() const override;
    bool prefersSinglePageMode() const override;
    bool prefersTwoPagesMode() const override;
    bool prefersTwoPagesWithCoverPageMode() const override;
    bool prefersRightToLeftMode() const override;

private:
    QList<std::shared_ptr<FakePageState>> m_pages;
    bool m_unlocked = false;
};

} // namespace testsupport
