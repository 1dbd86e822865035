/*
 * Turns every Qt message into one formatted line and hands it to the log sinks by level, through a
 * handler installed over the previous one. The replaced handler is kept in a file-level variable
 * so that restore can put it back. A per-thread flag catches messages raised while a line is being
 * logged.
 */
#include "services/MessageHandler.h"

#include "services/LogLine.h"

#include <QFileInfo>

#include <cstdlib>

namespace {

QtMessageHandler previousMessageHandler = nullptr;
// thread_local, so a message on another thread is never taken for re-entry; only nested messages
// on the same thread are diverted.
thread_local bool inMessageHandler = false;

QString levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("Debug");
    case QtWarningMsg:
        return QStringLiteral("Warning");
    case QtCriticalMsg:
        return QStringLiteral("Critical");
    case QtFatalMsg:
        return QStringLiteral("Fatal");
    case QtInfoMsg:
        return QStringLiteral("Info");
    }
    // Reached only for a type outside the five listed, which gives an empty level name.
    return QString();
}

} // namespace

QString formatLogLine(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    QString location;
    if (context.file) {
        // Both parts in one pass: a file name holding "%1" must not swallow the line number.
        location =
            QStringLiteral(" (%1:%2)")
                .arg(QFileInfo(QString::fromUtf8(context.file)).fileName(), QString::number(context.line));
    }
    // One pass, so that a "%1" inside the message stays as it is.
    return QStringLiteral("[%1]%2 %3").arg(levelName(type), location, message);
}

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Without this guard, a log call that itself raised a Qt message would call back in here
    // without end.
    if (inMessageHandler) {
        if (previousMessageHandler) {
            previousMessageHandler(type, context, message);
        }
        return;
    }

    inMessageHandler = true;
    const QString line = formatLogLine(type, context, message);
    switch (type) {
    case QtDebugMsg:
    case QtInfoMsg:
        logInfo(line);
        break;
    case QtWarningMsg:
        logWarning(line);
        break;
    case QtCriticalMsg:
    case QtFatalMsg:
        logFatal(line);
        break;
    }
    inMessageHandler = false;

    if (type == QtFatalMsg) {
        std::abort();
    }
}

void installMessageHandler()
{
    previousMessageHandler = qInstallMessageHandler(messageHandler);
}

void restoreMessageHandler()
{
    qInstallMessageHandler(previousMessageHandler);
}
