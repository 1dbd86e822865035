/*
 * Keeps a few user settings in one QSettings store, opened once by a lazily created singleton
 * under the organisation and application names the process has already set. Getters read a key and
 * fall back to a default when it is absent. Setters write the key and sync at once, so the value
 * reaches the store before the call returns.
 */
#include "services/AppConfig.h"

#include "services/ProductConstants.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

AppConfig* AppConfig::instance()
{
    static AppConfig* instance = nullptr;
    // The asserts exist only in debug builds; in a release build an early call opens the store
    // under whatever names are set at that moment.
    if (!instance) {
        // Before AppEnvironment sets the names the store would be opened under the wrong ones.
        Q_ASSERT(QCoreApplication::organizationName() == ProductConstants::COMPANY_NAME);
        Q_ASSERT(QCoreApplication::applicationName() == ProductConstants::PRODUCT_FULL_NAME);
        instance = new AppConfig;
    }
    return instance;
}

AppConfig::AppConfig(QObject* parent)
    : QObject(parent), m_settings(new QSettings(QSettings::NativeFormat, QSettings::UserScope,
                                                QCoreApplication::organizationName(),
                                                QCoreApplication::applicationName(), this))
{
    // Without this, a key missing for this application would be looked up in the organisation-wide
    // and system stores, so a default such as language 1 could be hidden by another value.
    m_settings->setFallbacksEnabled(false);
}

int AppConfig::language() const
{
    // An absent key gives 1, the number MultiLanguage maps to English.
    return m_settings->value(QStringLiteral("language"), 1).toInt();
}

void AppConfig::setLanguage(int language)
{
    m_settings->setValue(QStringLiteral("language"), language);
    m_settings->sync();
}

QString AppConfig::lastOpenPath() const
{
    // An unset path falls back to the home folder; a stored path is returned as it is, even one
    // that no longer exists.
    return m_settings->value(QStringLiteral("LastOpenPath"), QDir::homePath()).toString();
}

void AppConfig::setLastOpenPath(const QString& path)
{
    m_settings->setValue(QStringLiteral("LastOpenPath"), path);
    m_settings->sync();
}

QString AppConfig::lastSavePath() const
{
    return m_settings->value(QStringLiteral("LastSavePath"), QDir::homePath()).toString();
}

void AppConfig::setLastSavePath(const QString& path)
{
    m_settings->setValue(QStringLiteral("LastSavePath"), path);
    m_settings->sync();
}
