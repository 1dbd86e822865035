#pragma once

#include <QString>

// What the program sets up once per process: the organisation and application names, the per-user
// Log, Config and Temp folders, the removal of month-old log files, the log library, the window
// icon, the product metadata of the update service, the Qt message handler and crash reporting.
// Created by startAppEnvironment() after the single-instance check; taken down by
// shutdownAppEnvironment().
class AppEnvironment
{
public:
    ~AppEnvironment() = default;

    AppEnvironment(const AppEnvironment&) = delete;
    AppEnvironment& operator=(const AppEnvironment&) = delete;

    // The only instance, null before startAppEnvironment() and after shutdownAppEnvironment().
    static AppEnvironment* instance();

private:
    AppEnvironment();
    friend AppEnvironment* startAppEnvironment();
};

// Sets everything up and creates the instance, unless there is one; returns it.
AppEnvironment* startAppEnvironment();
// Logs "Program is exiting.", restores the previous message handler, ends crash reporting and
// deletes the instance.
void shutdownAppEnvironment();

// The per-user folders: QDir::homePath() followed by the product's relative paths.
QString appLogFolder();
QString appConfigFolder();
QString appTempFolder();

// Creates the Log, Config and Temp folders where missing; failures are ignored.
void ensureAppFolders();
// Deletes the "*.log" files directly in the Log folder last modified more than a month ago.
void removeOldLogFiles();
