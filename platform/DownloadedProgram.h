#pragma once

#include <QString>

// What the platform asks of a program file we downloaded before we run it.

// Gives the file the owner's execute permission, which a download never carries on Unix. Nothing
// to do on Windows. False when the permission cannot be set.
bool makeDownloadedProgramExecutable(const QString& filePath);

// On Windows, whether the file carries a valid Authenticode signature that chains to a trusted
// root. Other platforms have no such signature on these packages: true.
bool hasTrustedCodeSignature(const QString& filePath);
