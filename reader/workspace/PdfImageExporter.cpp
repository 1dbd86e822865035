#include "reader/workspace/PdfImageExporter.h"

#include "services/LogLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QThread>

// Poppler's core classes: this file is the only user, and their interface moves between releases.
#include <Error.h>
#include <Gfx.h>
#include <GfxState.h>
#include <GlobalParams.h>
#include <OutputDev.h>
#include <PDFDoc.h>
#include <Stream.h>
#include <goo/GooString.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <type_traits>

#ifndef PAGEMOOR_POPPLER_VERSION
#error "PAGEMOOR_POPPLER_VERSION (major * 100 + minor) comes from the build"
#endif

namespace {

// A pattern whose cell fills with a pattern again is followed this deep.
constexpr int kMaximumPatternDepth = 8;
// Skipped images are logged one by one up to this many per run, then only counted: a few bytes
// of content can draw one huge image millions of times.
constexpr int kMaximumSkipLines = 20;

QString fourDigits(int number)
{
    return QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
}

unsigned char colourByte(GfxColorComp component)
{
    // 16.16 fixed point to a byte, rounded; out-of-range components are clamped.
    return static_cast<unsigned char>(std::clamp((component * 255 + 0x8000) >> 16, 0, 255));
}

// Some Poppler releases report from reset() whether the stream could be started, others leave
// that to getLine() returning null.
template <typename Image> bool resetImageStream(Image& stream)
{
    if constexpr (std::is_same_v<decltype(stream.reset()), bool>) {
        return stream.reset();
    } else {
        stream.reset();
        return true;
    }
}

std::unique_ptr<PDFDoc> openDocument(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
#if PAGEMOOR_POPPLER_VERSION >= 2203
    return std::make_unique<PDFDoc>(std::make_unique<GooString>(name.constData()));
#else
    return std::make_unique<PDFDoc>(new GooString(name.constData()));
#endif
}

void popplerError(ErrorCategory /*category*/, Goffset position, const char* message)
{
    qDebug("Poppler (%lld): %s", static_cast<long long>(position), message);
}

// Poppler's output device for one run: it receives every image the pages draw and writes it.
class PdfImageOutputDev : public OutputDev
{
public:
    std::function<void(int current, int total, const QString& detail)> progressCallback;
    std::function<void(const QString& path)> imageSavedCallback;
    QString sourcePath;
    QString outputFolder;
    int maxImages = -1;
    // The exporter's own bound on files, whatever maxImages says.
    int fileLimit = PdfImageExporter::kMaximumFiles;
    std::atomic<int>* cancelFlag = nullptr;
    int pageCount = 0;
    int currentPage = 0;
    int imagesSaved = 0;
    QString errorMessage;
    // An image was drawn after fileLimit files had been written: the run stops there.
    bool imagesLeftOut = false;
    // Images skipped because their declared size cannot be held.
    int imagesTooLarge = 0;

    bool upsideDown() override { return true; }
    bool useDrawChar() override { return false; }
    bool interpretType3Chars() override { return false; }
    // Left to itself, Poppler replays a pattern's cell once per tile and every tile would write
    // the cell's images again: thousands of copies of one small image.
    bool useTilingPatternFill() override { return true; }

    bool limitReached() const { return maxImages >= 0 && imagesSaved >= maxImages; }
    bool stopped() const { return cancelFlag->load() != 0 || limitReached() || imagesLeftOut; }

    static bool shouldAbort(void* data)
    {
        const auto* device = static_cast<const PdfImageOutputDev*>(data);
        return device && device->stopped();
    }

    void startPage(int pageNum, GfxState* /*state*/, XRef* /*xref*/) override
    {
        currentPage = pageNum;
        if (progressCallback) {
            progressCallback(pageNum, pageCount, QStringLiteral("Page %1 / %2").arg(pageNum).arg(pageCount));
        }
    }

