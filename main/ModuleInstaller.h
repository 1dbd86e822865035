#pragma once

#include "main/LauncherModule.h"

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

// Downloads one module's setup package into the download cache, checks it, runs it silently into
// the module's install folder and confirms that the module's program is there. One job at a time
// per installer; the launcher runs one installation at a time. GUI thread.
// Destroying the installer ends its transfer and kills a running setup program; a partial package
// then stays in the cache until the next download of the module overwrites it.
class ModuleInstaller : public QObject
{
    Q_OBJECT

public:
    explicit ModuleInstaller(QObject* parent = nullptr);
    ~ModuleInstaller() override;

    // Starts a job, or refuses it through failed(). Returns at once.
    void install(const LauncherModule& module);

    // A download that receives nothing for this long fails. For tests.
    void setStallTimeout(int milliseconds);

Q_SIGNALS:
    void stateChanged(QString state);
    void progressChanged(qlonglong received, qlonglong total);
    void finished(LauncherModule module);
    void failed(QString message);

private:
    void startDownload();
    void writeReceived();
    void onDownloadFinished();
    void installPackage();
    bool verifyPackage();
    void runInstaller();
    void onInstallerFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void succeed();
    void fail(const QString& message);

    LauncherModule module;
    bool busy = false;
    QNetworkAccessManager* network = nullptr;
    QPointer<QNetworkReply> reply;
    QPointer<QFile> file;
    QPointer<QProcess> process;

    int stallTimeoutMs;
};
