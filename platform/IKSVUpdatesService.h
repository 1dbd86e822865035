#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

class IKSVProductMeta;

// What one update check found. Every text comes from outside the program (the maker's update
// server): it is shown as plain text, and the address is opened only when the user asks.
struct KSVUpdateReport
{
    enum class Status
    {
        Unavailable,     // no update service serves this system
        UpToDate,        // the running version is the latest
        UpdateAvailable, // latestVersion can be downloaded from downloadUrl
        Failed,          // the check did not complete; details says why
    };

    Status status = Status::Unavailable;
    std::string latestVersion;
    std::string downloadUrl;
    std::string details;
};

// Stand-in for the maker's update service, which shows its own user interface. It never goes on
// the network: the maker's update server does not serve this system, so a check reports
// Status::Unavailable unless a check source has been set (tests set one).
class IKSVUpdatesService
{
public:
    using CheckSource = std::function<KSVUpdateReport()>;

    static std::shared_ptr<IKSVUpdatesService> Shared();

    void SetProductMeta(const std::shared_ptr<IKSVProductMeta>& productMeta, bool enabled);
    // Runs one check (GUI thread). Its report is shown in a message box once control is back in
    // the event loop, over the window that was active when the check was asked for; with none
    // active then, over the window active when the report arrives. Nothing is shown once the
    // asking window is gone, or with no window at all: the report is then only logged. The box
    // shows the report as plain text, cut to a bounded length, and offers its download address,
    // an https address only, to be opened on the user's click; the check itself opens nothing.
    void CheckForUpdates(const std::shared_ptr<void>& parameters);

    std::shared_ptr<IKSVProductMeta> ProductMeta() const;
    bool Enabled() const;
    int CheckCount() const;
    // Where the answers of later checks come from; an empty source restores Status::Unavailable.
    void SetCheckSource(CheckSource source);

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<IKSVProductMeta> m_productMeta;
    bool m_enabled = false;
    int m_checkCount = 0;
    CheckSource m_source;
};
