/*
 * Compares the reader's image export with pdfimages on one PDF. PdfImageExporter writes into a
 * pagemoor folder while a local event loop waits for its finished or failed signal. Then pdfimages
 * -png writes into a pdfimages folder, and pdfimages -list gives the images expected. Both folders
 * are scanned for the sizes and byte counts of their PNG files. The report says whether the sorted
 * sizes written here equal the sorted sizes pdfimages lists.
 */
#include "bench/ImagesBench.h"

#include "bench/BenchSupport.h"
#include "reader/workspace/PdfImageExporter.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>

namespace bench {

namespace {

struct Folder
{
    QStringList sizes; // "WxH" of every PNG file, sorted
    qint64 bytes = 0;
};

Folder scan(const QString& path)
{
    Folder folder;
    QDirIterator it(path, {QStringLiteral("*.png")}, QDir::Files);
    while (it.hasNext()) {
        const QString file = it.next();
        folder.bytes += QFileInfo(file).size();
        // QImageReader reads only the header for the size. A file it cannot read yields an invalid
        // size, recorded as "-1x-1".
        const QSize size = QImageReader(file).size();
        folder.sizes.append(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
    }
    // Sorting makes the comparison with the listed sizes independent of the order in which files
    // are found.
    folder.sizes.sort();
    return folder;
}

// A fresh, empty folder of ours below the folder the caller named.
bool freshFolder(const QString& path)
{
    QDir dir(path);
    // An existing folder is deleted with everything in it and made again, which with --out also
    // clears earlier runs. mkpath also creates missing parents.
    return (!dir.exists() || dir.removeRecursively()) && QDir().mkpath(path);
}

struct Reference
{
    // ms of -1 and available of false mark a reference that did not run, and they reach the JSON
    // as -1.
    double ms = -1.0;
    qint64 peakMemoryBytes = -1;
    QStringList listed; // "WxH" of the images and stencil masks pdfimages -list reports, sorted
    bool available = false;
};

Reference runPdfimages(const QString& filePath, const QString& outputFolder)
{
    Reference reference;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pdfimages"));
    if (program.isEmpty()) {
        return reference;
    }
    QProcess extract;
    extract.setStandardOutputFile(QProcess::nullDevice());
    extract.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    extract.start(program,
                  {QStringLiteral("-png"), filePath, QDir(outputFolder).filePath(QStringLiteral("img"))});
    // waitForFinished(-1) waits with no time-out.
    if (!extract.waitForFinished(-1) || extract.exitStatus() != QProcess::NormalExit ||
        extract.exitCode() != 0) {
        return reference;
    }
    reference.ms = elapsedMs(timer);
    rusage usage{};
    // For RUSAGE_CHILDREN, ru_maxrss is the peak of the largest waited-for child. It is read here,
    // before the -list process starts.
    if (getrusage(RUSAGE_CHILDREN, &usage) == 0) {
        reference.peakMemoryBytes = qint64(usage.ru_maxrss) * 1024;
    }

    QProcess list;
    list.start(program, {QStringLiteral("-list"), filePath});
    if (!list.waitForFinished(-1) || list.exitCode() != 0) {
        return reference;
    }
    // page num type width height ...; the files hold the images and stencil masks, never the
    // masks of other images.
    const QList<QByteArray> lines = list.readAllStandardOutput().split('\n');
    // mid(2) skips the header line and the separator line below it. A trailing empty line becomes
    // one column and is dropped by the size check.
    for (const QByteArray& line : lines.mid(2)) {
        const QList<QByteArray> columns = line.simplified().split(' ');
        // Columns 3 and 4 are width and height, so "1 0 image 640 480 ..." gives "640x480".
        if (columns.size() > 4 && (columns.at(2) == "image" || columns.at(2) == "stencil")) {
            reference.listed.append(QStringLiteral("%1x%2").arg(QString::fromLatin1(columns.at(3)),
                                                                QString::fromLatin1(columns.at(4))));
        }
    }
    reference.listed.sort();
    // Set only once both runs succeed. If -list fails, the extraction time is kept but the counts
    // are reported as -1.
    reference.available = true;
    return reference;
}

} // namespace

int runImages(const QStringList& arguments)
{
    const QString filePath = positionalArgument(arguments, {QStringLiteral("--out")});
    if (filePath.isEmpty()) {
        return fail(QStringLiteral("usage: images FILE [--out DIR]"));
    }
    // Used when --out is not given. The folder is removed when temporary is destroyed at return.
    QTemporaryDir temporary;
    const QString out = optionValue(arguments, QStringLiteral("--out"), temporary.path());
    const QString ours = QDir(out).filePath(QStringLiteral("pagemoor"));
    const QString theirs = QDir(out).filePath(QStringLiteral("pdfimages"));
    if (!freshFolder(ours) || !freshFolder(theirs)) {
        return fail(QStringLiteral("cannot make folders in %1").arg(out));
    }

    PdfImageExporter exporter(filePath, ours, -1, nullptr);
    QEventLoop loop;
    QString failure;
    bool failed = false;
    // finished and failed both quit the loop. failed also records the message.
    QObject::connect(&exporter, &IDocumentImageExporter::finished, &loop, &QEventLoop::quit);
    QObject::connect(&exporter, &IDocumentImageExporter::failed, &loop, [&](const QString& message) {
        failed = true;
        failure = message;
        loop.quit();
    });
    QElapsedTimer timer;
    // Started before start(), so the whole export up to the final signal is measured.
    timer.start();
    exporter.start();
    loop.exec();
    const double ms = elapsedMs(timer);
    // Read before pdfimages runs. The child's memory appears only in the reference's own peak.
    const qint64 peak = peakMemoryBytes();
    if (failed) {
        return fail(QStringLiteral("extraction failed: %1").arg(failure));
    }
    const Folder written = scan(ours);

    const Reference reference = runPdfimages(filePath, theirs);
    const Folder referenceWritten = scan(theirs);

    // imagesPerSecond is 50 for 40 images in 800 ms. matchesList is true only when the listed
    // sizes and the written sizes agree one for one after sorting.
    printJson(QJsonObject{
        {QStringLiteral("command"), QStringLiteral("images")},
        {QStringLiteral("file"), QFileInfo(filePath).absoluteFilePath()},
        {QStringLiteral("images"), int(written.sizes.size())},
        {QStringLiteral("ms"), ms},
        {QStringLiteral("imagesPerSecond"), ms > 0.0 ? written.sizes.size() * 1000.0 / ms : 0.0},
        {QStringLiteral("bytesWritten"), written.bytes},
        {QStringLiteral("peakMemoryBytes"), peak},
        {QStringLiteral("pdfimagesImages"), reference.available ? int(referenceWritten.sizes.size()) : -1},
        {QStringLiteral("pdfimagesMs"), reference.ms},
        {QStringLiteral("pdfimagesImagesPerSecond"),
         reference.ms > 0.0 ? referenceWritten.sizes.size() * 1000.0 / reference.ms : -1.0},
        {QStringLiteral("pdfimagesBytesWritten"), reference.available ? referenceWritten.bytes : -1},
        {QStringLiteral("pdfimagesPeakMemoryBytes"), reference.peakMemoryBytes},
        {QStringLiteral("listedImages"), reference.available ? int(reference.listed.size()) : -1},
        {QStringLiteral("matchesList"), reference.available && reference.listed == written.sizes},
    });
    return 0;
}

} // namespace bench
