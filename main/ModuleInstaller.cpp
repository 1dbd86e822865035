/*
 * Runs one module installation as a chain of asynchronous steps. install() checks the request and
 * marks the job busy, and startDownload() streams the reply into a package file.
 * onDownloadFinished() then checks the transfer, the status, the write and the final address, and
 * installPackage() picks a path by package type. Only an "inno" package is verified and started as
 * a silent setup, whose exit leads to onInstallerFinished(). Every started job ends in succeed()
 * or fail(), which clear busy and emit finished() or failed(); fail() also drops the reply, file,
 * package and process.
 */
#include "main/ModuleInstaller.h"

#include "main/ModuleCatalogue.h"

#include "services/LogLine.h"

#include "platform/DownloadedProgram.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {

// Thirty seconds without received data before the transfer times out, unless setStallTimeout
// changes it.
constexpr int kDefaultStallTimeoutMs = 30000;

// Hashes the whole file through the device and compares lowercase hex. The expected value is
// trimmed and lowercased first, so surrounding spaces and uppercase do not matter. A file that
// cannot be opened or read counts as a mismatch.
bool fileHasSha256(const QString& path, const QString& expectedHex)
{
    QFile package(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return package.open(QIODevice::ReadOnly) && hash.addData(&package) &&
           hash.result().toHex() == expectedHex.trimmed().toLower().toLatin1();
}

} // namespace

ModuleInstaller::ModuleInstaller(QObject* parent)
    : QObject(parent), network(new QNetworkAccessManager(this)), stallTimeoutMs(kDefaultStallTimeoutMs)
{
}

// Only a running setup needs ending here. Disconnecting first keeps its finished or error signal
// from reaching an object being destroyed, and waitForFinished() then blocks up to Qt's default of
// 30 seconds.
ModuleInstaller::~ModuleInstaller()
{
    if (process && process->state() != QProcess::NotRunning) {
        process->disconnect(this);
        process->kill();
        process->waitForFinished();
    }
}

void ModuleInstaller::install(const LauncherModule& requested)
{
    // Refusals here emit failed() directly rather than through fail(), so a running job's reply,
    // file and process are left alone.
    if (busy) {
        Q_EMIT failed(tr("Another module is already installing."));
        return;
    }
    // Both checks come before module is stored, so a refused request leaves the previous module in
    // place.
    if (requested.windowsDownloadUrl.trimmed().isEmpty()) {
        Q_EMIT failed(tr("%1 download URL is not configured.").arg(requested.name));
        return;
    }
    if (requested.windowsPackageType.trimmed().isEmpty()) {
        Q_EMIT failed(tr("%1 package type is not configured.").arg(requested.name));
        return;
    }
    module = requested;
    busy = true;
    Q_EMIT stateChanged(tr("Downloading %1...").arg(module.name));
    startDownload();
}

void ModuleInstaller::setStallTimeout(int milliseconds)
{
    stallTimeoutMs = milliseconds;
}

void ModuleInstaller::startDownload()
{
    // Whatever arrives is run, so it comes over https from the configured server only.
    const QUrl address(module.windowsDownloadUrl.trimmed());
    if (!isAllowedPackageAddress(address)) {
        LogLine(logWarning) << "Module package address refused:" << module.windowsDownloadUrl;
        fail(tr("Download failed."));
        return;
    }

    const QString path = moduleDownloadFilePath(module);
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    // Owner-only permissions are set after mkpath. Neither result is checked; a problem shows up
    // when the file is opened below.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Parented to the installer, so it is freed with the installer even if no step reaches
    // deleteLater.
    auto* packageFile = new QFile(path, this);
    // Unbuffered, so that a full disk shows at the write that did not fit.
    if (!packageFile->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        packageFile->deleteLater();
        fail(tr("Unable to create download file."));
        return;
    }
    file = packageFile;

    QNetworkRequest request(address);
    // Qt aborts the reply after this many milliseconds without data, and the abort reaches
    // onDownloadFinished as a network error.
    request.setTransferTimeout(stallTimeoutMs);
    reply = network->get(request);
    // Byte counts are forwarded unchanged; total is -1 when the server sends no length.
    connect(reply, &QNetworkReply::downloadProgress, this, &ModuleInstaller::progressChanged);
    connect(reply, &QNetworkReply::readyRead, this, &ModuleInstaller::writeReceived);
    connect(reply, &QNetworkReply::finished, this, &ModuleInstaller::onDownloadFinished);
}

void ModuleInstaller::writeReceived()
{
    // Reached after fail() has dropped the reply or file, or after the reply was closed, so there
    // is nothing left to write.
    if (!file || !reply || !reply->isOpen()) {
        return;
    }
    const QByteArray data = reply->readAll();
    // A short write fails the job at once. fail() disconnects the reply, so its later finished()
    // never reaches onDownloadFinished.
    if (file->write(data) != data.size()) {
        fail(tr("Unable to write download file."));
    }
}

