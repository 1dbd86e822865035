#pragma once

#include "reader/core/SettingsStores.h"

#include <QApplication>
#include <QString>
#include <QtTest>

#include <memory>

namespace testsupport {

// Points HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR and TMPDIR at a new
// temporary folder that lives until the process ends, so that a test never touches a real user
// folder and tests can run in parallel. Call before the application object exists.
void isolateEnvironment();

// The temporary home folder made by isolateEnvironment().
QString temporaryHome();

// Absolute path of a committed fixture file in tests/fixtures.
QString fixturePath(const QString& name);

// The folder that holds the built programs (pagemoor, pagemoor-bench).
QString binaryDir();

// A handle on one of the reader's settings stores (in the temporary home).
std::unique_ptr<QSettings> readerStore(QLatin1String application = tesserin::SettingsStores::Viewer);

} // namespace testsupport

// QTEST_MAIN with an isolated environment and the offscreen platform.
#define PAGEMOOR_TEST_MAIN(TestObject)                                                                       \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        testsupport::isolateEnvironment();                                                                   \
        QApplication app(argc, argv);                                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
