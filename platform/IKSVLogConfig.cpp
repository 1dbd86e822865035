#include "platform/IKSVLogConfig.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/daily_file_sink.h>

#include <memory>
#include <mutex>

namespace {

struct LogState
{
    std::mutex mutex;
    std::shared_ptr<spdlog::logger> logger;
    std::string fileName;
    std::function<void(const std::string&)> observer;
};

// Never destroyed: log calls from threads that outlive main's statics must still find a valid
// (if empty) state. The logger flushes every line, so nothing waits for a destructor.
LogState& state()
{
    static LogState* s = new LogState;
    return *s;
}

std::shared_ptr<spdlog::logger> currentLogger()
{
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.logger;
}

int write(spdlog::level::level_enum level, const std::string& text)
{
    std::function<void(const std::string&)> observer;
    {
        LogState& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        observer = s.observer;
    }
    if (observer) {
        observer(text);
    }
    const std::shared_ptr<spdlog::logger> logger = currentLogger();
    if (!logger) {
        return -1;
    }
    logger->log(level, text);
    return 0;
}

} // namespace

bool IKSVLogConfig::InitializeLogConfig(const std::string& folder)
{
    LogState& s = state();
    std::shared_ptr<spdlog::logger> logger;
    std::string fileName;
    try {
        // The daily sink names its files after the date ("pagemoor_2026-01-31.log"), which is what
        // lets the start-up clean-up remove old ones.
        auto sink = std::make_shared<spdlog::sinks::daily_file_sink_mt>(folder + "/pagemoor.log", 0, 0);
        fileName = sink->filename();
        logger = std::make_shared<spdlog::logger>("pagemoor", std::move(sink));
        logger->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] [%t] %v");
        logger->set_level(spdlog::level::trace);
        // A log is read after a crash: every line reaches the file at once.
        logger->flush_on(spdlog::level::trace);
    } catch (const std::exception&) {
        logger.reset();
        fileName.clear();
    }

    std::lock_guard<std::mutex> lock(s.mutex);
    s.logger = std::move(logger);
    s.fileName = fileName;
    return s.logger != nullptr;
}

int IKSVLogConfig::Info(const std::string& text)
{
    return write(spdlog::level::info, text);
}

int IKSVLogConfig::Warning(const std::string& text)
{
    return write(spdlog::level::warn, text);
}

int IKSVLogConfig::Fatal(const std::string& text)
{
    return write(spdlog::level::critical, text);
}

void IKSVLogConfig::FlushBuffer()
{
    if (const std::shared_ptr<spdlog::logger> logger = currentLogger()) {
        logger->flush();
    }
}

std::string IKSVLogConfig::CurrentLogFile()
{
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.fileName;
}

void IKSVLogConfig::SetWriteObserver(std::function<void(const std::string&)> observer)
{
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.observer = std::move(observer);
}
