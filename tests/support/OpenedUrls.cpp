#include "tests/support/OpenedUrls.h"

#include <QDesktopServices>

namespace testsupport {

OpenedUrls::OpenedUrls(const QStringList& schemes) : schemes(schemes)
{
    for (const QString& scheme : schemes) {
        QDesktopServices::setUrlHandler(scheme, this, "open");
    }
}

OpenedUrls::~OpenedUrls()
{
    for (const QString& scheme : schemes) {
        QDesktopServices::unsetUrlHandler(scheme);
    }
}

void OpenedUrls::setRefusing(bool refusing)
{
    // The desktop services ignore what a handler returns: an open fails only when the handler
    // cannot be called, so a refusing one names a slot that does not exist.
    for (const QString& scheme : schemes) {
        QDesktopServices::setUrlHandler(scheme, this, refusing ? "refuse" : "open");
    }
}

void OpenedUrls::open(const QUrl& url)
{
    urls.append(url);
}

} // namespace testsupport
