/*
 * Defines the product's fixed strings as namespace-scope QString constants, built during dynamic
 * initialisation. Web addresses are formed by joining one host literal with a page path. Code in
 * other files that reads these constants during its own static initialisation may find them still
 * empty, because the order between files is not fixed.
 */
#include "services/ProductConstants.h"

namespace ProductConstants {

namespace {

constexpr char kProductCode[] = "PAGEMOOR";
constexpr char kProductFullName[] = "Orvane Pagemoor";
constexpr char kProductName[] = "Pagemoor";
constexpr char kWebHost[] = "https://www.orvane.com";

// Compares and copies literals, never other constants, so the result does not depend on the order
// in which this file's constants are initialised.
QString displayName()
{
    // The code literal above equals the compared one, so the full name is chosen.
    return QLatin1String(kProductCode) == QLatin1String("PAGEMOOR") ? QString::fromLatin1(kProductFullName)
                                                                    : QString::fromLatin1(kProductName);
}

QString webPage(const char* path)
{
    // Example: for "/support.html" the result is the host literal followed directly by
    // "/support.html", with no separator added, so every path must begin with a slash.
    return QString::fromLatin1(kWebHost) + QLatin1String(path);
}

} // namespace

const QString APP_ICON_FILE = QStringLiteral("pagemoor_icon.ico");
const QString PRODUCT_FULL_NAME = QString::fromLatin1(kProductFullName);
const QString PRODUCT_NAME = QString::fromLatin1(kProductName);
const QString PRODUCT_CODE = QString::fromLatin1(kProductCode);
const QString CONFIG_DIR = QStringLiteral("/AppData/Roaming/Orvane/Pagemoor/Config");
const QString FAQ_URL = webPage("/pagemoor-mac/faqs.html");
const QString USER_GUIDE_URL = webPage("/resource/orvane-pagemoor-windows-user-guide.html");
const QString PRODUCT_PAGE_URL = webPage("/pagemoor.html");
const QString SUPPORT_URL = webPage("/support.html");
const QString LOG_DIR = QStringLiteral("/AppData/Roaming/Orvane/Pagemoor/Log");
const QString VENDOR_NAME = QStringLiteral("Orvane");
const QString PRODUCT_META_ID = QStringLiteral("0");
const QString CRASH_REPORT_DSN = QStringLiteral(""); // empty, not null: crash reporting starts with it
const QString TEMP_DIR = QStringLiteral("/AppData/Roaming/Orvane/Pagemoor/Temp");
const QString APP_VERSION = QStringLiteral("2.0.0");
const QString DISPLAY_NAME = displayName();

const QString COMPANY_NAME = QStringLiteral("Orvane");
const QString COMPANY_NAME_LOWER = QStringLiteral("orvane");
const QString COMPANY_DOMAIN = QStringLiteral("www.orvane.com");
const QString BUNDLE_ID = QStringLiteral("com.orvane.pagemoor");

} // namespace ProductConstants
