#pragma once

#include <QString>

// The three sinks of the program's own log lines; each hands one finished line to the log library
// at its level. Warning and fatal lines are flushed at once. None of them ends the process.
void logInfo(const QString& text);
void logWarning(const QString& text);
void logFatal(const QString& text);

using LogSink = void (*)(const QString& text);

// One log message, built in one statement and sent by the destructor:
//     LogLine(logInfo) << "Open file:" << path;
// A literal is appended as it is, a QString value is followed by one space, an int adds its
// digits. The destructor trims the text and sends it unless it is empty or the sink is null.
class LogLine
{
public:
    explicit LogLine(LogSink sink) : sink(sink) {}
    ~LogLine();

    LogLine(const LogLine&) = delete;
    LogLine& operator=(const LogLine&) = delete;

    LogLine& operator<<(const char* literal);
    LogLine& operator<<(const QString& value);
    LogLine& operator<<(int value);

    QString text;
    LogSink sink;
};
