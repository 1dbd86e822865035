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

void IKSVUpdatesService::CheckForUpdates(const std::shared_ptr<void>&, const ReportCallback& onReport)
{
    CheckSource source;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_checkCount;
        source = m_source;
    }
    // The report is made and handed over without the lock, so a receiver may call back in.
    const KSVUpdateReport report = source ? source() : KSVUpdateReport();
    if (onReport) {
        onReport(report);
    }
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

void IKSVUpdatesService::SetCheckSource(CheckSource source)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_source = std::move(source);
}
