/*
 * Exercises the annotation model and its editor widgets against a one-page fixture PDF: which
 * annotations are listed and which widget each creates, that note edits reach the document and a
 * saved copy, that reads do not wait on a render, when editors are deleted, that adding and
 * removing are refused, and how a file attachment is saved and opened. initTestCase replaces the
 * file dialog with a function that records its caption and proposed path and returns m_answer, so
 * every save is scripted. init resets that script and the remembered save folder before each test.
 */
#include "reader/core/Annotation.h"
#include "reader/core/AnnotationWidget.h"
#include "reader/core/Document.h"
#include "reader/core/FileAttachmentAnnotationWidget.h"
#include "reader/core/Page.h"
#include "reader/core/PdfDocumentFactory.h"
#include "services/AppConfig.h"
#include "tests/support/DialogAnswers.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/OpenedUrls.h"
#include "tests/support/RenderHold.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <poppler-annotation.h>
#include <poppler-qt6.h>

#include <memory>

using namespace tesserin;

namespace {

// Loads page 0 of annotations.pdf together with its annotations and owns all three for the length
// of one test.
struct AnnotationPage
{
    std::unique_ptr<Model::Document> document;
    std::unique_ptr<Model::Page> page;
    QList<Model::Annotation*> annotations;

    // Relies on fields being initialised in declaration order: the page comes from the document
    // and the list from the page, so reordering the fields would use them before they exist.
    AnnotationPage()
        : document(PdfDocumentFactory::instance()->loadDocument(testsupport::fixturePath("annotations.pdf"))),
          page(document->page(0)), annotations(page->annotations())
    {
    }
    // The list holds raw pointers, so they are deleted here by hand, before the page and then the
    // document are released.
    ~AnnotationPage()
    {
        qDeleteAll(annotations);
        page.reset();
        document.reset();
    }

    // Returns the first annotation whose contents match exactly, or nullptr when none does.
    Model::Annotation* withContents(const QString& contents) const
    {
        for (Model::Annotation* annotation : annotations) {
            if (annotation->contents() == contents) {
                return annotation;
            }
        }
        return nullptr;
    }
};

} // namespace

class tst_PdfAnnotation : public QObject
{
    Q_OBJECT

private:
    // Collects the URLs the code under test asks to open; tests compare it after "Save and
    // open..." and can make it refuse.
    testsupport::OpenedUrls m_urls{{QStringLiteral("file")}};
    // m_captions and m_proposedPaths record each call of the replacement dialog, in order.
    QStringList m_captions;
    QStringList m_proposedPaths;
    // The path the dialog returns; left empty it acts as a cancelled dialog, and nothing is
    // written or remembered.
    QString m_answer;
    // Runs while the dialog is open.
    std::function<void()> m_duringDialog;

    // Runs the attachment's "Save..." or "Save and open..." with the dialog answered by m_answer.
    void triggerSave(FileAttachmentAnnotationWidget& widget, bool open)
    {
        // The menu must hold exactly the two save actions; a failed check here only returns from
        // this helper, so the calling test runs on.
        const QList<QAction*> actions = widget.menu()->actions();
        QCOMPARE(actions.size(), 2);
        actions.at(open ? 1 : 0)->trigger();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
        QCoreApplication::setApplicationName(QStringLiteral("Orvane Pagemoor"));
        // Every save in these tests goes through this lambda instead of a real dialog; it captures
        // this, so cleanupTestCase removes it before the test object goes away.
        FileAttachmentAnnotationWidget::setSaveFileNameFunction(
            [this](QWidget*, const QString& caption, const QString& proposedPath) {
                m_captions.append(caption);
                m_proposedPaths.append(proposedPath);
                if (m_duringDialog) {
                    m_duringDialog();
                }
                return m_answer;
            });
    }

    void cleanupTestCase() { FileAttachmentAnnotationWidget::setSaveFileNameFunction({}); }

    void init()
    {
        // Clears what the previous test recorded or scripted; m_duringDialog may capture that
        // test's locals, so it must not outlive the test.
        m_urls.urls.clear();
        m_captions.clear();
        m_proposedPaths.clear();
        m_answer.clear();
        m_duringDialog = nullptr;
        // Each test starts with the remembered folder at the test home, which the first proposal
        // and the failure rows compare against.
        AppConfig::instance()->setLastSavePath(testsupport::temporaryHome());
    }

