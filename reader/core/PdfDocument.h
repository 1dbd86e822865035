#pragma once

#include "reader/core/Document.h"

#include <QMutex>
#include <QString>

#include <memory>

namespace Poppler {
class Document;
}

namespace tesserin {
namespace Model {

// A PDF document over Poppler's Qt frontend. One non-recursive mutex serialises every Poppler call
// that reaches this document, its pages, annotations and form fields, from any thread; no operation
// holds it while it calls another locked operation of the model.
class PdfDocument : public Document
{
public:
    // Takes ownership of a loaded Poppler document. filePath is the file it was loaded from; save
    // refuses to write onto it.
    explicit PdfDocument(std::unique_ptr<Poppler::Document> document, const QString& filePath = QString());
    // Deletes the Poppler document without locking: every page is gone by now.
    ~PdfDocument() override;

    QString filePath() const { return m_filePath; }

    int numberOfPages() const override;
    Page* page(int index) const override;

    bool isLocked() const override;
    bool unlock(const QString& password) override;

    QStringList saveFilter() const override;
    bool canSave() const override;
    bool save(const QString& filePath, bool withChanges) const override;
    bool canPrint() const override;

    void setPaperColor(const QColor& paperColor) override;

    Outline outline() const override;
    Properties properties() const override;
    QAbstractItemModel* fonts() const override;

    bool prefersContinuousMode() const override;
    bool prefersSinglePageMode() const override;
    bool prefersTwoPagesMode() const override;
    bool prefersTwoPagesWithCoverPageMode() const override;
    bool prefersRightToLeftMode() const override;

private:
    Q_DISABLE_COPY(PdfDocument)

    int pageLayout() const;

    mutable QMutex m_mutex;
    std::unique_ptr<Poppler::Document> m_document;
    QString m_filePath;
};

} // namespace Model
} // namespace tesserin
