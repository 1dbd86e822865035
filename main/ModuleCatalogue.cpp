/*
 * Builds the launcher's fixed list of format modules and derives every download, cache and install
 * path from an entry. Each catalogue entry except the built-in PDF viewer is made by downloadable,
 * which prefixes its package names with the download server. That server is the compile-time one
 * unless a test has set a loopback server in the shared seams. isModuleInstalled and
 * installedModules only check whether the program file at the derived path exists.
 * isAllowedPackageAddress uses the same seams to decide whether plain http is allowed.
 */
#include "main/ModuleCatalogue.h"

#include "services/ProductConstants.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QStandardPaths>
#include <QUrl>

#ifndef PAGEMOOR_MODULE_DOWNLOAD_SERVER
#error "PAGEMOOR_MODULE_DOWNLOAD_SERVER names the server of the module packages (set by CMake)"
#endif

namespace {

// Test overrides shared by the whole file: an empty applicationDir and an invalid loopbackServer
// mean no override is in force.
struct Seams
{
    QString applicationDir;
    QUrl loopbackServer;
};

// A function-local static, created on first use and shared by every caller for the rest of the
// program.
Seams& seams()
{
    static Seams state;
    return state;
}

// Matches the name localhost in any case, or an IP literal in the loopback range. Any other host
// name makes QHostAddress null, so isLoopback is false.
bool isLoopbackHost(const QString& host)
{
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           QHostAddress(host).isLoopback();
}

QString downloadServer()
{
    // The trailing slash is stripped because downloadable appends "/<name>.zip", which would
    // otherwise contain a double slash.
    if (seams().loopbackServer.isValid()) {
        return seams().loopbackServer.toString(QUrl::StripTrailingSlash);
    }
    return QStringLiteral(PAGEMOOR_MODULE_DOWNLOAD_SERVER);
}

// One downloadable entry; the package addresses are paths on the download server.
LauncherModule downloadable(const char* id, const char* name, const char* description,
                            const QStringList& extensions, const char* baseName, bool windowsPackage,
                            const char* bundleName, const char* folderName, const char* executableName)
{
    // Read for every entry, and the catalogue is rebuilt on each call, so a server set by a test
    // applies to the next catalogue.
    const QString server = downloadServer();
    LauncherModule module;
    module.id = QLatin1String(id);
    module.name = QLatin1String(name);
    module.description = QLatin1String(description);
    module.extensions = extensions;
    // The Mac and Windows packages share baseName and differ only in suffix. windowsPackageSha256
    // is left empty for every entry built here.
    module.macDownloadUrl = server + QStringLiteral("/%1.zip").arg(QLatin1String(baseName));
    // Without a Windows package the Windows address stays empty, and such an entry cannot be
    // installed.
    if (windowsPackage) {
        module.windowsDownloadUrl = server + QStringLiteral("/%1.exe").arg(QLatin1String(baseName));
    }
    module.macPackageType = QStringLiteral("zip_app");
    module.windowsPackageType = QStringLiteral("inno");
    module.macAppBundleName = QLatin1String(bundleName);
    module.installFolderName = QLatin1String(folderName);
    module.windowsExecutableName = QLatin1String(executableName);
    return module;
}

} // namespace

QList<LauncherModule> modules()
{
    return moduleCatalogue(false);
}