    // Notes, highlights and attachments, in the page's order; ink and link annotations are left out.
    void notesHighlightsAndAttachmentsOnly()
    {
        const AnnotationPage page;
        QStringList found;
        for (Model::Annotation* annotation : page.annotations) {
            // Each widget is deleted at the end of its iteration; only its class name, cut after
            // the last "::", goes into the list.
            std::unique_ptr<QWidget> widget(annotation->createWidget());
            found.append(
                annotation->contents() + QLatin1String(": ") +
                QString::fromLatin1(widget->metaObject()->className()).section(QLatin1String("::"), -1));
        }
        QCOMPARE(found, QStringList({"A sticky note: AnnotationWidget", "Highlight note: AnnotationWidget",
                                     "Attached file: FileAttachmentAnnotationWidget"}));

        // Boundaries are fractions of the page: a 20 by 20 note 72 units in from the left and top
        // of a 612 by 792 page, compared to within 1e-4.
        const QRectF note = page.annotations.first()->boundary();
        QVERIFY(qAbs(note.x() - 72.0 / 612.0) < 1e-4 && qAbs(note.y() - 72.0 / 792.0) < 1e-4);
        QVERIFY(qAbs(note.width() - 20.0 / 612.0) < 1e-4 && qAbs(note.height() - 20.0 / 792.0) < 1e-4);
    }

