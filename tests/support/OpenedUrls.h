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

    // While refusing, every open fails (nothing is recorded), as on a desktop without a program for
    // the address. Qt warns "No such method" at each refused open; a test expects that warning
    // with QTest::ignoreMessage.
    void setRefusing(bool refusing);

public Q_SLOTS:
    void open(const QUrl& url);

private:
    QStringList schemes;
};

} // namespace testsupport
