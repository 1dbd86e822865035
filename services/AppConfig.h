#pragma once

#include <QObject>

class QSettings;

// The launcher's and the viewer page's own settings ("language", "LastOpenPath", "LastSavePath")
// in the native store of organisation "Orvane", application "Orvane Pagemoor". Every getter reads
// the store anew and every setter writes through at once. GUI thread only.
class AppConfig : public QObject
{
    Q_OBJECT

public:
    // Created on the first call, after the application names are set; never deleted.
    static AppConfig* instance();

    int language() const;
    void setLanguage(int language);
    QString lastOpenPath() const;
    void setLastOpenPath(const QString& path);
    QString lastSavePath() const;
    void setLastSavePath(const QString& path);

private:
    explicit AppConfig(QObject* parent = nullptr);

    QSettings* m_settings;
};
