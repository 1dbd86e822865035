/*
 * Prepares a downloaded program to be run. On Unix it sets owner-only read, write and execute
 * permissions. On Windows it only checks that the file exists, and it verifies the file's
 * Authenticode signature through WinVerifyTrust.
 */
#include "platform/DownloadedProgram.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <qt_windows.h>

#include <softpub.h>
#include <wintrust.h>

#include <string>
#endif

bool makeDownloadedProgramExecutable(const QString& filePath)
{
#ifdef Q_OS_WIN
    return QFile::exists(filePath);
#else
    // Owner only: the package sits in the user's private download folder and nobody else runs it.
    return QFile::setPermissions(filePath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#endif
}

bool hasTrustedCodeSignature(const QString& filePath)
{
#ifdef Q_OS_WIN
    // WinVerifyTrust gets a wide-character path with backslash separators. The string outlives
    // both calls because fileInfo points into it.
    const std::wstring path = QString(filePath).replace(QLatin1Char('/'), QLatin1Char('\\')).toStdWString();
    WINTRUST_FILE_INFO fileInfo = {};
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.pcwszFilePath = path.c_str();

    WINTRUST_DATA data = {};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    // The second call, with the close action, releases the state that the verify call left in
    // data; the status of the first call alone decides the result.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return status == ERROR_SUCCESS;
#else
    Q_UNUSED(filePath)
    return true;
#endif
}
