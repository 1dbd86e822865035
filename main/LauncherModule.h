#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

// One format module of the launcher's catalogue. A value type, passed by value in signals.
struct LauncherModule
{
    QString id;             // short lower-case key: home card, card icon, package file name
    QString name;           // display name, used in every message about the module
    QString description;    // one sentence on the home card
    QStringList extensions; // suffixes it opens, lower case, without the dot
    bool builtIn = false;   // the launcher's own viewer page; never downloaded
    QString macDownloadUrl;
    QString windowsDownloadUrl; // may be empty: then the module cannot be installed
    QString macPackageType;     // "zip_app"
    QString windowsPackageType; // "inno": an Inno Setup setup program
    QString macAppBundleName;
    QString installFolderName;     // folder under the modules root
    QString windowsExecutableName; // program file inside the install folder
    // Lower-case hex SHA-256 the downloaded package must have; empty when the entry names none.
    QString windowsPackageSha256;
};

Q_DECLARE_METATYPE(LauncherModule)
