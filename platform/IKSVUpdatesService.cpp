#include "platform/IKSVUpdatesService.h"

#include "platform/IKSVProductMeta.h"

std::shared_ptr<IKSVUpdatesService> IKSVUpdatesService::Shared()
{
    static const std::shared_ptr<IKSVUpdatesService> service = std::make_shared<IKSVUpdatesService>();
    return service;
}

void IKSVUpdatesService::SetProductMeta(const std::shared_ptr<IKSVProductMeta>& productMeta, bool enabled)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_productMeta = productMeta;
    m_enabled = enabled;
}

void IKSVUpdatesService::CheckForUpdates(const std::shared_ptr<void>&)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_checkCount;
}

std::shared_ptr<IKSVProductMeta> IKSVUpdatesService::ProductMeta() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_productMeta;
}

bool IKSVUpdatesService::Enabled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_enabled;
}

int IKSVUpdatesService::CheckCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_checkCount;
}
