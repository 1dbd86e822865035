#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QUrl>

namespace testsupport {

// What a modal message box showed.
struct ShownMessageBox
{
    QString title;
    QString text;
};

// Answers the next modal message box, once the event loop runs it, with button and records what
// it showed in shown (which must outlive the box).
void answerNextMessageBox(QMessageBox::StandardButton button, ShownMessageBox* shown);

// Records the addresses that QDesktopServices is asked to open for the schemes it is registered
// for, so that tests open nothing for real.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    explicit UrlRecorder(const QStringList& schemes, QObject* parent = nullptr);
    ~UrlRecorder() override;

    QList<QUrl> opened;

public Q_SLOTS:
    void openUrl(const QUrl& url) { opened.append(url); }

private:
    QStringList m_schemes;
};

} // namespace testsupport
