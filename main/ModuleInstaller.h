#pragma once

#include "main/LauncherModule.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

// Downloads one module's setup package into the download cache, checks it, runs it silently into
// the module's install folder and confirms that the module's program is there. One job at a time
// per installer, and one per module in the whole program: an install of a module that another
// installer is already fetching joins that job and reports its outcome as its own. GUI thread.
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
    void begin();
    void join(ModuleInstaller* leader);
    void leave();
    void startDownload();
    void writeReceived();
    void onDownloadFinished();
    void installPackage();
    bool verifyPackage();
    void runInstaller();
    void onInstallerFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void succeed();
    void fail(const QString& message);
    void setState(const QString& state);
    void release();

    LauncherModule module;
    bool busy = false;
    QNetworkAccessManager* network = nullptr;
    QPointer<QNetworkReply> reply;
    QPointer<QFile> file;
    QPointer<QProcess> process;

    int stallTimeoutMs;
    // What the dialogs of joining installers show at once.
    QString state;
    qlonglong received = 0;
    qlonglong total = -1;
    // The job this installer joined, with the connections that relay it.
    QPointer<ModuleInstaller> leader;
    QList<QMetaObject::Connection> relays;
};
