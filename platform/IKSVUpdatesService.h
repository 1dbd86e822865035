#pragma once

#include <memory>
#include <mutex>

class IKSVProductMeta;

// Stand-in for the maker's update service: it records what it is given and never goes on the
// network.
class IKSVUpdatesService
{
public:
    static std::shared_ptr<IKSVUpdatesService> Shared();

    void SetProductMeta(const std::shared_ptr<IKSVProductMeta>& productMeta, bool enabled);
    void CheckForUpdates(const std::shared_ptr<void>& parameters);

    std::shared_ptr<IKSVProductMeta> ProductMeta() const;
    bool Enabled() const;
    int CheckCount() const;

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<IKSVProductMeta> m_productMeta;
    bool m_enabled = false;
    int m_checkCount = 0;
};
