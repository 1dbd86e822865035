#pragma once

#include <functional>
#include <string>

// Our stand-in for the maker's log library: date-named "*.log" files in one folder, written from
// any number of threads at once. Every call is harmless before configuration and after shutdown,
// and nothing is thrown out of it: a folder that cannot be written simply yields no output.
class IKSVLogConfig
{
public:
    // Starts writing into folder; false when the folder cannot be used (output is then dropped).
    static bool InitializeLogConfig(const std::string& folder);
    static int Info(const std::string& text);
    static int Warning(const std::string& text);
    static int Fatal(const std::string& text);
    static void FlushBuffer();

    // The file currently written, empty when there is none. For tests and diagnostics.
    static std::string CurrentLogFile();

    // Called with every line before it is written, on the writing thread. Lets tests see what a
    // log library that raises messages of its own does to the caller. Empty by default.
    static void SetWriteObserver(std::function<void(const std::string&)> observer);
};
