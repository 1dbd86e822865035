/*
 * Checks that applyApplicationFont overrides the font for every widget class, including a
 * class-specific font already set for message boxes. A label, a push button and a message box must
 * each end up with the same family, a 12-pixel size, upright style and normal weight.
 */
#include "main/ApplicationFont.h"
#include "tests/support/TestEnvironment.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

class tst_ApplicationFont : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyWidgetClassGetsTheFont()
    {
        // A class-specific font, as a platform theme sets for message boxes, is replaced too.
        QApplication::setFont(QFont(QStringLiteral("Serif"), 20), "QMessageBox");
        // Called after the message-box font is set, so it must replace fonts that are already in
        // place.
        applyApplicationFont();

        QLabel label;
        QPushButton button;
        QMessageBox box;
        for (const QWidget* widget :
             {static_cast<const QWidget*>(&label), static_cast<const QWidget*>(&button),
              static_cast<const QWidget*>(&box)}) {
            QCOMPARE(widget->font().family(), QStringLiteral("Segoe UI"));
            QCOMPARE(widget->font().pixelSize(), 12);
            QVERIFY(!widget->font().italic());
            QCOMPARE(widget->font().weight(), QFont::Normal);
        }
    }
};

PAGEMOOR_TEST_MAIN(tst_ApplicationFont)
#include "tst_applicationfont.moc"
