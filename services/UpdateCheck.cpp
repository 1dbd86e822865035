#include "services/UpdateCheck.h"

#include "platform/IKSVUpdatesService.h"

#include <memory>

void requestUpdateCheck()
{
    // The service is held only for this call.
    IKSVUpdatesService::Shared()->CheckForUpdates(std::shared_ptr<void>());
}
