#pragma once

#include <memory>
#include <string>

// An error reported by the crash-reporting stand-in; it never reports any.
class IKSVError
{
public:
    std::string message;
};

// Stand-in for the maker's crash reporting: it records whether it runs and with what configuration.
class IKSVSentryService
{
public:
    static std::shared_ptr<IKSVError> StartSentryWith(const std::string& configuration);
    static void EndSentry();

    static bool IsRunning();
    static std::string Configuration();
};
