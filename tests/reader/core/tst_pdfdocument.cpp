/*
 * Tests the PDF document model, loaded through the factory from fixture files: page access and its
 * range, layout preferences, the outline, document properties, unlocking with various passwords,
 * the font list model, and saving. Helpers turn results into strings, so a whole outline or
 * property list is compared at once and a failure shows the actual text.
 */
#include "reader/core/PdfDocument.h"
#include "reader/core/PdfDocumentFactory.h"
#include "reader/core/PdfPage.h"
#include "tests/support/TestEnvironment.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

using namespace tesserin;

class tst_PdfDocument : public QObject
{
    Q_OBJECT

private:
    // Wraps the factory's result so it is deleted at the end of each test; callers check it for
    // null before use.
    static std::unique_ptr<Model::Document> load(const QString& name)
    {
        return std::unique_ptr<Model::Document>(
            PdfDocumentFactory::instance()->loadDocument(testsupport::fixturePath(name)));
    }

    // "value" with three decimals, or "keep" for NaN.
    static QString position(qreal value)
    {
        return std::isnan(value) ? QStringLiteral("keep") : QString::number(value, 'f', 3);
    }

    // Writes one line per outline entry, depth first, indented two spaces per level, as "title |
    // page | left top | url"; Section 1.2 at depth 1, for example, becomes "  Section 1.2 | 2 |
    // keep 0.242 | ".
    static void flatten(const Model::Outline& outline, int depth, QStringList* lines)
    {
        for (const Model::Section& section : outline) {
            lines->append(QStringLiteral("%1%2 | %3 | %4 %5 | %6")
                              .arg(QString(depth * 2, QLatin1Char(' ')), section.title)
                              .arg(section.link.page)
                              .arg(position(section.link.left), position(section.link.top),
                                   section.link.urlOrFileName));
            // Outline links carry no boundary; a failure here returns only from this call, and the
            // remaining entries are still listed.
            QVERIFY(section.link.boundary.isEmpty());
            flatten(section.children, depth + 1, lines);
        }
    }

    // An empty QRectF is passed as the area and the tests expect the page's full text back; a
    // missing page yields "<no page>", so a comparison fails with readable text instead of a null
    // dereference.
    static QString pageText(const Model::Document& document, int index)
    {
        std::unique_ptr<Model::Page> page(document.page(index));
        return page ? page->text(QRectF()) : QStringLiteral("<no page>");
    }

private Q_SLOTS:
    void pages()
    {
        const auto document = load(QStringLiteral("pages-12.pdf"));
        QVERIFY(document);
        QCOMPARE(document->numberOfPages(), 12);
        QVERIFY(!document->isLocked());
        // Index 11 is the last of 12 pages; indices just outside the range, and far past it, give
        // no page.
        QCOMPARE(pageText(*document, 11), QStringLiteral("Page 12"));
        for (int index : {-1, 12, 1000}) {
            QVERIFY2(!std::unique_ptr<Model::Page>(document->page(index)),
                     qPrintable(QString::number(index)));
        }
        QCOMPARE(document->saveFilter(), QStringList{QStringLiteral("Portable document format (*.pdf)")});
        QVERIFY(document->canSave());
        QVERIFY(document->canPrint());
        QVERIFY(!document->prefersRightToLeftMode());
    }

    void layoutPreferences_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("preferences"); // continuous, single, two pages, cover page

