#include "reader/core/PdfDocument.h"

#include "reader/core/DestinationFraction.h"
#include "reader/core/PdfPage.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <poppler-link.h>
#include <poppler-qt6.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace tesserin {
namespace Model {

namespace {

QString translate(const char* text)
{
    return QCoreApplication::translate("Model::PdfDocument", text);
}

QString yesOrNo(bool value)
{
    return value ? translate("Yes") : translate("No");
}

// The document's fonts as read when the model was made.
class FontsModel : public QAbstractTableModel
{
public:
    explicit FontsModel(const QList<Poppler::FontInfo>& fonts) : m_fonts(fonts) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_fonts.size());
    }

    int columnCount(const QModelIndex& /*parent*/ = QModelIndex()) const override { return 5; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole || index.row() >= m_fonts.size()) {
            return QVariant();
        }
        const Poppler::FontInfo& font = m_fonts.at(index.row());
        switch (index.column()) {
        case 0:
            return font.name();
        case 1:
            return font.typeName();
        case 2:
            return yesOrNo(font.isEmbedded());
        case 3:
            return yesOrNo(font.isSubset());
        case 4:
            return font.file();
        default:
            return QVariant();
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
            return QVariant();
        }
        switch (section) {
        case 0:
            return translate("Name");
        case 1:
            return translate("Type");
        case 2:
            return translate("Embedded");
        case 3:
            return translate("Subset");
        case 4:
            return translate("File");
        default:
            return QVariant();
        }
    }

private:
    QList<Poppler::FontInfo> m_fonts;
};

// One outline entry without its children.
Section convertSection(const Poppler::OutlineItem& item, int pageCount)
{
    Section section;
    section.title = item.name();

    if (const QSharedPointer<const Poppler::LinkDestination> destination = item.destination()) {
        int page = destination->pageNumber();
        // A zero-page document has no last page to lower to; 1 is the least wrong target.
        if (page > pageCount && pageCount >= 1) {
            page = pageCount;
        }
        section.link.page = std::max(page, 1);
        section.link.left = destinationFraction(destination->isChangeLeft(), destination->left());
        section.link.top = destinationFraction(destination->isChangeTop(), destination->top());
        if (!item.externalFileName().isEmpty()) {
            section.link.urlOrFileName = item.externalFileName();
        } else if (!item.uri().isEmpty()) {
            section.link.urlOrFileName = item.uri();
        }
    }
    return section;
}

// Called with the document mutex held; pageCount is read once by the caller. Walks the tree with
// a stack of its own instead of recursion, and leaves out what lies deeper than
// kMaximumOutlineDepth: a hostile file nests tens of thousands of levels, which overflowed the
// stack and took Poppler (which checks every new entry against all its ancestors) quadratic time.
// It stops at kMaximumOutlineEntries entries without asking Poppler for any further children, so
// an outline whose entries share children costs no more than the entries it keeps.
Outline convertOutline(const QVector<Poppler::OutlineItem>& items, int pageCount)
{
    struct Level
    {
        QVector<Poppler::OutlineItem> items;
        int next = 0;
        Outline outline;
    };
    std::vector<Level> levels;
    levels.push_back(Level{items, 0, Outline()});
    levels.back().outline.reserve(std::min<qsizetype>(items.size(), kMaximumOutlineEntries));

    int converted = 0;
    for (;;) {
        Level& level = levels.back();
        if (level.next < level.items.size() && converted < kMaximumOutlineEntries) {
            const Poppler::OutlineItem& item = level.items.at(level.next++);
            level.outline.append(convertSection(item, pageCount));
            ++converted;
            if (converted < kMaximumOutlineEntries && item.hasChildren() &&
                levels.size() < size_t(kMaximumOutlineDepth)) {
                QVector<Poppler::OutlineItem> children = item.children();
                levels.push_back(Level{std::move(children), 0, Outline()}); // level is invalid now
            }
            continue;
        }
        Outline finished = std::move(level.outline);
        levels.pop_back();
        if (levels.empty()) {
            return finished;
        }
        levels.back().outline.last().children = std::move(finished);
    }
}

bool isSameFile(const QString& first, const QString& second)
{
    const QString firstCanonical = QFileInfo(first).canonicalFilePath();
    const QString secondCanonical = QFileInfo(second).canonicalFilePath();
    if (firstCanonical.isEmpty() || secondCanonical.isEmpty()) {
        return false;
    }
#ifdef Q_OS_WIN
    return firstCanonical.compare(secondCanonical, Qt::CaseInsensitive) == 0;
#else
    return firstCanonical == secondCanonical;
#endif
}

} // namespace

PdfDocument::PdfDocument(std::unique_ptr<Poppler::Document> document, const QString& filePath)
    : m_document(std::move(document)), m_filePath(filePath)
{
}

PdfDocument::~PdfDocument() = default;

int PdfDocument::numberOfPages() const
{
    QMutexLocker locker(&m_mutex);
    return m_document->numPages();
}

Page* PdfDocument::page(int index) const
{
    QMutexLocker locker(&m_mutex);
    // Broken page trees make Poppler answer null even for indices below numPages.
    if (index < 0 || index >= m_document->numPages()) {
        return nullptr;
    }
    std::unique_ptr<Poppler::Page> page = m_document->page(index);
    if (!page) {
        return nullptr;
    }
    return new PdfPage(&m_mutex, std::move(page));
}

