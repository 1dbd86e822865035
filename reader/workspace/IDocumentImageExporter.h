#pragma once

#include <QObject>
#include <QString>

// A job that saves the embedded images of a document as files, on a thread of its own. Its
// signals come from that thread and reach receivers of other threads queued, in emission order.
// Every job ends with exactly one of finished and failed, after its last imageExported.
class IDocumentImageExporter : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts the job; called once.
    virtual void start() = 0;
    // Asks the job to stop soon; safe from any thread. The job then ends with failed("").
    virtual void cancel() = 0;

Q_SIGNALS:
    void progress(int current, int total, const QString& detail);
    // One file was written.
    void imageExported(const QString& filePath);
    // Ended normally, also without any image or when the image limit was reached.
    void finished();
    // Ended with an error; an empty message means it was cancelled.
    void failed(const QString& errorMessage);
    // The job stopped at its own bound on the number of files (not a limit its caller set) with
    // images of the document left unsaved; finished follows.
    void fileLimitReached(int filesWritten);
};
