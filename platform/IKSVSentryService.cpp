#include "platform/IKSVSentryService.h"

#include <mutex>

namespace {

struct SentryState
{
    std::mutex mutex;
    bool running = false;
    std::string configuration;
};

SentryState& state()
{
    // Allocated and never freed, so calls made during static destruction still reach a valid
    // state.
    static SentryState* s = new SentryState;
    return *s;
}

} // namespace

std::shared_ptr<IKSVError> IKSVSentryService::StartSentryWith(const std::string& configuration)
{
    SentryState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.running = true;
    s.configuration = configuration;
    return nullptr;
}

void IKSVSentryService::EndSentry()
{
    SentryState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.running = false;
}

bool IKSVSentryService::IsRunning()
{
    SentryState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.running;
}

std::string IKSVSentryService::Configuration()
{
    SentryState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.configuration;
}
