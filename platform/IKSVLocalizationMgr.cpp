/*
 * Hands out one process-wide manager, created on first use and shared by every caller.
 */
#include "platform/IKSVLocalizationMgr.h"

std::shared_ptr<IKSVLocalizationMgr> IKSVLocalizationMgr::SharedLocalizationMgr()
{
    static const std::shared_ptr<IKSVLocalizationMgr> manager = std::make_shared<IKSVLocalizationMgr>();
    return manager;
}
