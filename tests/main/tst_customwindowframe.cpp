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
        QVERIFY(!showInCustomWindowFrame(nullptr, CustomWindowFrameServices()));
        QCOMPARE(QApplication::topLevelWidgets().size(), windows);
    }

    void closingTheFrameEndsTheEventLoop()
    {
        // Owned by the frame once shown in it.
        auto* content = new QWidget;
        content->setWindowTitle(QStringLiteral("Content"));
        CustomWindowFrameServices services;
        services.mode = 1;
        const std::unique_ptr<CustomWindowFrame> frame = showInCustomWindowFrame(content, services);
        QCOMPARE(content->window(), frame.get());
        QVERIFY(frame->isVisible());
        QCOMPARE(frame->windowTitle(), QStringLiteral("Content"));

        QTimer::singleShot(0, frame.get(), &QWidget::close);
        // Only reached when closing does not end the loop.
        QTimer::singleShot(60000, qApp, [] { QCoreApplication::exit(1); });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!frame->isVisible());
    }
};

PAGEMOOR_TEST_MAIN(tst_CustomWindowFrame)
#include "tst_customwindowframe.moc"