    bool tilingPatternFill(GfxState* /*state*/, Gfx* gfx, Catalog* /*cat*/, GfxTilingPattern* pattern,
                           const double* matrix, int /*x0*/, int /*y0*/, int /*x1*/, int /*y1*/,
                           double /*xStep*/, double /*yStep*/) override
    {
        // The cell is interpreted once; true tells Poppler the whole fill is done.
        if (patternDepth < kMaximumPatternDepth && !stopped()) {
            ++patternDepth;
            gfx->drawForm(pattern->getContentStream(), pattern->getResDict(), matrix, pattern->getBBox());
            --patternDepth;
        }
        return true;
    }

    void drawImageMask(GfxState* /*state*/, Object* /*ref*/, Stream* str, int width, int height, bool invert,
                       bool /*interpolate*/, bool /*inlineImg*/) override
    {
        if (stopped() || !str || !accepts(width, height)) {
            return;
        }
        ImageStream stream(str, width, 1, 1);
        if (!resetImageStream(stream)) {
            return;
        }
        QImage image(width, height, QImage::Format_Grayscale8);
        for (int y = 0; y < height && !image.isNull(); ++y) {
            const unsigned char* line = cancelFlag->load() ? nullptr : stream.getLine();
            if (!line) {
                image = QImage();
                break;
            }
            uchar* row = image.scanLine(y);
            for (int x = 0; x < width; ++x) {
                row[x] = (line[x] != 0) != invert ? 255 : 0;
            }
        }
        stream.close();
        saveImage(image);
    }

    void drawImage(GfxState* /*state*/, Object* /*ref*/, Stream* str, int width, int height,
                   GfxImageColorMap* colorMap, bool /*interpolate*/, const int* /*maskColors*/,
                   bool /*inlineImg*/) override
    {
        if (stopped() || !str || !colorMap || !accepts(width, height)) {
            return;
        }
        const int components = colorMap->getNumPixelComps();
        ImageStream stream(str, width, components, colorMap->getBits());
        if (!resetImageStream(stream)) {
            return;
        }
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height && !image.isNull(); ++y) {
            unsigned char* line = cancelFlag->load() ? nullptr : stream.getLine();
            if (!line) {
                image = QImage();
                break;
            }
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                GfxRGB rgb;
                colorMap->getRGB(line + x * components, &rgb);
                row[x] = qRgb(colourByte(rgb.r), colourByte(rgb.g), colourByte(rgb.b));
            }
        }
        stream.close();
        saveImage(image);
    }

private:
    // Whether an image of this declared size is to be decoded and saved. One too large to hold is
    // skipped with a log line (its rows would be written into a null image; a few bytes of data
    // may declare billions of pixels). Once fileLimit files are written, the next image stops the
    // run, so that the end can tell whether anything was left out.
    bool accepts(int width, int height)
    {
        if (width <= 0 || height <= 0) {
            return false;
        }
        if (qint64(width) * height > PdfImageExporter::kMaximumImagePixels) {
            if (++imagesTooLarge <= kMaximumSkipLines) {
                LogLine(logWarning) << "Image extraction skipped an image too large to hold, " << width
                                    << " x " << height << " pixels, on page " << currentPage << ":"
                                    << sourcePath;
            }
            return false;
        }
        if (imagesSaved >= fileLimit) {
            imagesLeftOut = true;
            return false;
        }
        return true;
    }

    void saveImage(const QImage& image)
    {
        if (image.isNull() || stopped() || imagesSaved >= fileLimit) {
            return;
        }
        // One substitution pass: a "%2" inside the document's name stays as it is.
        const QString path = QDir(outputFolder)
                                 .filePath(QStringLiteral("%1_page%2_image%3.png")
                                               .arg(QFileInfo(sourcePath).completeBaseName(),
                                                    fourDigits(currentPage), fourDigits(imagesSaved + 1)));
        QFile::remove(path);
        if (!writePng(image, path)) {
            errorMessage = QCoreApplication::translate("QObject", "Unable to save extracted image.");
            cancelFlag->exchange(1);
            return;
        }
        ++imagesSaved;
        if (imageSavedCallback) {
            imageSavedCallback(path);
        }
    }

    // The file counts as written only when its last byte reached the disk's cache: a full disk
    // shows up in the final flush, which a plain QImage::save does not check.
    static bool writePng(const QImage& image, const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return false;
        }
        QImageWriter writer(&file, QByteArrayLiteral("png"));
        const bool written = writer.write(image) && file.flush();
        file.close();
        if (!written || file.error() != QFileDevice::NoError) {
            file.remove();
            return false;
        }
        return true;
    }

    int patternDepth = 0;
};

} // namespace