bool PdfDocument::isLocked() const
{
    QMutexLocker locker(&m_mutex);
    return m_document->isLocked();
}

bool PdfDocument::unlock(const QString& password)
{
    QMutexLocker locker(&m_mutex);
    const Poppler::Document::RenderHints hints = m_document->renderHints();
    const Poppler::Document::RenderBackend backend = m_document->renderBackend();

    // RC4 files take the password as Latin-1; AES-256 files take it as UTF-8, which differs only
    // for a password that is not plain ASCII.
    const QByteArray latin1 = password.toLatin1();
    bool locked = m_document->unlock(latin1, latin1);
    const QByteArray utf8 = password.toUtf8();
    if (locked && utf8 != latin1) {
        locked = m_document->unlock(utf8, utf8);
    }

    // A successful unlock resets the render hints; keep those the factory set.
    m_document->setRenderHint(Poppler::Document::Antialiasing,
                              hints.testFlag(Poppler::Document::Antialiasing));
    m_document->setRenderHint(Poppler::Document::TextAntialiasing,
                              hints.testFlag(Poppler::Document::TextAntialiasing));
    m_document->setRenderBackend(backend);
    return locked;
}

QStringList PdfDocument::saveFilter() const
{
    return {QStringLiteral("Portable document format (*.pdf)")};
}

bool PdfDocument::canSave() const
{
    return true;
}

bool PdfDocument::save(const QString& filePath, bool withChanges) const
{
    // Poppler reads the original while it writes the copy: writing onto the document's own file
    // truncates it to nothing and then fails.
    if (isSameFile(filePath, m_filePath)) {
        return false;
    }

    // Poppler does not check its own writes: on a full disk it reports a cut-off file as written.
    // Through a device of ours every failed write is seen.
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    QMutexLocker locker(&m_mutex);
    std::unique_ptr<Poppler::PDFConverter> converter = m_document->pdfConverter();
    if (!converter) {
        return false;
    }
    converter->setOutputDevice(&file);
    Poppler::PDFConverter::PDFOptions options = converter->pdfOptions();
    if (withChanges) {
        options |= Poppler::PDFConverter::WithChanges;
    }
    converter->setPDFOptions(options);
    const bool converted = converter->convert();
    locker.unlock();
    return converted && file.flush() && file.error() == QFileDevice::NoError;
}

bool PdfDocument::canPrint() const
{
    return true;
}

void PdfDocument::setPaperColor(const QColor& paperColor)
{
    QMutexLocker locker(&m_mutex);
    m_document->setPaperColor(paperColor);
}

Outline PdfDocument::outline() const
{
    QMutexLocker locker(&m_mutex);
    const QVector<Poppler::OutlineItem> items = m_document->outline();
    if (items.isEmpty()) {
        return Outline();
    }
    return convertOutline(items, m_document->numPages());
}

Properties PdfDocument::properties() const
{
    Properties properties;
    QMutexLocker locker(&m_mutex);

    const QStringList keys = m_document->infoKeys();
    for (const QString& key : keys) {
        QString value = m_document->info(key);
        if (value.startsWith(QLatin1String("D:"))) {
            value = m_document->date(key).toString(Qt::TextDate);
        }
        properties.append(qMakePair(key, value));
    }

    const Poppler::Document::PdfVersion version = m_document->getPdfVersion();
    properties.append(
        qMakePair(translate("PDF version"), QStringLiteral("%1.%2").arg(version.major).arg(version.minor)));
    properties.append(qMakePair(translate("Encrypted"), yesOrNo(m_document->isEncrypted())));
    properties.append(qMakePair(translate("Linearized"), yesOrNo(m_document->isLinearized())));
    return properties;
}

QAbstractItemModel* PdfDocument::fonts() const
{
    QList<Poppler::FontInfo> fonts;
    {
        QMutexLocker locker(&m_mutex);
        fonts = m_document->fonts();
    }
    return new FontsModel(fonts);
}

int PdfDocument::pageLayout() const
{
    QMutexLocker locker(&m_mutex);
    return m_document->pageLayout();
}

bool PdfDocument::prefersContinuousMode() const
{
    const int layout = pageLayout();
    return layout == Poppler::Document::OneColumn || layout == Poppler::Document::TwoColumnLeft ||
           layout == Poppler::Document::TwoColumnRight;
}

bool PdfDocument::prefersSinglePageMode() const
{
    const int layout = pageLayout();
    return layout == Poppler::Document::SinglePage || layout == Poppler::Document::OneColumn;
}

bool PdfDocument::prefersTwoPagesMode() const
{
    const int layout = pageLayout();
    return layout == Poppler::Document::TwoColumnLeft || layout == Poppler::Document::TwoPageLeft;
}

bool PdfDocument::prefersTwoPagesWithCoverPageMode() const
{
    const int layout = pageLayout();
    return layout == Poppler::Document::TwoColumnRight || layout == Poppler::Document::TwoPageRight;
}

bool PdfDocument::prefersRightToLeftMode() const
{
    return false;
}

} // namespace Model
} // namespace tesserin
