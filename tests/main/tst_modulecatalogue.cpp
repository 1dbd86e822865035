/*
 * Tests the module catalogue functions against a temporary application folder. It covers the order
 * and fields of the visible and full catalogues, lookup of a module by file suffix, derived
 * install and program paths, the download cache folder and package file names, detection of
 * installed modules, cache removal, and which package addresses are accepted with and without a
 * test download server. initTestCase must point the catalogue at the temporary folder before any
 * path is derived. After each test, cleanup deletes that folder's Modules subfolder so installed
 * programs never carry over. packageAddresses changes the download server and puts it back to the
 * default at the end of every row.
 */
#include "main/ModuleCatalogue.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

// Test object; its functions run in declaration order and share the global folder and server
// settings that the catalogue keeps.
class tst_ModuleCatalogue : public QObject
{
    Q_OBJECT

private:
    // Stands in as the application folder for every test; it is deleted with the test object, so
    // nothing written under it outlives the run.
    QTemporaryDir appDir;

    // Creates any missing parent folders, then an empty file. A failing QVERIFY here only returns
    // from this helper: the test is marked failed, but the caller keeps running.
    void createFile(const QString& path)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        // Opening for writing creates the file with zero bytes; the QFile destructor closes it.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(appDir.isValid());
        // Every install and program path below is derived from this folder, so this call must come
        // before any of them; paths checks that the default arguments resolve to it.
        setModuleApplicationDirForTesting(appDir.path());
    }

    // Removes all module folders created by a test, so installedModules can expect an empty list
    // at its start.
    void cleanup() { QDir(appDir.filePath(QStringLiteral("Modules"))).removeRecursively(); }

    // modules() omits the hidden entries, so indexes differ between the two lists: dxf is index 4
    // in modules() but index 7 in moduleCatalogue(true), where xps, visio and wpd sit between djvu
    // and dxf.
    void catalogueOrder()
    {
        QStringList ids;
        for (const LauncherModule& module : modules()) {
            ids.append(module.id);
        }
        QCOMPARE(ids, QStringList({"pdf", "pst", "winmail", "djvu", "dxf"}));
        ids.clear();
        // With true, the list also holds the three hidden entries.
        for (const LauncherModule& module : moduleCatalogue(true)) {
            ids.append(module.id);
        }
        QCOMPARE(ids, QStringList({"pdf", "pst", "winmail", "djvu", "xps", "visio", "wpd", "dxf"}));
    }

    // One row per entry, in full-catalogue order; the index column indexes moduleCatalogue(true),
    // not modules().
    void entries_data()
    {
        QTest::addColumn<int>("index"); // in the whole catalogue
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QStringList>("extensions");
        QTest::addColumn<QString>("bundle");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("macPath");     // on the download server; empty: no address
        QTest::addColumn<QString>("windowsPath"); // likewise

        // The built-in entry has no package, so its bundle, folder, program and both addresses are
        // empty.
        QTest::newRow("pdf") << 0 << "pdf"
                             << "PDF Vellix"
                             << "Experience flawless reading and accurate rendering of PDF documents."
                             << QStringList{"pdf"} << ""
                             << ""
                             << ""
                             << ""
                             << "";
        QTest::newRow("pst") << 1 << "pst"
                             << "PST Vellix"
                             << "Explore PST files to read emails, convert formats, and save attachments."
                             << QStringList{"pst"} << "Orvane PST Vellix.app"
                             << "PSTVellix"
                             << "Orvane PST Vellix.exe"
                             << "/orvane-pstvellix.zip"
                             << "/orvane-pstvellix.exe";
        QTest::newRow("winmail") << 2 << "winmail"
                                 << "Winmail Vellix"
                                 << "Extract emails and attachments seamlessly from Winmail.dat files."
                                 << QStringList{"dat", "tnef"} << "Orvane Winmail Vellix.app"
                                 << "WinmailVellix"
                                 << "Orvane Winmail Vellix.exe"
                                 << "/orvane-winmailvellix.zip"
                                 << "/orvane-winmailvellix.exe";
        QTest::newRow("djvu") << 3 << "djvu"
                              << "DjVu Vellix"
                              << "Browse DjVu files smoothly, or convert them to PDF effortlessly."
                              << QStringList{"djvu", "djv"} << "Orvane DjVu Vellix.app"
                              << "DjVuVellix"
                              << "Orvane DjVu Vellix.exe"
                              << "/orvane-djvuvellix.zip"
                              << "/orvane-djvuvellix.exe";
        // The hidden entries have no Windows address (empty last column), and their program names
        // lack the prefix the visible ones carry.
        QTest::newRow("xps") << 4 << "xps"
                             << "XPS Vellix"
                             << "View XPS files with original layout, or convert them to PDF easily."
                             << QStringList{"xps", "oxps"} << "Orvane XPS Vellix.app"
                             << "XPSVellix"
                             << "XPSVellix.exe"
                             << "/orvane-xpsvellix.zip"
                             << "";
        QTest::newRow("visio") << 5 << "visio"
                               << "Visio Vellix"
                               << "Inspect complex Visio diagrams and flowcharts with crystal-clear detail."
                               << QStringList{"vsd", "vsdx", "vdx"} << "Orvane Visio Vellix.app"
                               << "VisioVellix"
                               << "VisioVellix.exe"
                               << "/orvane-visiovellix.zip"
                               << "";
        // Ten suffixes; moduleForFile still ignores them because the entry is hidden.
        QTest::newRow("wpd") << 6 << "wpd"
                             << "WPD Vellix"
                             << "Preserve original formatting and layout of WordPerfect (WPD) documents."
                             << QStringList{"wpd", "wp",  "wp5", "wp6", "w51",
                                            "w52", "w60", "w61", "wpt", "frm"}
                             << "Orvane WPD Vellix.app"
                             << "WPDVellix"
                             << "WPDVellix.exe"
                             << "/orvane-wpdvellix.zip"
                             << "";
        QTest::newRow("dxf") << 7 << "dxf"
                             << "DXF Vellix"
                             << "Visualize DXF and DWG files precisely to measure, markup, and export to PDF."
                             << QStringList{"dxf"} << "Orvane DXF Vellix.app"
                             << "DXFVellix"
                             << "Orvane DXF Vellix.exe"
                             << "/orvane-dxfvellix.zip"
                             << "/orvane-dxfvellix.exe";
    }

    void entries()
    {
        QFETCH(int, index);
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(QStringList, extensions);
        QFETCH(QString, bundle);
        QFETCH(QString, folder);
        QFETCH(QString, program);
        QFETCH(QString, macPath);
        QFETCH(QString, windowsPath);

        // index must lie within the eight catalogue entries.
        const LauncherModule module = moduleCatalogue(true).at(index);
        QCOMPARE(module.id, id);
        QCOMPARE(module.name, name);
        QCOMPARE(module.description, description);
        QCOMPARE(module.extensions, extensions);
        // Only the pdf entry is built in; every other row must report false.
        QCOMPARE(module.builtIn, id == QLatin1String("pdf"));
        QCOMPARE(module.macAppBundleName, bundle);
        QCOMPARE(module.installFolderName, folder);
        QCOMPARE(module.windowsExecutableName, program);
        // Package types follow builtIn: empty for the built-in entry, and zip_app for macOS and
        // inno for Windows on every other entry.
        QCOMPARE(module.macPackageType, module.builtIn ? QString() : QStringLiteral("zip_app"));
        QCOMPARE(module.windowsPackageType, module.builtIn ? QString() : QStringLiteral("inno"));

        // Each address is the maker's https server followed by the package's path, nothing else.
        const QList<QPair<QString, QString>> addresses = {{module.macDownloadUrl, macPath},
                                                          {module.windowsDownloadUrl, windowsPath}};
        // An empty expected path means the entry must have a null address rather than a partial
        // one.
        for (const auto& [address, path] : addresses) {
            if (path.isEmpty()) {
                QCOMPARE(address, QString());
                continue;
            }
            const QUrl url(address);
            QCOMPARE(url.scheme(), QStringLiteral("https"));
            QVERIFY(isAllowedPackageAddress(url));
            // Dropping the path and appending the expected one must give back the address exactly.
            // For a Windows address ending in "/orvane-pstvellix.exe", RemovePath leaves scheme
            // and host, and appending the path restores it. A query, fragment or extra path prefix
            // would break the equality.
            QCOMPARE(address, url.adjusted(QUrl::RemovePath).toString() + path);
        }
    }

    // Rows pair a file path with the id of the module expected to open it.
    void moduleForFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected"); // module id, empty for none

        // Suffix matching ignores case.
        QTest::newRow("upper-case suffix") << "/docs/Report.PDF"
                                           << "pdf";
        QTest::newRow("winmail .DAT") << "C:/mail/winmail.DAT"
                                      << "winmail";
        QTest::newRow("winmail .tnef") << "attachment.tnef"
                                       << "winmail";
        QTest::newRow("second suffix of djvu") << "scan.djv"
                                               << "djvu";
        QTest::newRow("dxf") << "/plans/floor.dxf"
                             << "dxf";
        // Only the text after the last dot is compared, so "tar" plays no part.
        QTest::newRow("only the last suffix counts") << "archive.tar.pst"
                                                     << "pst";
        QTest::newRow("no suffix") << "/docs/README"
                                   << "";
        // A trailing dot gives an empty suffix, which matches no entry.
        QTest::newRow("trailing dot") << "/docs/report."
                                      << "";
        // The dot belongs to a folder name, so the file itself has no suffix.
        QTest::newRow("dot in the folder only") << "/docs.pdf/README"
                                                << "";
        // Hidden entries are in the full catalogue but are never chosen for a file.
        QTest::newRow("hidden xps") << "page.xps"
                                    << "";
        QTest::newRow("hidden visio") << "chart.vsdx"
                                      << "";
        QTest::newRow("hidden wordperfect") << "letter.wpd"
                                            << "";
        QTest::newRow("unknown") << "notes.txt"
                                 << "";
    }

    // Checks the return value, that the out-parameter is written only on a match, and that a null
    // out-parameter gives the same answer.
    void moduleForFile()
    {
        QFETCH(QString, file);
        QFETCH(QString, expected);
        LauncherModule module;
        // Sentinel id: if it survives a non-matching lookup, the module was not overwritten.
        module.id = QStringLiteral("untouched");
        QCOMPARE(::moduleForFile(file, &module), !expected.isEmpty());
        QCOMPARE(module.id, expected.isEmpty() ? QStringLiteral("untouched") : expected);
        QCOMPARE(::moduleForFile(file, nullptr), !expected.isEmpty());
    }

    // The install folder is the cleaned program folder plus "Modules" and the entry's folder name.
    // The program path adds the entry's Windows executable name.
    void paths_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("programDir");
        QTest::addColumn<QString>("installDir");
        QTest::addColumn<QString>("program");

        QTest::newRow("pst") << "pst"
                             << "/opt/pagemoor"
                             << "/opt/pagemoor/Modules/PSTVellix"
                             << "/opt/pagemoor/Modules/PSTVellix/Orvane PST Vellix.exe";
        // Doubled and trailing separators in the program folder are removed before the parts are
        // joined.
        QTest::newRow("separators cleaned") << "dxf"
                                            << "/opt//pagemoor/"
                                            << "/opt/pagemoor/Modules/DXFVellix"
                                            << "/opt/pagemoor/Modules/DXFVellix/Orvane DXF Vellix.exe";
        QTest::newRow("drive letter")
            << "djvu"
            << "C:/Program Files/Pagemoor"
            << "C:/Program Files/Pagemoor/Modules/DjVuVellix"
            << "C:/Program Files/Pagemoor/Modules/DjVuVellix/Orvane DjVu Vellix.exe";
    }

    // Looks each module up through a file named "a." plus its id, which works because each id used
    // here is also one of that module's suffixes.
    void paths()
    {
        QFETCH(QString, id);
        QFETCH(QString, programDir);
        QFETCH(QString, installDir);
        QFETCH(QString, program);
        LauncherModule module;
        QVERIFY(::moduleForFile(QStringLiteral("a.") + id, &module));
        QCOMPARE(moduleInstallDir(module, false, programDir), installDir);
        QCOMPARE(moduleExecutablePath(module, false, programDir), program);
        // The default arguments must resolve to the folder set in initTestCase.
        QCOMPARE(moduleInstallDir(module), moduleInstallDir(module, false, appDir.path()));
    }

    // A given cache location gets "module-downloads" appended, after its trailing separator is
    // dropped. An empty one falls back to a folder under the home folder.
    void downloadCache_data()
    {
        QTest::addColumn<QString>("cacheLocation");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cache location") << "/home/alice/.cache/Orvane/Orvane Pagemoor/"
                                        << "/home/alice/.cache/Orvane/Orvane Pagemoor/module-downloads";
        // Never a fixed folder in the shared temporary folder that another user could prepare.
        QTest::newRow("no cache location")
            << "" << QDir::homePath() + "/AppData/Roaming/Orvane/Pagemoor/Temp/module-downloads";
    }

    void downloadCache()
    {
        QFETCH(QString, cacheLocation);
        QFETCH(QString, expected);
        QCOMPARE(moduleDownloadCacheDir(cacheLocation), expected);
        // The fallback must not lie under the system temporary folder.
        QVERIFY(!moduleDownloadCacheDir(QString()).startsWith(QDir::tempPath()));
    }

    // The file name is the module id plus ".zip" for zip_app, and ".exe" for inno or an empty
    // type.
    void packageFile_data()
    {
        QTest::addColumn<QString>("packageType");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("inno") << "inno"
                              << "dxf.exe";
        QTest::newRow("zip_app") << "zip_app"
                                 << "dxf.zip";
        QTest::newRow("none") << ""
                              << "dxf.exe";
    }

    void packageFile()
    {
        QFETCH(QString, packageType);
        QFETCH(QString, fileName);
        // modules().last() is dxf. Only the Windows package type varies here, and it alone decides
        // the extension.
        LauncherModule dxf = modules().last();
        dxf.windowsPackageType = packageType;
        QCOMPARE(moduleDownloadFilePath(dxf), moduleDownloadCacheDir() + QLatin1Char('/') + fileName);
        // With no argument, the cache folder is derived from the platform's writable cache
        // location.
        QCOMPARE(moduleDownloadCacheDir(),
                 moduleDownloadCacheDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)));
    }

    // Installed means the module's program file exists. The list follows catalogue order and never
    // includes the built-in entry.
    void installedModules()
    {
        // Empty because cleanup removed every module folder after the earlier tests.
        QVERIFY(::installedModules().isEmpty());
        const LauncherModule pst = modules().at(1);
        // Index 4 of the visible list, which is index 7 of the full catalogue.
        const LauncherModule dxf = modules().at(4);

        // A folder without the program does not count.
        QVERIFY(QDir().mkpath(moduleInstallDir(pst)));
        QVERIFY(!isModuleInstalled(pst));
        // The program counts as soon as it is there, whoever put it there; order is the catalogue's.
        createFile(moduleExecutablePath(dxf, false, appDir.path()));
        createFile(moduleExecutablePath(pst, false, appDir.path()));
        QVERIFY(isModuleInstalled(pst));
        QStringList ids;
        for (const LauncherModule& module : ::installedModules()) {
            ids.append(module.id);
        }
        QCOMPARE(ids, QStringList({"pst", "dxf"}));

        // The built-in viewer is never listed, even with a "program" in the modules root.
        LauncherModule pdf = modules().first();
        // The pdf entry has no folder or program name. Adding "/x" places a file inside the path
        // derived for it, so that path exists as a folder.
        createFile(moduleExecutablePath(pdf, false, appDir.path()) + QStringLiteral("/x"));
        QCOMPARE(::installedModules().size(), 2);
    }

    // Removing the cache must succeed both when the folder is absent and when it holds files, and
    // it must leave the error text empty.
    void removeDownloadCache()
    {
        QString error;
        QVERIFY(!QFileInfo::exists(moduleDownloadCacheDir()));
        QVERIFY(removeModuleDownloadCache(&error));
        // createFile also creates the cache folder, so the second removal has a real folder to
        // delete.
        createFile(moduleDownloadFilePath(modules().at(1)));
        QVERIFY(removeModuleDownloadCache(&error));
        QVERIFY(!QFileInfo::exists(moduleDownloadCacheDir()));
        QVERIFY(error.isEmpty());
    }

    // beforeTestServer is the expected answer with the default server; withTestServer is the
    // answer once a loopback server is set. Plain http is accepted only for loopback hosts, and
    // only while a test server is set. The port is not compared: the 8080 rows pass while the
    // server uses port 1.
    void packageAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("beforeTestServer");
        QTest::addColumn<bool>("withTestServer");

        QTest::newRow("https") << "https://download.example.com/a.exe" << true << true;
        QTest::newRow("plain http") << "http://download.example.com/a.exe" << false << false;
        QTest::newRow("plain http to loopback") << "http://127.0.0.1:8080/a.exe" << false << true;
        QTest::newRow("plain http to localhost") << "http://localhost/a.exe" << false << true;
        QTest::newRow("plain http to IPv6 loopback") << "http://[::1]:8080/a.exe" << false << true;
        QTest::newRow("local file") << "file:///tmp/a.exe" << false << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/a.exe" << false << false;
        // An https address with no host is refused.
        QTest::newRow("no host") << "https:///a.exe" << false << false;
    }

    void packageAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, beforeTestServer);
        QFETCH(bool, withTestServer);
        QCOMPARE(isAllowedPackageAddress(QUrl(address)), beforeTestServer);

        // Only a loopback server can stand in for the maker's.
        QVERIFY(!setModuleDownloadServerForTesting(QUrl(QStringLiteral("http://download.example.com"))));
        QCOMPARE(isAllowedPackageAddress(QUrl(address)), beforeTestServer);
        QVERIFY(setModuleDownloadServerForTesting(QUrl(QStringLiteral("http://127.0.0.1:1"))));
        QCOMPARE(isAllowedPackageAddress(QUrl(address)), withTestServer);
        // Download addresses are rebuilt from the test server: its base followed by the package
        // path.
        QCOMPARE(modules().at(1).windowsDownloadUrl,
                 QStringLiteral("http://127.0.0.1:1/orvane-pstvellix.exe"));

        // An empty QUrl restores the default, so later rows and tests start from the built-in
        // server.
        QVERIFY(setModuleDownloadServerForTesting(QUrl()));
        QCOMPARE(isAllowedPackageAddress(QUrl(address)), beforeTestServer);
    }
};

PAGEMOOR_TEST_MAIN(tst_ModuleCatalogue)
#include "tst_modulecatalogue.moc"
