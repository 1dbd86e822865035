#include "main/CustomWindowFrame.h"
#include "tests/support/TestEnvironment.h"

#include <QTimer>

class tst_CustomWindowFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nullContentShowsNothing()
    {
        const int windows = QApplication::topLevelWidgets().size();
        showInCustomWindowFrame(nullptr, CustomWindowFrameServices());
        QCOMPARE(QApplication::topLevelWidgets().size(), windows);
    }

    void closingTheFrameEndsTheEventLoop()
    {
        // Owned by the frame once shown in it.
        auto* content = new QWidget;
        content->setWindowTitle(QStringLiteral("Content"));
        CustomWindowFrameServices services;
        services.mode = 1;
        showInCustomWindowFrame(content, services);
        QWidget* frame = content->window();
        QVERIFY(frame != content);
        QVERIFY(frame->isVisible());
        QCOMPARE(frame->windowTitle(), QStringLiteral("Content"));

        QTimer::singleShot(0, frame, &QWidget::close);
        // Only reached when closing does not end the loop.
        QTimer::singleShot(60000, qApp, [] { QCoreApplication::exit(1); });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!frame->isVisible());
        delete frame; // main never deletes its frame; the test does, and the content with it
    }
};

PAGEMOOR_TEST_MAIN(tst_CustomWindowFrame)
#include "tst_customwindowframe.moc"
