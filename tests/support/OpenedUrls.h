#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace testsupport {

// Catches every address the program asks the desktop to open, for the given schemes, while it
// exists (nothing reaches a browser or a file manager).
class OpenedUrls : public QObject
{
    Q_OBJECT

public:
    explicit OpenedUrls(const QStringList& schemes = {QStringLiteral("https"), QStringLiteral("http"),
                                                      QStringLiteral("file")});
    ~OpenedUrls() override;

    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl& url);

private:
    QStringList schemes;
};

} // namespace testsupport
