#include "tests/support/DialogAnswers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QTimer>

namespace testsupport {

void answerNextMessageBox(QMessageBox::StandardButton button, ShownMessageBox* shown)
{
    QTimer::singleShot(0, qApp, [button, shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        shown->title = box->windowTitle();
        shown->text = box->text();
        box->button(button)->click();
    });
}

UrlRecorder::UrlRecorder(const QStringList& schemes, QObject* parent) : QObject(parent), m_schemes(schemes)
{
    for (const QString& scheme : m_schemes) {
        QDesktopServices::setUrlHandler(scheme, this, "openUrl");
    }
}

UrlRecorder::~UrlRecorder()
{
    for (const QString& scheme : std::as_const(m_schemes)) {
        QDesktopServices::unsetUrlHandler(scheme);
    }
}

} // namespace testsupport
