/*
 * Tests the message-box service: fixed messages chosen by kind, plain information and warning
 * boxes, translation of the fixed texts only, and a handler that takes every message instead of a
 * box. The boxes are modal and their show calls block. So before each call a test schedules a
 * zero-delay timer, which the box's own event loop runs: it copies the active modal box's contents
 * into a record and clicks OK, which lets the call return. Each timer uses a local QObject as its
 * context, so an answer still pending when the test ends is dropped along with that object.
 */
#include "services/NativeMessageBox.h"
#include "tests/support/TestEnvironment.h"

#include <QAbstractButton>
#include <QScopeGuard>
#include <QTimer>
#include <QTranslator>

namespace {

// What a box showed, copied out before the click closes it. buttons counts the box's buttons, and
// the handler test stores 0 there since no box exists.
struct SeenBox
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
};

// A translator that knows one source text in one context and nothing else.
class GermanTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    // Answers only "File does not exist." in the NativeMessageBox context. The empty result for
    // anything else means no translation, so texts passed in with the same words stay English
    // unless the service translates them in that context.
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        if (qstrcmp(context, "NativeMessageBox") == 0 && qstrcmp(sourceText, "File does not exist.") == 0) {
            return QStringLiteral("Datei existiert nicht.");
        }
        return QString();
    }
};

} // namespace