PdfImageExporter::PdfImageExporter(const QString& sourcePath, const QString& outputFolder, int maxImages,
                                   QObject* parent)
    : IDocumentImageExporter(parent), m_sourcePath(sourcePath), m_outputFolder(outputFolder),
      m_maxImages(maxImages)
{
}

PdfImageExporter::~PdfImageExporter()
{
    m_cancelFlag.exchange(1);
    if (m_thread && m_thread->isRunning()) {
        m_thread->quit();
        m_thread->wait();
    }
}

void PdfImageExporter::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    auto* thread = new QThread(this);
    m_thread = thread;
    connect(thread, &QThread::started, this, &PdfImageExporter::run, Qt::DirectConnection);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::InheritPriority);
}

void PdfImageExporter::setMaximumFiles(int files)
{
    Q_ASSERT(!m_started);
    m_maximumFiles = qMax(0, files);
}

void PdfImageExporter::cancel()
{
    m_cancelFlag.exchange(1);
}

void PdfImageExporter::run()
{
    runJob();
    // The job ran inside the thread's started signal; this ends the thread's event loop at once.
    QThread::currentThread()->quit();
}

void PdfImageExporter::runJob()
{
    const QFileInfo source(m_sourcePath);
    if (!source.exists() || !source.isReadable()) {
        Q_EMIT failed(tr("File not found or not readable."));
        return;
    }
    if (!QDir().mkpath(m_outputFolder)) {
        Q_EMIT failed(tr("Unable to create output folder."));
        return;
    }

    // Poppler's global parameters are one object shared with every document of the Qt frontend,
    // created when the first holder appears and deleted when the last one goes. Holding them for
    // the whole run keeps them alive when every tab closes meanwhile.
    const GlobalParamsIniter globalParameters(popplerError);
    const std::unique_ptr<PDFDoc> document = openDocument(m_sourcePath);
    if (!document->isOk()) {
        Q_EMIT failed(tr("Unsupported file format or corrupted document."));
        return;
    }
    const int pageCount = document->getNumPages();
    if (pageCount <= 0) {
        Q_EMIT finished();
        return;
    }

    PdfImageOutputDev device;
    device.progressCallback = [this](int current, int total, const QString& detail) {
        Q_EMIT progress(current, total, detail);
    };
    device.imageSavedCallback = [this](const QString& path) { Q_EMIT imageExported(path); };
    device.sourcePath = m_sourcePath;
    device.outputFolder = m_outputFolder;
    device.maxImages = m_maxImages;
    device.fileLimit = m_maximumFiles;
    device.cancelFlag = &m_cancelFlag;
    device.pageCount = pageCount;

    Q_EMIT progress(0, pageCount, QString());
    for (int page = 1; page <= pageCount && !device.stopped(); ++page) {
        document->displayPage(&device, page, 72.0, 72.0, 0, true, false, false,
                              &PdfImageOutputDev::shouldAbort, &device, nullptr, nullptr, false);
        Q_EMIT progress(page, pageCount, QStringLiteral("Page %1 / %2").arg(page).arg(pageCount));
    }

    if (device.imagesTooLarge > kMaximumSkipLines) {
        LogLine(logWarning) << "Image extraction skipped " << device.imagesTooLarge
                            << " images too large to hold in all:" << m_sourcePath;
    }
    if (m_cancelFlag.load() != 0) {
        Q_EMIT failed(device.errorMessage);
        return;
    }
    if (device.imagesLeftOut) {
        LogLine(logWarning) << "Image extraction stopped at " << device.imagesSaved
                            << " files:" << m_sourcePath;
        Q_EMIT fileLimitReached(device.imagesSaved);
    }
    Q_EMIT finished();
}
