#pragma once

#include <QObject>
#include <QString>
#include <QTranslator>

// The process-wide language: the application's and Qt's translators, the maker's localisation
// manager, and the language folder of the maker's web pages. Nothing in the program chooses a
// language yet, so the translators stay empty and the stored "language" number only picks the
// folder of the web addresses. GUI thread only.
class MultiLanguage : public QObject
{
    Q_OBJECT

public:
    // Created on the first call, once the application object exists; never deleted.
    static MultiLanguage* instance();

    // Loads the translation files of the language number (English for a number not known),
    // emits languageChanged() and tells the localisation manager. A missing file leaves its
    // translator empty, so the source texts show. The number is not stored here.
    void setLanguage(int number);

    // The address of the same page of the maker's web site in the stored language: that
    // language's folder becomes the first path segment. An address not on the maker's host, or
    // the stored language English, gives the address unchanged.
    QString localizedUrl(const QString& url) const;

Q_SIGNALS:
    void languageChanged();

private:
    MultiLanguage();

    QTranslator appTranslator;
    QTranslator qtTranslator;
};