        QTest::newRow("none") << "layout-none.pdf"
                              << "----";
        QTest::newRow("SinglePage") << "layout-single-page.pdf"
                                    << "-S--";
        // The fixtures follow the PDF page layout values: one column reads as continuous single
        // pages, the two-column values add continuity to the two-page and cover-page modes, and
        // the two-page values do not.
        QTest::newRow("OneColumn") << "layout-one-column.pdf"
                                   << "CS--";
        QTest::newRow("TwoColumnLeft") << "layout-two-column-left.pdf"
                                       << "C-T-";
        QTest::newRow("TwoColumnRight") << "layout-two-column-right.pdf"
                                        << "C--W";
        QTest::newRow("TwoPageLeft") << "layout-two-page-left.pdf"
                                     << "--T-";
        QTest::newRow("TwoPageRight") << "layout-two-page-right.pdf"
                                      << "---W";
    }

    void layoutPreferences()
    {
        QFETCH(QString, file);
        QFETCH(QString, preferences);
        const auto document = load(file);
        QVERIFY(document);
        // The four flags are joined in a fixed order so one comparison covers them all; with no
        // layout given every letter is '-'.
        const QString actual = QString(document->prefersContinuousMode() ? 'C' : '-') +
                               QChar(document->prefersSinglePageMode() ? 'S' : '-') +
                               QChar(document->prefersTwoPagesMode() ? 'T' : '-') +
                               QChar(document->prefersTwoPagesWithCoverPageMode() ? 'W' : '-');
        QCOMPARE(actual, preferences);
    }

    void outline()
    {
        const auto document = load(QStringLiteral("outline.pdf"));
        QVERIFY(document);
        QStringList lines;
        flatten(document->outline(), 0, &lines);
        // Page numbers count from 1, and no entry here keeps a url.
        const QStringList expected{
            QStringLiteral("Chapter 1 | 1 | 0.118 0.091 | "),
            QStringLiteral("  Section 1.1 | 2 | keep keep | "),
            QStringLiteral("    Subsection 1.1.1 | 3 | keep keep | "),
            QStringLiteral("    Subsection 1.1.2 | 3 | 0.163 0.369 | "),
            QStringLiteral("  Section 1.2 | 2 | keep 0.242 | "),
            // Poppler reports page 0 for destinations past the end; raised to the first page.
            QStringLiteral("Beyond the end | 1 | 0.000 0.000 | "),
            QStringLiteral("Named beyond | 1 | keep keep | "),
            // No destination: no page, and the address is not taken.
            QStringLiteral("Website | -1 | keep keep | "),
            QStringLiteral("Chapter 2 | 3 | keep keep | "),
            QStringLiteral("  Section 2.1 | 3 | 0.118 0.495 | "),
        };
        QCOMPARE(lines, expected);

        // A document without an outline gives an empty list.
        QVERIFY(load(QStringLiteral("pages-1.pdf"))->outline().isEmpty());
    }

    void properties_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("rows");

        // For info.pdf the rows must match exactly and in this order, including those for format
        // version, encryption and linearisation.
        QTest::newRow("info") << "info.pdf" << QString()
                              << QStringList{
                                     QStringLiteral("Title=Fixture Title"),
                                     QStringLiteral("Author=Fixture Author"),
                                     QStringLiteral("Subject=Fixture Subject"),
                                     QStringLiteral("Keywords=alpha, beta"),
                                     QStringLiteral("Creator=make_fixtures.py"),
                                     QStringLiteral("Producer=make_fixtures.py"),
                                     QStringLiteral("CreationDate=Tue Jan 2 02:04:05 2024 GMT"),
                                     QStringLiteral("ModDate=Fri Jun 7 08:09:10 2024 GMT"),
                                     // Only an upper-case "D:" marks a date.
                                     QStringLiteral("Note=d:not a date"),
                                     QStringLiteral("PDF version=1.7"),
                                     QStringLiteral("Encrypted=No"),
                                     QStringLiteral("Linearized=No"),
                                 };
        // For the encrypted file only the listed row has to appear among the properties.
        QTest::newRow("encrypted, unlocked") << "encrypted-aes-256.pdf"
                                             << "user" << QStringList{QStringLiteral("Encrypted=Yes")};
    }

    void properties()
    {
        QFETCH(QString, file);
        QFETCH(QString, password);
        QFETCH(QStringList, rows);
        const auto document = load(file);
        QVERIFY(document);
        if (!password.isEmpty()) {
            // unlock() returns whether the document is still locked, so a successful unlock
            // returns false.
            QVERIFY(!document->unlock(password));
        }
        QStringList actual;
        for (const auto& row : document->properties()) {
            actual.append(row.first + QLatin1Char('=') + row.second);
        }
        for (const QString& row : rows) {
            // Every expected row must be present; the failure message lists all actual rows
            // separated by " / ".
            QVERIFY2(actual.contains(row), qPrintable(actual.join(QLatin1String(" / "))));
        }
        if (file == QLatin1String("info.pdf")) {
            QCOMPARE(actual, rows);
        }
    }

    void unlock_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("stillLocked");

        // Each row loads the file afresh, so every password is the first attempt on a locked
        // document.
        QTest::newRow("rc4 wrong") << "encrypted-rc4-128.pdf"
                                   << "wrong" << true;
        // The empty password does not open these files.
        QTest::newRow("rc4 empty") << "encrypted-rc4-128.pdf"
                                   << "" << true;
        QTest::newRow("rc4 user") << "encrypted-rc4-128.pdf"
                                  << "user" << false;
        QTest::newRow("rc4 owner") << "encrypted-rc4-128.pdf"
                                   << "owner" << false;
        // Passwords are case-sensitive: "User" fails where "user" works.
        QTest::newRow("aes wrong") << "encrypted-aes-256.pdf"
                                   << "User" << true;
        QTest::newRow("aes user") << "encrypted-aes-256.pdf"
                                  << "user" << false;
        QTest::newRow("aes owner") << "encrypted-aes-256.pdf"
                                   << "owner" << false;
        // Non-ASCII passwords are checked for both encodings the fixtures use, Latin-1 with RC4
        // and UTF-8 with AES, plus a Cyrillic one; a single changed letter keeps the file locked.
        QTest::newRow("rc4 latin-1 password") << "encrypted-rc4-128-latin1.pdf"
                                              << "pässwörd" << false;
        QTest::newRow("rc4 latin-1 wrong") << "encrypted-rc4-128-latin1.pdf"
                                           << "passwort" << true;
        QTest::newRow("aes utf-8 password") << "encrypted-aes-256-utf8.pdf"
                                            << "pässwörd" << false;
        QTest::newRow("aes utf-8 owner") << "encrypted-aes-256-utf8.pdf"
                                         << "owner" << false;
        QTest::newRow("aes utf-8 wrong") << "encrypted-aes-256-utf8.pdf"
                                         << "passwörd" << true;
        QTest::newRow("aes cyrillic password") << "encrypted-aes-256-cyrillic.pdf"
                                               << "пароль" << false;
        QTest::newRow("aes cyrillic wrong") << "encrypted-aes-256-cyrillic.pdf"
                                            << "пароли" << true;
    }

    void unlock()
    {
        QFETCH(QString, file);
        QFETCH(QString, password);
        QFETCH(bool, stillLocked);

        const auto document = load(file);
        QVERIFY(document);
        QVERIFY(document->isLocked());
        // One expected value covers both the result of unlock() and the lock state afterwards.
        QCOMPARE(document->unlock(password), stillLocked);
        QCOMPARE(document->isLocked(), stillLocked);
        if (!stillLocked) {
            // Each encrypted fixture has 2 pages, read only once unlocked.
            QCOMPARE(document->numberOfPages(), 2);
            QCOMPARE(pageText(*document, 1), QStringLiteral("Encrypted page two"));
        }
    }

    void wrongThenRightPassword()
    {
        const auto document = load(QStringLiteral("encrypted-aes-256-utf8.pdf"));
        QVERIFY(document);
        // A wrong attempt leaves the document locked but does not stop the right password from
        // working afterwards.
        QVERIFY(document->unlock(QStringLiteral("wrong")));
        QVERIFY(!document->unlock(QStringLiteral("pässwörd")));
        QCOMPARE(pageText(*document, 0), QStringLiteral("Encrypted page one"));
    }

    void fonts()
    {
        const auto document = load(QStringLiteral("search.pdf"));
        QVERIFY(document);
        // The caller owns the model, which is created without a parent.
        std::unique_ptr<QAbstractItemModel> fonts(document->fonts());
        QVERIFY(fonts);
        QCOMPARE(fonts->parent(), nullptr);
        // The fixtures share one resource dictionary of the three unembedded standard fonts.
        QCOMPARE(fonts->rowCount(), 3);
        // The model is flat: a row has no children.
        QCOMPARE(fonts->rowCount(fonts->index(0, 0)), 0);
        QCOMPARE(fonts->columnCount(), 5);
        QStringList names;
        for (int row = 0; row < fonts->rowCount(); ++row) {
            names.append(fonts->data(fonts->index(row, 0)).toString());
            // Columns 2 and 3 are Embedded and Subset, per the headers checked below; both read No
            // for these standard fonts.
            QCOMPARE(fonts->data(fonts->index(row, 2)).toString(), QStringLiteral("No"));
            QCOMPARE(fonts->data(fonts->index(row, 3)).toString(), QStringLiteral("No"));
        }
        QVERIFY2(names.contains(QStringLiteral("Courier")), qPrintable(names.join(QLatin1Char(','))));
        QVERIFY(!fonts->data(fonts->index(0, 0), Qt::ToolTipRole).isValid());
        QStringList headers;
        for (int section = 0; section < 5; ++section) {
            headers.append(fonts->headerData(section, Qt::Horizontal).toString());
        }
        QCOMPARE(headers,
                 (QStringList{QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Embedded"),
                              QStringLiteral("Subset"), QStringLiteral("File")}));
        // Only horizontal headers exist; rows have no header and cells no tooltip.
        QVERIFY(!fonts->headerData(0, Qt::Vertical).isValid());
    }

    void saveRefusesTheDocumentsOwnFile_data()
    {
        QTest::addColumn<QString>("target"); // relative to the folder holding the copy
        // All three targets name the copy itself: directly, through a folder and back, and through
        // a symbolic link.
        QTest::newRow("same path") << "copy.pdf";
        QTest::newRow("different spelling") << "./sub/../copy.pdf";
        QTest::newRow("symbolic link") << "link.pdf";
    }

    void saveRefusesTheDocumentsOwnFile()
    {
        QFETCH(QString, target);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString copy = dir.filePath(QStringLiteral("copy.pdf"));
        QVERIFY(QFile::copy(testsupport::fixturePath(QStringLiteral("pages-8.pdf")), copy));
        // sub must exist so that ./sub/../copy.pdf names a real path.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        QVERIFY(QFile::link(copy, dir.filePath(QStringLiteral("link.pdf"))));
        // Taken before loading, so the end can show the refused save left the file untouched.
        const qint64 size = QFileInfo(copy).size();

        std::unique_ptr<Model::Document> document(PdfDocumentFactory::instance()->loadDocument(copy));
        QVERIFY(document);
        QVERIFY(!document->save(dir.path() + QLatin1Char('/') + target, false));
        QCOMPARE(QFileInfo(copy).size(), size);
        // The document stays readable after the refusal, down to its last page.
        QCOMPARE(document->numberOfPages(), 8);
        QCOMPARE(pageText(*document, 7), QStringLiteral("Page 8"));
    }

    void saveElsewhere()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const auto document = load(QStringLiteral("encrypted-rc4-128.pdf"));
        QVERIFY(document);
        // The save happens after unlocking with the user password.
        QVERIFY(!document->unlock(QStringLiteral("user")));

        const QString target = dir.filePath(QStringLiteral("saved.pdf"));
        QVERIFY(document->save(target, true));
        std::unique_ptr<Model::Document> saved(PdfDocumentFactory::instance()->loadDocument(target));
        QVERIFY(saved);
        // The saved copy keeps the encryption: it opens locked and takes the same user password.
        QVERIFY(saved->isLocked());
        QVERIFY(!saved->unlock(QStringLiteral("user")));
        QCOMPARE(saved->numberOfPages(), 2);
        QCOMPARE(pageText(*saved, 0), QStringLiteral("Encrypted page one"));

        // A target that cannot be written fails.
        QVERIFY(!document->save(dir.filePath(QStringLiteral("missing/saved.pdf")), false));
    }
};

PAGEMOOR_TEST_MAIN(tst_PdfDocument)
#include "tst_pdfdocument.moc"