QList<LauncherModule> moduleCatalogue(bool includeAll)
{
    QList<LauncherModule> catalogue;

    // The built-in entry has no addresses, folder or program name; it is shown in the launcher's
    // own viewer page.
    LauncherModule pdf;
    pdf.id = QStringLiteral("pdf");
    pdf.name = QStringLiteral("PDF Vellix");
    pdf.description = QStringLiteral("Experience flawless reading and accurate rendering of PDF documents.");
    pdf.extensions = {QStringLiteral("pdf")};
    pdf.builtIn = true;
    catalogue.append(pdf);

    // Catalogue order is card order on the home page and the search order of moduleForFile.
    catalogue.append(downloadable("pst", "PST Vellix",
                                  "Explore PST files to read emails, convert formats, and save attachments.",
                                  {QStringLiteral("pst")}, "orvane-pstvellix", true, "Orvane PST Vellix.app",
                                  "PSTVellix", "Orvane PST Vellix.exe"));
    catalogue.append(downloadable(
        "winmail", "Winmail Vellix", "Extract emails and attachments seamlessly from Winmail.dat files.",
        {QStringLiteral("dat"), QStringLiteral("tnef")}, "orvane-winmailvellix", true,
        "Orvane Winmail Vellix.app", "WinmailVellix", "Orvane Winmail Vellix.exe"));
    catalogue.append(downloadable("djvu", "DjVu Vellix",
                                  "Browse DjVu files smoothly, or convert them to PDF effortlessly.",
                                  {QStringLiteral("djvu"), QStringLiteral("djv")}, "orvane-djvuvellix", true,
                                  "Orvane DjVu Vellix.app", "DjVuVellix", "Orvane DjVu Vellix.exe"));
    // These three entries are built without a Windows package, so they have no Windows address.
    if (includeAll) {
        catalogue.append(downloadable("xps", "XPS Vellix",
                                      "View XPS files with original layout, or convert them to PDF easily.",
                                      {QStringLiteral("xps"), QStringLiteral("oxps")}, "orvane-xpsvellix",
                                      false, "Orvane XPS Vellix.app", "XPSVellix", "XPSVellix.exe"));
        catalogue.append(downloadable(
            "visio", "Visio Vellix",
            "Inspect complex Visio diagrams and flowcharts with crystal-clear detail.",
            {QStringLiteral("vsd"), QStringLiteral("vsdx"), QStringLiteral("vdx")}, "orvane-visiovellix",
            false, "Orvane Visio Vellix.app", "VisioVellix", "VisioVellix.exe"));
        catalogue.append(downloadable(
            "wpd", "WPD Vellix", "Preserve original formatting and layout of WordPerfect (WPD) documents.",
            {QStringLiteral("wpd"), QStringLiteral("wp"), QStringLiteral("wp5"), QStringLiteral("wp6"),
             QStringLiteral("w51"), QStringLiteral("w52"), QStringLiteral("w60"), QStringLiteral("w61"),
             QStringLiteral("wpt"), QStringLiteral("frm")},
            "orvane-wpdvellix", false, "Orvane WPD Vellix.app", "WPDVellix", "WPDVellix.exe"));
    }
    // Always last, so with includeAll false it is the fifth entry, index 4.
    catalogue.append(downloadable(
        "dxf", "DXF Vellix", "Visualize DXF and DWG files precisely to measure, markup, and export to PDF.",
        {QStringLiteral("dxf")}, "orvane-dxfvellix", true, "Orvane DXF Vellix.app", "DXFVellix",
        "Orvane DXF Vellix.exe"));
    return catalogue;
}

bool moduleForFile(const QString& filePath, LauncherModule* module)
{
    // QFileInfo::suffix is the text after the last dot: "a.tar.DJVU" gives "djvu", and a name with
    // no dot gives an empty suffix and false.
    const QString suffix = QFileInfo(filePath).suffix().toLower();
    if (suffix.isEmpty()) {
        return false;
    }
    // Only modules(), not the full catalogue, so xps, visio and wpd files find no module.
    const QList<LauncherModule> catalogue = modules();
    for (const LauncherModule& entry : catalogue) {
        for (const QString& extension : entry.extensions) {
            if (extension.compare(suffix, Qt::CaseInsensitive) == 0) {
                // A null module is allowed: the call then only tests whether a module exists.
                if (module) {
                    *module = entry;
                }
                return true;
            }
        }
    }
    return false;
}

QString moduleDownloadUrl(const LauncherModule& module)
{
    return module.windowsDownloadUrl;
}

QString modulePackageType(const LauncherModule& module)
{
    return module.windowsPackageType;
}

QString moduleProgramName(const LauncherModule& module, bool isMac)
{
    return isMac ? module.macAppBundleName : module.windowsExecutableName;
}

QString moduleInstallFolderName(const LauncherModule& module, bool isMac)
{
    // On the Mac the folder is the module id; elsewhere it is the entry's installFolderName.
    return isMac ? module.id : module.installFolderName;
}

QString moduleDownloadCacheDir()
{
    // writableLocation returns an empty string when the platform has no cache location, which
    // selects the fallback.
    return moduleDownloadCacheDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
}

QString moduleDownloadCacheDir(const QString& cacheLocation)
{
    // The fallback is the user's own temporary folder: a fixed name in the shared temporary
    // folder could be taken over by another user before we write packages we then run.
    const QString base =
        cacheLocation.isEmpty() ? QDir::homePath() + ProductConstants::TEMP_DIR : cacheLocation;
    return QDir::cleanPath(base + QStringLiteral("/module-downloads"));
}