    // Typing in a note writes its contents at every change, announces each one, and survives a
    // saved copy.
    void noteEditorWritesThrough()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("edited.pdf"));
        {
            const AnnotationPage page;
            Model::Annotation* note = page.withContents(QStringLiteral("A sticky note"));
            QSignalSpy modified(note, &Model::Annotation::wasModified);
            std::unique_ptr<QWidget> widget(note->createWidget());
            auto* editor = qobject_cast<AnnotationWidget*>(widget.get());
            QVERIFY(editor->tabChangesFocus());
            // The editor opens with the cursor after the existing text, so typed characters are
            // appended.
            QCOMPARE(editor->textCursor().position(), editor->toPlainText().size());
            QTest::keyClicks(editor, QStringLiteral(", edited"));
            // One wasModified per keystroke: ", edited" is 8 characters.
            QCOMPARE(modified.count(), 8);
            QCOMPARE(note->contents(), QStringLiteral("A sticky note, edited"));
            QVERIFY(page.document->save(target, true));
        }

        // The block above already destroyed page and document; the copy is read straight through
        // Poppler to show the edit is in the file and not only in the model.
        std::unique_ptr<Poppler::Document> saved = Poppler::Document::load(target);
        QVERIFY(saved);
        const auto annotations = std::unique_ptr<Poppler::Page>(saved->page(0))->annotations();
        QVERIFY(!annotations.empty());
        QCOMPARE(annotations.front()->contents(), QStringLiteral("A sticky note, edited"));
    }

    // A render holds the document for as long as it takes: a note still tells its boundary and
    // its contents, as last edited, without waiting for it.
    void readsWhileTheDocumentRenders()
    {
        const AnnotationPage page;
        Model::Annotation* note = page.withContents(QStringLiteral("A sticky note"));
        {
            // The edit is typed and its widget destroyed before the hold starts, so the reads
            // below see the last edited contents.
            std::unique_ptr<QWidget> widget(note->createWidget());
            QTest::keyClicks(widget.get(), QStringLiteral(", edited"));
        }

        testsupport::RenderHold hold(page.page.get());
        QVERIFY(hold.waitUntilHeld());
        // Both reads run while the render still holds the document; a false from release() is
        // reported as the reads having waited for it.
        const QRectF boundary = note->boundary();
        const QString contents = note->contents();
        QVERIFY2(hold.release(), "the reads waited for the render");

        QCOMPARE(contents, QStringLiteral("A sticky note, edited"));
        QVERIFY(qAbs(boundary.x() - 72.0 / 612.0) < 1e-4 && qAbs(boundary.y() - 72.0 / 792.0) < 1e-4);
        QVERIFY(qAbs(boundary.width() - 20.0 / 612.0) < 1e-4 &&
                qAbs(boundary.height() - 20.0 / 792.0) < 1e-4);
    }

    // The editors end on Escape; an annotation's editor goes with the annotation.
    void editorLifetime()
    {
        // Held through a pointer so the page can be destroyed partway through the test.
        auto page = std::make_unique<AnnotationPage>();
        // QPointer turns null once its widget is deleted, which the end of the test checks.
        QList<QPointer<QWidget>> editors;
        for (Model::Annotation* annotation : page->annotations) {
            QWidget* editor = annotation->createWidget();
            editor->show();
            QVERIFY(QTest::qWaitForWindowExposed(editor));
            // Escape must hide every kind of editor; the class name serves as the failure message.
            QTest::keyClick(editor, Qt::Key_Escape);
            QVERIFY2(editor->isHidden(), editor->metaObject()->className());
            editors.append(editor);
        }
        page.reset();
        // Deletion may be deferred through deleteLater, so posted deferred deletes are processed
        // before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QPointer<QWidget>& editor : editors) {
            QVERIFY(editor.isNull());
        }
    }

    // Adding and removing is refused with a box that says why.
    void addingAndRemovingRefused()
    {
        const AnnotationPage page;
        testsupport::ShownMessageBox shown;
        // The refusal opens a message box, answered with Ok, whose title and text are recorded in
        // shown.
        testsupport::answerNextMessageBox(QMessageBox::Ok, &shown);
        QVERIFY(!page.page->canAddAndRemoveAnnotations());
        QCOMPARE(shown.title, QStringLiteral("Information"));
        QCOMPARE(
            shown.text,
            QStringLiteral(
                "Version 0.20.1 or higher of the Poppler library is required to add or remove annotations."));
        QVERIFY(!page.page->addTextAnnotation(QRectF(0.1, 0.1, 0.1, 0.1), Qt::yellow));
        QVERIFY(!page.page->addHighlightAnnotation(QRectF(0.1, 0.1, 0.1, 0.1), Qt::yellow));
        // Removing is refused as well: re-reading page 0 from the document still gives all 3
        // annotations.
        page.page->removeAnnotation(page.annotations.first());
        const std::unique_ptr<Model::Page> again(page.document->page(0));
        const QList<Model::Annotation*> remaining = again->annotations();
        // The re-read annotations are owned here, and the guard deletes them even if the
        // comparison below returns early.
        const auto deleteRemaining = qScopeGuard([&remaining] { qDeleteAll(remaining); });
        QCOMPARE(remaining.size(), 3);
    }

    // Whatever the document calls its file, the proposal stays in the chosen folder.
    void proposedFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "hello.txt"
                               << "hello.txt";
        // Only the last path component survives, whether separated by slashes or backslashes.
        QTest::newRow("parent folders") << "../../x"
                                        << "x";
        QTest::newRow("absolute") << "/etc/passwd"
                                  << "passwd";
        QTest::newRow("backslashes") << "..\\..\\Windows\\evil.dll"
                                     << "evil.dll";
        // When nothing usable is left, as with an empty name, a trailing separator or "..", the
        // name "attachment" is proposed.
        QTest::newRow("empty") << ""
                               << "attachment";
        QTest::newRow("folder only") << "some/folder/"
                                     << "attachment";
        QTest::newRow("dot dot") << "a/.."
                                 << "attachment";
    }

    void proposedFileName()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(FileAttachmentAnnotationWidget::proposedFileName(name), expected);
    }

    // Cancelling writes nothing and keeps the folder; a save remembers its folder for the next
    // proposal; "Save and open..." opens what it saved.
    void saveAttachment()
    {
        const AnnotationPage page;
        std::unique_ptr<QWidget> widget(page.withContents(QStringLiteral("Attached file"))->createWidget());
        auto* attachment = qobject_cast<FileAttachmentAnnotationWidget*>(widget.get());
        // InstantPopup opens the two-action menu on a plain click.
        QCOMPARE(attachment->popupMode(), QToolButton::InstantPopup);
        const QString home = testsupport::temporaryHome();

        // m_answer is still empty, so this first save is a cancel: the proposal is the home folder
        // plus the attachment's own name, and the remembered folder stays home.
        triggerSave(*attachment, false);
        QCOMPARE(m_captions, QStringList{QStringLiteral("Save file attachment")});
        QCOMPARE(m_proposedPaths, QStringList{home + QLatin1String("/hello.txt")});
        QCOMPARE(AppConfig::instance()->lastSavePath(), home);

        // The document stays usable while the dialog is open: its mutex is not held (the
        // non-recursive mutex would block this read for good).
        int pagesDuringDialog = 0;
        // Reading the page count from inside the dialog shows the document is usable during it;
        // the fixture has 1 page.
        m_duringDialog = [&] { pagesDuringDialog = page.document->numberOfPages(); };
        QTemporaryDir dir;
        m_answer = dir.filePath(QStringLiteral("greeting.txt"));
        // Save and open writes the 19-byte attachment, remembers the chosen folder and asks to
        // open exactly the saved file's URL.
        triggerSave(*attachment, true);
        QCOMPARE(pagesDuringDialog, 1);
        QFile saved(m_answer);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("Hello, attachment!\n"));
        QCOMPARE(AppConfig::instance()->lastSavePath(), dir.path());
        QCOMPARE(m_urls.urls, QList<QUrl>{QUrl::fromLocalFile(m_answer)});

        // Cancelling again shows that the next proposal now starts in the folder of the last save.
        m_answer.clear();
        triggerSave(*attachment, false);
        QCOMPARE(m_proposedPaths.last(), dir.filePath(QStringLiteral("hello.txt")));
    }

    // A file that cannot be written, or only in part, leaves nothing behind, says so, keeps the
    // remembered folder and opens nothing. A saved file that cannot be opened stays saved with its
    // folder remembered, and the box says so.
    void saveAttachmentFailure_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("sizeLimit"); // -1: none
        QTest::addColumn<bool>("openRefused");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("saved");

        // %1 is filled with the chosen path by the check below.
        const QString notSaved = QStringLiteral("Could not save file attachment to '%1'.");
        QTest::newRow("folder missing") << "missing/greeting.txt" << -1 << false << notSaved << false;
        // An 8-byte file size limit lets the write start but cuts the 19-byte attachment short, so
        // this row covers a partial write.
        QTest::newRow("disk full") << "greeting.txt" << 8 << false << notSaved << false;
        // The write succeeds here, but m_urls refuses the open.
        QTest::newRow("open fails") << "greeting.txt" << -1 << true
                                    << "Could not open file attachment saved to '%1'." << true;
    }

    void saveAttachmentFailure()
    {
        QFETCH(QString, fileName);
        QFETCH(int, sizeLimit);
        QFETCH(bool, openRefused);
        QFETCH(QString, message);
        QFETCH(bool, saved);
        const AnnotationPage page;
        std::unique_ptr<QWidget> widget(page.withContents(QStringLiteral("Attached file"))->createWidget());
        auto* attachment = qobject_cast<FileAttachmentAnnotationWidget*>(widget.get());
        QTemporaryDir dir;
        m_answer = dir.filePath(fileName);

        m_urls.setRefusing(openRefused);
        // Restores opening even if a check returns early, so later tests can open files.
        const auto allowOpening = qScopeGuard([this] { m_urls.setRefusing(false); });
        if (openRefused) {
            // The refused open must log a warning matching "No such method"; ignoreMessage also
            // fails the row if it never appears.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No such method")));
        }
        testsupport::ShownMessageBox shown;
        testsupport::answerNextMessageBox(QMessageBox::Ok, &shown);
        {
            // The limit lasts only for the save inside this block; -1 becomes RLIM_INFINITY, no
            // limit at all.
            const testsupport::FileSizeLimit limit(sizeLimit < 0 ? RLIM_INFINITY : rlim_t(sizeLimit));
            triggerSave(*attachment, true);
        }
        QCOMPARE(shown.title, QStringLiteral("Warning"));
        QCOMPARE(shown.text, message.arg(m_answer));
        if (saved) {
            QFile file(m_answer);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("Hello, attachment!\n"));
            QCOMPARE(AppConfig::instance()->lastSavePath(), dir.path());
        } else {
            QVERIFY(!QFile::exists(m_answer));
            // No file of any name remains in the folder, so no partial or temporary file was left
            // behind.
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
            QCOMPARE(AppConfig::instance()->lastSavePath(), testsupport::temporaryHome());
        }
        // No URL is recorded in any row, the refused open included.
        QVERIFY(m_urls.urls.isEmpty());
    }
};

PAGEMOOR_TEST_MAIN(tst_PdfAnnotation)
#include "tst_pdfannotation.moc"
