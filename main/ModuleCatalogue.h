#pragma once

#include "main/LauncherModule.h"

#include <QList>
#include <QString>

class QUrl;

// The launcher's fixed catalogue of format modules and the paths derived from it. Free functions
// without state of their own (apart from the two test seams), for the GUI thread. Every path is
// passed through QDir::cleanPath. isMac is false at every call in the program; appDir is the
// folder of the running program unless a test moved it.

// The catalogue in use: moduleCatalogue(false), five entries.
QList<LauncherModule> modules();
// Built anew on every call. includeAll adds the three entries that get no card.
QList<LauncherModule> moduleCatalogue(bool includeAll);
// The first entry, in catalogue order, one of whose extensions equals the file's last suffix
// ignoring case. False for a name without suffix or an unknown one; module is then untouched.
bool moduleForFile(const QString& filePath, LauncherModule* module);

QString moduleDownloadUrl(const LauncherModule& module);
QString modulePackageType(const LauncherModule& module);
QString moduleProgramName(const LauncherModule& module, bool isMac);
QString moduleInstallFolderName(const LauncherModule& module, bool isMac);

// Where packages are downloaded to: the user's cache location, else the product's per-user
// temporary folder, followed by "/module-downloads".
QString moduleDownloadCacheDir();
// The same for a given cache location (empty when the platform has none).
QString moduleDownloadCacheDir(const QString& cacheLocation);
QString moduleDownloadFilePath(const LauncherModule& module);
QString modulesRootDir(bool isMac, const QString& appDir);
QString moduleInstallDir(const LauncherModule& module, bool isMac, const QString& appDir);
QString moduleInstallDir(const LauncherModule& module);
QString moduleExecutablePath(const LauncherModule& module, bool isMac, const QString& appDir);

// Installed means only that the program file exists.
bool isModuleInstalled(const LauncherModule& module);
bool moduleExecutableExists(const LauncherModule& module, bool isMac, const QString& appDir);
// The downloadable entries of modules() whose program file exists, in catalogue order.
QList<LauncherModule> installedModules();

void removeModuleDownloadFile(const LauncherModule& module);
// True when the download cache is gone afterwards; else sets error (when non-null).
bool removeModuleDownloadCache(QString* error);

// The folder that holds "Modules": the program's own folder unless a test moved it.
QString moduleApplicationDir();
// Whether a package may be fetched from url: https only, apart from a loopback server that a test
// named with setModuleDownloadServerForTesting.
bool isAllowedPackageAddress(const QUrl& url);

// Test seams. The modules root moves under dir (an empty dir restores the program's folder). The
// catalogue's package addresses move to a loopback server, which may then speak plain http (an
// empty address restores the built-in server); any other server is refused (false) and changes
// nothing.
void setModuleApplicationDirForTesting(const QString& dir);
bool setModuleDownloadServerForTesting(const QUrl& loopbackServer);
