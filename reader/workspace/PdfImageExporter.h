#pragma once

#include "reader/workspace/IDocumentImageExporter.h"

#include <QPointer>
#include <QString>

#include <atomic>

class QThread;

// Saves every raster image that the pages of a PDF file draw as a PNG file
// "<name>_page<NNNN>_image<NNNN>.png" in outputFolder (made when missing), numbering the images
// through the whole document. The job reads the file with a Poppler document of its own, so it
// never touches a document shown in a tab. Images are written as stored (the page's placement is
// not applied); masks are not written on their own; an image drawn several times is written each
// time, but a tiling pattern's cell only once per fill. An image too large to hold is skipped and
// logged with its page. A job that stops at its bound on files says so with fileLimitReached.
class PdfImageExporter : public IDocumentImageExporter
{
    Q_OBJECT

public:
    // At most this many files per job, whatever maxImages says.
    static constexpr int kMaximumFiles = 100000;
    // Images of more pixels than this are skipped.
    static constexpr qint64 kMaximumImagePixels = qint64(1) << 27;

    // maxImages < 0: no limit of the caller's own.
    PdfImageExporter(const QString& sourcePath, const QString& outputFolder, int maxImages, QObject* parent);
    // Cancels a running job and waits until its thread has stopped.
    ~PdfImageExporter() override;

    // Sets this job's bound on files in place of kMaximumFiles (tests make it small); before
    // start().
    void setMaximumFiles(int files);

    void start() override;
    void cancel() override;

private:
    void run();
    void runJob();

    QString m_sourcePath;
    QString m_outputFolder;
    int m_maxImages;
    int m_maximumFiles = kMaximumFiles;
    QPointer<QThread> m_thread;
    std::atomic<int> m_cancelFlag{0};
    bool m_started = false;
};
