#pragma once

#include <QString>
#include <QtGlobal>

// The line "[Level] (file:line) message" for one Qt message; the location part is left out when
// the context names no source file.
QString formatLogLine(QtMsgType type, const QMessageLogContext& context, const QString& message);

// Routes every Qt message into the log: Debug and Info as information, Warning as a warning,
// Critical and Fatal at the fatal level; Fatal then aborts. A message raised while the handler
// runs on the same thread goes to the previously installed handler instead.
void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

// Installs messageHandler and remembers the handler it replaces.
void installMessageHandler();
// Puts the remembered handler back.
void restoreMessageHandler();