void ModuleInstaller::onDownloadFinished()
{
    if (!reply || !file) {
        fail(tr("Download failed."));
        return;
    }
    // Data not yet taken by readyRead is written before closing, so the file holds the whole body.
    const QByteArray rest = reply->isOpen() ? reply->readAll() : QByteArray();
    const bool restWritten = file->write(rest) == rest.size();
    file->close();
    // close() flushes, so a late write error shows in error() only after it.
    const bool written = restWritten && file->error() == QFileDevice::NoError;

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QUrl finalAddress = reply->url();
    // Everything needed is copied out first, because the reply is released here. It is cleared so
    // fail() does not release it again.
    reply->deleteLater();
    reply = nullptr;

    if (error != QNetworkReply::NoError) {
        fail(tr("Download failed."));
        return;
    }
    // A missing status, as from a non-HTTP reply, passes; any code outside 200..299, such as 404,
    // fails.
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        fail(tr("Download failed."));
        return;
    }
    if (!written) {
        fail(tr("Unable to write download file."));
        return;
    }
    // A redirect may have led elsewhere.
    if (!isAllowedPackageAddress(finalAddress)) {
        LogLine(logWarning) << "Module package address refused:" << finalAddress.toString();
        fail(tr("Download failed."));
        return;
    }
    installPackage();
}

void ModuleInstaller::installPackage()
{
    const QString type = module.windowsPackageType;
    // Only "inno" leads further. "zip_app" and any other type fail with their own message, and
    // fail() deletes the package.
    if (type == QLatin1String("zip_app")) {
        fail(tr("zip_app packages are only supported on macOS."));
    } else if (type == QLatin1String("inno")) {
        if (verifyPackage()) {
            runInstaller();
        } else {
            fail(tr("Install failed."));
        }
    } else {
        fail(tr("Unsupported package type: %1").arg(type));
    }
}

bool ModuleInstaller::verifyPackage()
{
    const QString path = moduleDownloadFilePath(module);
    // An empty checksum skips the hash check, which leaves the signature check as the only content
    // test.
    if (!module.windowsPackageSha256.isEmpty() && !fileHasSha256(path, module.windowsPackageSha256)) {
        LogLine(logWarning) << "Module package rejected:" << module.id << "checksum mismatch";
        return false;
    }
    if (!hasTrustedCodeSignature(path)) {
        LogLine(logWarning) << "Module package rejected:" << module.id << "no trusted signature";
        return false;
    }
    // Done last, so a package is made executable only after passing both checks.
    if (!makeDownloadedProgramExecutable(path)) {
        LogLine(logWarning) << "Module package rejected:" << module.id << "cannot be made executable";
        return false;
    }
    return true;
}

void ModuleInstaller::runInstaller()
{
    Q_EMIT stateChanged(tr("Installing %1...").arg(module.name));
    const QString folder = moduleInstallDir(module);
    QDir().mkpath(folder);

    // Kept in process so that fail() and the destructor can kill it; the QPointer clears itself if
    // the object is deleted elsewhere.
    auto* setup = new QProcess(this);
    process = setup;
    // A silent setup has nothing to say to us, and nothing it prints should pile up here.
    setup->setStandardInputFile(QProcess::nullDevice());
    setup->setStandardOutputFile(QProcess::nullDevice());
    setup->setStandardErrorFile(QProcess::nullDevice());
    connect(setup, &QProcess::finished, this, &ModuleInstaller::onInstallerFinished);
    // A setup that cannot start never finishes.
    connect(setup, &QProcess::errorOccurred, this, [this](QProcess::ProcessError processError) {
        // Other errors, such as a crash, still end in finished() and are handled in
        // onInstallerFinished.
        if (processError == QProcess::FailedToStart) {
            fail(tr("Install failed."));
        }
    });
    // The downloaded package is itself the setup program. The Inno Setup switches make it run
    // unattended into the install folder created above.
    setup->start(moduleDownloadFilePath(module),
                 {QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
                  QStringLiteral("/NORESTART"), QStringLiteral("/SP-"),
                  QStringLiteral("/DIR=%1").arg(folder)},
                 QIODevice::ReadWrite);
}

void ModuleInstaller::onInstallerFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    // Cleared first, so fail() below does not kill a process that has already ended.
    if (process) {
        process->deleteLater();
        process = nullptr;
    }
    // A crash or any non-zero exit code counts as a failed install.
    if (exitStatus != QProcess::NormalExit || exitCode != 0) {
        fail(tr("Install failed."));
        return;
    }
    // A zero exit is not enough: the module must also be found where isModuleInstalled looks.
    if (isModuleInstalled(module)) {
        succeed();
    } else {
        fail(tr("Installed application was not found."));
    }
}

void ModuleInstaller::succeed()
{
    // The file was already closed in onDownloadFinished and is only released here. busy is cleared
    // before emitting, so a handler may start a new job.
    removeModuleDownloadFile(module);
    if (file) {
        file->deleteLater();
        file = nullptr;
    }
    busy = false;
    Q_EMIT stateChanged(tr("Installed %1.").arg(module.name));
    Q_EMIT finished(module);
}

void ModuleInstaller::fail(const QString& message)
{
    // Signals of a reply or process on its way out must not reach this job again.
    if (reply) {
        reply->disconnect(this);
        reply->deleteLater();
        reply = nullptr;
    }
    if (file) {
        file->close();
        file->deleteLater();
        file = nullptr;
    }
    // The package is removed on every failure after a job started, including packages refused by
    // verifyPackage.
    removeModuleDownloadFile(module);
    if (process) {
        process->disconnect(this);
        process->kill();
        process->deleteLater();
        process = nullptr;
    }
    // Cleared before emitting, so a handler of failed() may call install() again.
    busy = false;
    Q_EMIT failed(message);
}
