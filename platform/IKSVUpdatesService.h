#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

class IKSVProductMeta;

// What one update check found. Every text comes from outside the program (the maker's update
// server); the receiver shows it as plain text and opens the address only when the user asks.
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

// Stand-in for the maker's update service. It records what it is given and never goes on the
// network: the maker's update server does not serve this system, so a check reports
// Status::Unavailable unless a check source has been set (tests set one).
class IKSVUpdatesService
{
public:
    using ReportCallback = std::function<void(const KSVUpdateReport& report)>;
    using CheckSource = std::function<KSVUpdateReport()>;

    static std::shared_ptr<IKSVUpdatesService> Shared();

    void SetProductMeta(const std::shared_ptr<IKSVProductMeta>& productMeta, bool enabled);
    // Runs one check and hands its report to onReport, which may be called on any thread (the
    // stand-in calls it before returning). An empty onReport only counts the check.
    void CheckForUpdates(const std::shared_ptr<void>& parameters, const ReportCallback& onReport = {});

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
