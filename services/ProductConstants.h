#pragma once

#include <QString>

// The product's fixed strings. Folder paths are relative to the user's home folder: join
// QDir::homePath() and the constant (they begin with "/") on every platform.
namespace ProductConstants {

extern const QString APP_ICON_FILE;
extern const QString PRODUCT_FULL_NAME;
extern const QString PRODUCT_NAME;
extern const QString PRODUCT_CODE;
extern const QString CONFIG_DIR;
extern const QString FAQ_URL;
extern const QString USER_GUIDE_URL;
extern const QString PRODUCT_PAGE_URL;
extern const QString SUPPORT_URL;
extern const QString LOG_DIR;
extern const QString VENDOR_NAME;
extern const QString PRODUCT_META_ID;
extern const QString CRASH_REPORT_DSN;
extern const QString TEMP_DIR;
extern const QString APP_VERSION;
extern const QString DISPLAY_NAME;

extern const QString COMPANY_NAME;
extern const QString COMPANY_NAME_LOWER;
extern const QString COMPANY_DOMAIN;
extern const QString BUNDLE_ID;

} // namespace ProductConstants