QString moduleDownloadFilePath(const LauncherModule& module)
{
    // Every entry here has windowsPackageType "inno", so the file is <cache>/<id>.exe, for example
    // djvu.exe.
    const QString suffix = module.windowsPackageType == QLatin1String("zip_app") ? QStringLiteral(".zip")
                                                                                 : QStringLiteral(".exe");
    return QDir::cleanPath(moduleDownloadCacheDir() + QLatin1Char('/') + module.id + suffix);
}

QString modulesRootDir(bool isMac, const QString& appDir)
{
    if (isMac) {
        // On the Mac, modules live in the user's Application Support, under the vendor and product
        // names.
        return QDir::cleanPath(QDir::homePath() + QStringLiteral("/Library/Application Support/") +
                               ProductConstants::VENDOR_NAME + QLatin1Char('/') +
                               ProductConstants::PRODUCT_NAME + QStringLiteral("/Modules"));
    }
    // Elsewhere, modules live in a Modules folder beside the program, or beside a test's folder.
    return QDir::cleanPath(appDir + QStringLiteral("/Modules"));
}

QString moduleInstallDir(const LauncherModule& module, bool isMac, const QString& appDir)
{
    return QDir::cleanPath(modulesRootDir(isMac, appDir) + QLatin1Char('/') +
                           moduleInstallFolderName(module, isMac));
}

QString moduleInstallDir(const LauncherModule& module)
{
    return moduleInstallDir(module, false, moduleApplicationDir());
}

QString moduleExecutablePath(const LauncherModule& module, bool isMac, const QString& appDir)
{
    // Gives <root>/<install folder>/<program name>; for an entry with empty names, cleanPath
    // reduces this to the root itself.
    return QDir::cleanPath(moduleInstallDir(module, isMac, appDir) + QLatin1Char('/') +
                           moduleProgramName(module, isMac));
}

bool isModuleInstalled(const LauncherModule& module)
{
    // Always the Windows layout; isMac is false here.
    return moduleExecutableExists(module, false, moduleApplicationDir());
}

bool moduleExecutableExists(const LauncherModule& module, bool isMac, const QString& appDir)
{
    return QFileInfo::exists(moduleExecutablePath(module, isMac, appDir));
}

QList<LauncherModule> installedModules()
{
    QList<LauncherModule> installed;
    const QList<LauncherModule> catalogue = modules();
    for (const LauncherModule& module : catalogue) {
        // The built-in entry has no folder or program name, so its path is the Modules root
        // itself. That would count as installed whenever the root exists, which is why it is
        // skipped.
        if (!module.builtIn && moduleExecutableExists(module, false, moduleApplicationDir())) {
            installed.append(module);
        }
    }
    return installed;
}

void removeModuleDownloadFile(const LauncherModule& module)
{
    // A missing file only makes QFile::remove return false, and that result is not used.
    QFile::remove(moduleDownloadFilePath(module));
}

bool removeModuleDownloadCache(QString* error)
{
    QDir cache(moduleDownloadCacheDir());
    // A cache folder that never existed counts as removed.
    if (!cache.exists() || cache.removeRecursively()) {
        return true;
    }
    if (error) {
        *error = QCoreApplication::translate("QObject", "Unable to remove download cache.");
    }
    return false;
}

QString moduleApplicationDir()
{
    // An empty seam falls back to the running program's folder.
    return seams().applicationDir.isEmpty() ? QCoreApplication::applicationDirPath() : seams().applicationDir;
}

bool isAllowedPackageAddress(const QUrl& url)
{
    // Relative addresses and addresses without a host, such as local file URLs, are refused.
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    // https is allowed for any host.
    if (scheme == QLatin1String("https")) {
        return true;
    }
    // Plain http needs both a test server in force and a loopback host; the host and port need not
    // equal the test server's.
    return scheme == QLatin1String("http") && seams().loopbackServer.isValid() && isLoopbackHost(url.host());
}

void setModuleApplicationDirForTesting(const QString& dir)
{
    // Not checked: any text, even a relative path, becomes the application folder until it is set
    // back to empty.
    seams().applicationDir = dir;
}

bool setModuleDownloadServerForTesting(const QUrl& loopbackServer)
{
    // An empty address clears the override and always succeeds.
    if (loopbackServer.isEmpty()) {
        seams().loopbackServer = QUrl();
        return true;
    }
    // A non-loopback or invalid address leaves any earlier override in place.
    if (!loopbackServer.isValid() || !isLoopbackHost(loopbackServer.host())) {
        return false;
    }
    seams().loopbackServer = loopbackServer;
    return true;
}
