#include "services/MultiLanguage.h"

#include "services/AppConfig.h"
#include "services/ProductConstants.h"

#include "platform/IKSVLocalizationMgr.h"

#include <QCoreApplication>

namespace {

struct Language
{
    int number;
    const char* fileCode;
    const char* webFolder; // empty: the pages lie at the top of the host
    int localizationCode;
};

// Number 1 and every number not listed are English.
constexpr Language kEnglish = {1, "en", "", 0};
constexpr Language kLanguages[] = {
    kEnglish,
    {2, "fr", "fr/", 2},
    {3, "pt", "pt/", 6},
    {4, "it", "it/", 4},
    {5, "de", "de/", 3},
    {6, "es", "es/", 5},
    // Japanese names its translation files and its web folder differently.
    {7, "ja", "jp/", 1},
};

const Language& languageOf(int number)
{
    for (const Language& language : kLanguages) {
        if (language.number == number) {
            return language;
        }
    }
    return kEnglish;
}

QString translationFile(const char* prefix, const Language& language)
{
    return QStringLiteral(":/translations/language/%1%2.qm")
        .arg(QLatin1String(prefix), QLatin1String(language.fileCode));
}

} // namespace

MultiLanguage* MultiLanguage::instance()
{
    static MultiLanguage* const instance = new MultiLanguage;
    return instance;
}

MultiLanguage::MultiLanguage()
{
    QCoreApplication::installTranslator(&appTranslator);
    QCoreApplication::installTranslator(&qtTranslator);
}

void MultiLanguage::setLanguage(int number)
{
    const Language& language = languageOf(number);
    // A failed load empties the translator, which is what a language without files needs.
    (void)appTranslator.load(translationFile("Translation_", language));
    (void)qtTranslator.load(translationFile("qt_", language));
    Q_EMIT languageChanged();
    IKSVLocalizationMgr::SharedLocalizationMgr()->SetLanguage(language.localizationCode);
}

QString MultiLanguage::localizedUrl(const QString& url) const
{
    const QLatin1String folder(languageOf(AppConfig::instance()->language()).webFolder);
    if (folder.isEmpty()) {
        return url;
    }
    const QString marker = ProductConstants::COMPANY_DOMAIN + QLatin1Char('/');
    const int at = url.indexOf(marker);
    if (at < 0) {
        return url;
    }
    QString localized = url;
    localized.insert(at + marker.size(), folder);
    return localized;
}
