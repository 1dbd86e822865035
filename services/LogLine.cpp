/*
 * Passes finished text to the log library at three levels, and builds such text piece by piece in
 * LogLine, whose destructor sends it.
 */
#include "services/LogLine.h"

#include "platform/IKSVLogConfig.h"

void logInfo(const QString& text)
{
    IKSVLogConfig::Info(text.toStdString());
}

void logWarning(const QString& text)
{
    IKSVLogConfig::Warning(text.toStdString());
    IKSVLogConfig::FlushBuffer();
}

void logFatal(const QString& text)
{
    IKSVLogConfig::Fatal(text.toStdString());
    IKSVLogConfig::FlushBuffer();
}

LogLine::~LogLine()
{
    // Trimming drops the space left by a trailing QString value, so a line that ends in a value
    // has no blank at its end.
    text = text.trimmed();
    if (sink && !text.isEmpty()) {
        sink(text);
    }
}

LogLine& LogLine::operator<<(const char* literal)
{
    text += QString::fromUtf8(literal);
    return *this;
}

LogLine& LogLine::operator<<(const QString& value)
{
    text += value;
    text += QLatin1Char(' ');
    return *this;
}

LogLine& LogLine::operator<<(int value)
{
    text += QString::number(value);
    return *this;
}