class tst_NativeMessageBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fixedMessages_data()
    {
        // kind is an int that is cast to NativeMessageBox::Kind, so a value past the known kinds
        // can be tried.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");

        QTest::newRow("file not found") << 0 << "Open Failed"
                                        << "File does not exist." << int(QMessageBox::Warning);
        QTest::newRow("open failed") << 1 << "Open Failed"
                                     << "Unable to open the document." << int(QMessageBox::Warning);
        QTest::newRow("unsupported") << 2 << "Unsupported Format"
                                     << "No document plugin can open this file." << int(QMessageBox::Warning);
        QTest::newRow("no images") << 3 << "Extract Images"
                                   << "No images to extract." << int(QMessageBox::Information);
        // An unknown kind, here 7, still opens a warning box with one button, but with empty title
        // and text.
        QTest::newRow("out of range") << 7 << ""
                                      << "" << int(QMessageBox::Warning);
    }

    void fixedMessages()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(int, icon);

        QWidget parent;
        SeenBox seen;
        // When no box opens, the answer is dropped with this function instead of running later.
        const QObject answering;
        // With zero delay, the lambda runs inside the event loop that the modal box starts, when
        // the box is already the active modal widget. The click ends that loop and show returns.
        QTimer::singleShot(0, &answering, [&seen] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A failed QVERIFY here only leaves the lambda and records the failure. The fields
            // then stay empty and the comparisons below fail as well.
            QVERIFY(box);
            seen = {box->windowTitle(), box->text(), box->icon(), int(box->buttons().size())};
            box->button(QMessageBox::Ok)->click();
        });
        // Kind 0 is shown without a parent and the others with one, so both forms meet the same
        // expectations.
        NativeMessageBox::show(kind == 0 ? nullptr : &parent, NativeMessageBox::Kind(kind));
        QCOMPARE(seen.title, title);
        QCOMPARE(seen.text, text);
        QCOMPARE(int(seen.icon), icon);
        // Every fixed message offers exactly one button.
        QCOMPARE(seen.buttons, 1);
    }

    void plainBoxes()
    {
        SeenBox seen;
        const QObject answering; // as above
        QTimer::singleShot(0, &answering, [&seen] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            seen = {box->windowTitle(), box->text(), box->icon(), int(box->buttons().size())};
            box->button(QMessageBox::Ok)->click();
        });
        // information returns the button that was clicked, here OK.
        QCOMPARE(
            NativeMessageBox::information(nullptr, QStringLiteral("Search"), QStringLiteral("No match.")),
            QMessageBox::Ok);
        QCOMPARE(seen.title, QStringLiteral("Search"));
        QCOMPARE(int(seen.icon), int(QMessageBox::Information));

        // Each box needs its own timer, because the first single shot has already fired for the
        // first box.
        QTimer::singleShot(0, &answering, [&seen] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            seen = {box->windowTitle(), box->text(), box->icon(), int(box->buttons().size())};
            box->button(QMessageBox::Ok)->click();
        });
        // warning's return value is not checked; its box must carry the passed text, a warning
        // icon and one button.
        NativeMessageBox::warning(nullptr, QStringLiteral("Remove Failed"),
                                  QStringLiteral("File does not exist."));
        QCOMPARE(seen.text, QStringLiteral("File does not exist."));
        QCOMPARE(int(seen.icon), int(QMessageBox::Warning));
        QCOMPARE(seen.buttons, 1);
    }

    void translatedFixedTexts()
    {
        // The translator is removed before the comparisons, so a failing comparison cannot leave
        // it installed for later tests.
        GermanTranslator translator;
        QCoreApplication::installTranslator(&translator);
        QString shown;
        QString plain;
        const QObject answering; // as above
        QTimer::singleShot(0, &answering, [&shown] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            shown = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        // The fixed FileNotFound text is translated in the NativeMessageBox context and comes back
        // in German.
        NativeMessageBox::show(nullptr, NativeMessageBox::FileNotFound);
        QTimer::singleShot(0, &answering, [&plain] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            plain = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        // Texts passed in are shown unchanged.
        NativeMessageBox::warning(nullptr, QStringLiteral("t"), QStringLiteral("File does not exist."));
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(shown, QStringLiteral("Datei existiert nicht."));
        QCOMPARE(plain, QStringLiteral("File does not exist."));
    }

    // For callers without a user: no box opens, the handler gets every message and answers it.
    void handlerTakesEveryMessage()
    {
        QList<SeenBox> taken;
        // The handler gets the icon, title and text, and its return value becomes the call's
        // answer. Cancel differs from the OK a real box would give, so the first comparison shows
        // the answer came from the handler.
        NativeMessageBox::setHandler(
            [&taken](QMessageBox::Icon icon, const QString& title, const QString& text) {
                taken.append({title, text, icon, 0});
                return QMessageBox::Cancel;
            });
        // Clears the handler at every exit from the test, so later tests get real boxes again.
        const auto resetHandler = qScopeGuard([] { NativeMessageBox::setHandler(nullptr); });
        // A box that opens all the same is closed, so that the test fails instead of waiting.
        QStringList opened;
        QTimer closer;
        connect(&closer, &QTimer::timeout, &closer, [&opened] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                opened.append(box->text());
                box->button(QMessageBox::Ok)->click();
            }
        });
        // Polls every 10 ms instead of firing once, since any number of boxes could open.
        closer.start(10);

        QCOMPARE(
            NativeMessageBox::information(nullptr, QStringLiteral("Search"), QStringLiteral("No match.")),
            QMessageBox::Cancel);
        NativeMessageBox::show(nullptr, NativeMessageBox::OpenFailed);
        // An empty list means no real box opened for either call.
        QCOMPARE(opened, QStringList());
        // Both the plain call and the fixed message reach the handler, the fixed one with its
        // title, text and icon already filled in.
        QCOMPARE(taken.size(), 2);
        QCOMPARE(taken.at(0).title, QStringLiteral("Search"));
        QCOMPARE(taken.at(0).text, QStringLiteral("No match."));
        QCOMPARE(int(taken.at(0).icon), int(QMessageBox::Information));
        QCOMPARE(taken.at(1).title, QStringLiteral("Open Failed"));
        QCOMPARE(taken.at(1).text, QStringLiteral("Unable to open the document."));
        QCOMPARE(int(taken.at(1).icon), int(QMessageBox::Warning));
    }
};

PAGEMOOR_TEST_MAIN(tst_NativeMessageBox)
#include "tst_nativemessagebox.moc"
