/*
 * Tests the reading-order functions. computeReadingOrder groups character boxes into visual lines,
 * fragments and columns, and the other functions read that result back as copied text, hit
 * indices, selection rectangles, painting and a debug log. The helpers in the anonymous namespace
 * build synthetic glyph rows on a fixed grid. They can also undo a rotation, so the same on-screen
 * layout can be fed in under any rotation. Most checks pair a _data table with a slot that
 * computes an order and compares it with the expected result. The log slots set and clear
 * PAGEMOOR_TEXT_ORDER_LOG, and initTestCase clears it first so the other slots write no report.
 */
#include "reader/view/ReadingOrder.h"

#include "reader/core/Document.h"
#include "reader/core/Page.h"
#include "reader/core/PdfDocumentFactory.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

#include <sys/stat.h>

using tesserin::ReadingOrder;
using tesserin::Rotation;
using tesserin::Model::Character;
using Characters = QList<Character>;

namespace {

// A line of glyphs, each w wide and h high, from x with its top at y. A space becomes a character
// without a box, as the page inserts after a word, and advances by one glyph width.
Characters text(const QString& string, qreal x, qreal y, qreal w = 5, qreal h = 10)
{
    Characters characters;
    for (const QChar c : string) {
        if (c == QLatin1Char(' ')) {
            // An inserted space carries a null box and real set to false; the tests below show
            // that such a character is dropped when no real glyph precedes it.
            characters.append({QStringLiteral(" "), QRectF(), false});
        } else {
            characters.append({QString(c), QRectF(x, y, w, h), true});
        }
        // The pen advances for spaces too. So "ab cd" from x 100 puts c at 115, leaving a 5-point
        // gap, which is the word gap the threshold tests rely on.
        x += w;
    }
    return characters;
}

// A single real glyph with a box of its own, for sizes or positions off text()'s grid, including
// null and non-finite boxes.
Character glyph(const QString& string, const QRectF& box)
{
    return {string, box, true};
}

// Selects from index 0 to the last index. On an empty order the end is -1, which falls under the
// end-before-start case and yields an empty string.
QString wholeText(const ReadingOrder& order, Rotation rotation = tesserin::RotateBy0)
{
    return tesserin::readingOrderSelectedText(order, rotation, 0, order.orderedCharacters.size() - 1);
}

// Collects the column index of every line in reading order; -1 marks a line outside every column,
// such as a spanning title or footer.
QList<int> lineColumns(const ReadingOrder& order)
{
    QList<int> columns;
    for (const tesserin::ReadingOrderLine& line : order.lines) {
        columns.append(line.column);
    }
    return columns;
}

// The transform a page item uses: scaled by the zoom, turned by the rotation (turned first).
QTransform itemTransform(qreal zoom, Rotation rotation)
{
    QTransform transform;
    transform.scale(zoom, zoom);
    // QTransform::rotate after scale applies the turn to a point before the zoom. At zoom 2 and
    // rotation 0, the page point (105, 110) lands on the item point (210, 220).
    transform.rotate(90 * int(rotation));
    return transform;
}

// Characters laid out as they appear once the page is turned, given in the page's own points.
Characters unturned(const Characters& turned, Rotation rotation)
{
    // Inverting the turn that readingOrderRotation gives takes an upright layout back to page
    // points, so computing with the same rotation should see that layout again.
    const QTransform back = tesserin::readingOrderRotation(rotation).inverted();
    Characters characters = turned;
    for (Character& character : characters) {
        // Null boxes of inserted spaces are left null, so they still read as inserted spaces after
        // the mapping.
        if (!character.box.isNull()) {
            character.box = back.mapRect(character.box);
        }
    }
    return characters;
}

// Three-letter labels padded to 35 glyphs: a full line of a column 175 points wide.
QString columnLine(const QString& label)
{
    // With a two-character label such as "L1", the line is 2 + 1 + 32 = 35 glyphs of 5 points, or
    // 175 points; from x 72 it ends at 247.
    return label + QStringLiteral(" ") + QString(32, QLatin1Char('x'));
}

// Rows of a two-column page: a left line from x 72 to 247 and a right line from rightX, 12 points
// apart from y 100. Each row gives a split candidate, at x 284 for the default rightX.
Characters columnRows(int count, qreal rightX = 321)
{
    Characters characters;
    for (int row = 0; row < count; ++row) {
        // The 12-point pitch with 10-point glyphs leaves a 2-point gap between rows. Three rows
        // span y 100 to 134, which is the band the straddling rows measure against.
        const qreal y = 100 + 12 * row;
        characters += text(columnLine(QStringLiteral("L%1").arg(row + 1)), 72, y);
        characters += text(columnLine(QStringLiteral("R%1").arg(row + 1)), rightX, y);
    }
    return characters;
}

QString columnText(const QStringList& labels)
{
    QStringList lines;
    for (const QString& label : labels) {
        // Two-character labels expand to the full lines columnRows builds; any other string, such
        // as a title or a piece of a line, passes through unchanged.
        lines.append(label.size() == 2 ? columnLine(label) : label);
    }
    return lines.join(QLatin1Char('\n'));
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // An unreadable or missing file gives an empty array, so a comparison against expected content
    // fails instead of stopping the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// QTest runs each foo_data slot to fill a table; it then runs foo once per row, and QFETCH reads
// that row's columns.
class tst_ReadingOrder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Clears the log variable so that computeReadingOrder calls before logSettings write no report
    // and leave the default log path untouched.
    void initTestCase() { qunsetenv("PAGEMOOR_TEXT_ORDER_LOG"); }

    void linesAndFragments_data()
    {
        QTest::addColumn<Characters>("characters");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("orderedCount");
        QTest::addColumn<int>("lineCount");

        // "mc" covers x 100-110 and y 100-110, so its centres lie at y 105 and 0.7 of its height
        // is 7.
        const Characters mc = text(QStringLiteral("mc"), 100, 100);
        // Centres 5 apart, within 0.7 of the taller glyph: one visual line.
        QTest::newRow("small glyph on the baseline")
            << (mc + Characters{glyph("2", QRectF(110, 97, 4, 6))}) << QStringLiteral("mc2") << 3 << 1;
        // Centres 9 apart: the superscript opens its own line, above.
        QTest::newRow("superscript") << (mc + Characters{glyph("2", QRectF(110, 93, 4, 6))})
                                     << QStringLiteral("2\nmc") << 3 << 2;
        // The inserted space borrows the box of "b", the last real glyph before it in the list,
        // and sorts right after it.
        QTest::newRow("inserted space after its glyph")
            << (text(QStringLiteral("cd"), 110, 100) + text(QStringLiteral("ab "), 100, 100))
            << QStringLiteral("ab cd") << 5 << 1;
        // A leading space has no real glyph before it to borrow a box from, so it is dropped: only
        // the two letters are ordered.
        QTest::newRow("inserted space before the first glyph")
            << (text(QStringLiteral(" "), 0, 0) + text(QStringLiteral("ab"), 100, 100))
            << QStringLiteral("ab") << 2 << 1;
        // The box-less glyph still counts among the three ordered characters, but it adds nothing
        // to the copied text.
        QTest::newRow("glyph without box")
            << (text(QStringLiteral("a"), 100, 100) + Characters{glyph("x", QRectF())} +
                text(QStringLiteral("b"), 105, 100))
            << QStringLiteral("ab") << 3 << 1;
        // As with a null box, glyphs with a NaN or infinite coordinate stay among the four ordered
        // characters but drop out of the text.
        QTest::newRow("non-finite boxes")
            << (text(QStringLiteral("a"), 100, 100) + Characters{glyph("x", QRectF(qQNaN(), 100, 5, 10))} +
                Characters{glyph("y", QRectF(105, 100, qInf(), 10))} + text(QStringLiteral("b"), 105, 100))
            << QStringLiteral("ab") << 4 << 1;
        // With no real glyphs, nothing is ordered and there are no lines; the check in
        // linesAndFragments also expects no column then.
        QTest::newRow("only inserted spaces") << text(QStringLiteral("  "), 0, 0) << QString() << 0 << 0;
        QTest::newRow("no characters") << Characters() << QString() << 0 << 0;

        // Word gaps of 5 give a threshold of max(3 x 5, 1.2 x 10) = 15.
        const Characters words = text(QStringLiteral("aa bb cc dd"), 100, 100);
        // "aa bb cc dd" from x 100 ends at 155. That makes "ee" at 170 exactly 15 away, and "ee"
        // at 170.5 is 15.5 away.
        QTest::newRow("word gaps") << words << QStringLiteral("aa bb cc dd") << 11 << 1;
        QTest::newRow("gap equal to the threshold")
            << (words + text(QStringLiteral("ee"), 170, 100)) << QStringLiteral("aa bb cc dd ee") << 13 << 1;
        QTest::newRow("gap above the threshold") << (words + text(QStringLiteral("ee"), 170.5, 100))
                                                 << QStringLiteral("aa bb cc dd\nee") << 13 << 2;
        // Gaps up to 0.5 are kerning and do not lower the median.
        QTest::newRow("kerning ignored")
            << (text(QStringLiteral("a"), 100, 100) + text(QStringLiteral("b"), 105.4, 100) +
                text(QStringLiteral("c"), 110.8, 100) + text(QStringLiteral("d"), 128, 100))
            << QStringLiteral("abc d") << 4 << 1;
    }

    // With logging off, the third argument to computeReadingOrder is just the page number that a
    // report would record.
    void linesAndFragments()
    {
        QFETCH(Characters, characters);
        QFETCH(QString, expected);
        QFETCH(int, orderedCount);
        QFETCH(int, lineCount);

        const ReadingOrder order = tesserin::computeReadingOrder(characters, tesserin::RotateBy0, 1);
        QVERIFY(order.valid);
        QCOMPARE(wholeText(order), expected);
        QCOMPARE(order.orderedCharacters.size(), orderedCount);
        QCOMPARE(order.lines.size(), lineCount);
        // A column exists exactly when something was ordered; a single-column page never has a
        // line outside it.
        QCOMPARE(order.columns.size(), orderedCount > 0 ? 1 : 0);
    }

    void columns_data()
    {
        QTest::addColumn<Characters>("characters");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QList<int>>("columns");
        QTest::addColumn<int>("columnCount");

        // Three rows give three split candidates at x 284, midway between the left lines' end at
        // 247 and the right lines' start at 321.
        const Characters rows = columnRows(3);
        const QStringList columnOrder = {"L1", "L2", "L3", "R1", "R2", "R3"};
        const QString straddling = QStringLiteral("this line runs over the split of the page"
                                                  " and on into the right column");
        // Cut by glyph centres at x 284: the "a" of "and" (282-287) lies right of it.
        const QString leftPiece = QStringLiteral("this line runs over the split of the page");
        const QString rightPiece = QStringLiteral("and on into the right column");

        // Two candidates are too few to split the page: every line stays in column 0 and is read
        // row by row across the page.
        QTest::newRow("two candidates")
            << columnRows(2) << columnText({"L1", "R1", "L2", "R2"}) << QList<int>{0, 0, 0, 0} << 1;
        QTest::newRow("three candidates")
            << rows << columnText(columnOrder) << QList<int>{0, 0, 0, 1, 1, 1} << 2;
        // "Title Across Both" runs from 250 to 335 across the split and sits above the band, so it
        // gets no column and reads first.
        QTest::newRow("title above the band") << (text(QStringLiteral("Title Across Both"), 250, 60) + rows)
                                              << columnText(QStringList{"Title Across Both"} + columnOrder)
                                              << QList<int>{-1, 0, 0, 0, 1, 1, 1} << 2;
        // In column 0 and far above its first line: a paragraph break.
        QTest::newRow("title in the left half")
            << (text(QStringLiteral("Left Title"), 72, 60) + rows)
            << (QStringLiteral("Left Title\n\n") + columnText(columnOrder)) << QList<int>{0, 0, 0, 0, 1, 1, 1}
            << 2;
        // The footer spans 250 to 330 across the split, below the band, so it gets column -1 and
        // reads last.
        QTest::newRow("footer") << (rows + text(QStringLiteral("Page footer line"), 250, 200))
                                << columnText(columnOrder + QStringList{"Page footer line"})
                                << QList<int>{0, 0, 0, 1, 1, 1, -1} << 2;
        // 136 + 5 lies within two median heights of the band's bottom (134).
        QTest::newRow("straddling inside the band")
            << (rows + text(straddling, 72, 136))
            << columnText({"L1", "L2", "L3", leftPiece, "R1", "R2", "R3", rightPiece})
            << QList<int>{0, 0, 0, 0, 1, 1, 1, 1} << 2;
        // At y 150 the centre is 155, which is 21 below 134 and beyond two heights of 10. The
        // whole line stays uncut and follows both columns.
        QTest::newRow("straddling outside the band")
            << (rows + text(straddling, 72, 150)) << columnText(columnOrder + QStringList{straddling})
            << QList<int>{0, 0, 0, 1, 1, 1, -1} << 2;
        // "edge" from 264 ends on 284, and its last centre at 281.5 lies left of the split, so all
        // of it joins column 0.
        QTest::newRow("right edge on the split") << (rows + text(QStringLiteral("edge"), 264, 136))
                                                 << columnText({"L1", "L2", "L3", "edge", "R1", "R2", "R3"})
                                                 << QList<int>{0, 0, 0, 0, 1, 1, 1} << 2;
        // Starting at 284, the first glyph's centre lies at 286.5, right of the split, so the line
        // joins the right column.
        QTest::newRow("left edge on the split")
            << (rows + text(QStringLiteral("edge"), 284, 136))
            << columnText(columnOrder + QStringList{"edge"}) << QList<int>{0, 0, 0, 1, 1, 1, 1} << 2;
    }

    void columns()
    {
        QFETCH(Characters, characters);
        QFETCH(QString, expected);
        QFETCH(QList<int>, columns);
        QFETCH(int, columnCount);

        const ReadingOrder order = tesserin::computeReadingOrder(characters, tesserin::RotateBy0, 1);
        QCOMPARE(wholeText(order), expected);
        QCOMPARE(lineColumns(order), columns);
        QCOMPARE(order.columns.size(), columnCount);
        if (columnCount == 2) {
            // Each column is the union of its fragments, widened by 6 on both sides.
            QCOMPARE(order.columns.at(0).left(), 66.0);
            QCOMPARE(order.columns.at(1).right(), 502.0);
        }
    }

    // An article page listed row by row across both columns, as a physical-layout extraction
    // gives it; the copied page must read the title, the left column, the right column, the footer.
    void articlePage()
    {
        // Empty strings add no characters, so each blank row only leaves a 12-point vertical gap
        // inside its column.
        const QStringList left = {"Readers expect copied text to follow",
                                  "the columns of a page and never rows.",
                                  "Short closing line.",
                                  "",
                                  "",
                                  "A second paragraph starts after a gap",
                                  "that is wider than the usual leading,",
                                  "so the copy keeps an empty line."};
        const QStringList right = {"The right column begins at the top and",
                                   "continues below with its own lines of",
                                   "text until the first paragraph is done",
                                   "and the column breaks once again here.",
                                   "",
                                   "",
                                   "Its last paragraph holds two lines and",
                                   "then the page ends."};
        // The title spans 194 to 418 across the split, and the expected text puts no empty line
        // after it, unlike the left-half title in columns_data.
        Characters characters = text(QStringLiteral("Reading Order in Two Columns"), 194, 50, 8, 16);
        for (int row = 0; row < left.size(); ++row) {
            characters += text(left.at(row), 72, 100 + 12 * row);
            characters += text(right.at(row), 321, 100 + 12 * row);
        }
        characters += text(QStringLiteral("Journal of Examples, page 1"), 240, 740);

        const ReadingOrder order = tesserin::computeReadingOrder(characters, tesserin::RotateBy0, 1);
        // Two blank rows make a 36-point gap between line tops. That gap gives the single empty
        // line within each column, while a column change adds just a newline.
        QCOMPARE(wholeText(order), QStringLiteral("Reading Order in Two Columns\n"
                                                  "Readers expect copied text to follow\n"
                                                  "the columns of a page and never rows.\n"
                                                  "Short closing line.\n"
                                                  "\n"
                                                  "A second paragraph starts after a gap\n"
                                                  "that is wider than the usual leading,\n"
                                                  "so the copy keeps an empty line.\n"
                                                  "The right column begins at the top and\n"
                                                  "continues below with its own lines of\n"
                                                  "text until the first paragraph is done\n"
                                                  "and the column breaks once again here.\n"
                                                  "\n"
                                                  "Its last paragraph holds two lines and\n"
                                                  "then the page ends.\n"
                                                  "Journal of Examples, page 1"));
    }

    void hits_data()
    {
        QTest::addColumn<QPointF>("pos");
        QTest::addColumn<bool>("nearest");
        QTest::addColumn<qreal>("zoom");
        QTest::addColumn<int>("expected");

        // Line 1 "abc def": a 100-110, c 120-130, d 140-150, f 160-170 at y 100-120; indices
        // a0 b1 c2 (space)3 d4 e5 f6. Line 2 "ghi" at y 150-170: g7 h8 i9.
        QTest::newRow("on a glyph") << QPointF(105, 110) << false << 1.0 << 0;
        QTest::newRow("6 to the left") << QPointF(94, 110) << false << 1.0 << 0;
        QTest::newRow("6.5 to the left") << QPointF(93.5, 110) << false << 1.0 << -1;
        QTest::newRow("6.5 to the left, nearest") << QPointF(93.5, 110) << true << 1.0 << 0;
        // The nearest search has a limit too: 11 left of "a" finds nothing.
        QTest::newRow("11 to the left, nearest") << QPointF(89, 110) << true << 1.0 << -1;
        QTest::newRow("8 above") << QPointF(105, 92) << false << 1.0 << 0;
        QTest::newRow("8.5 above") << QPointF(105, 91.5) << false << 1.0 << -1;
        QTest::newRow("8.5 above, nearest") << QPointF(105, 91.5) << true << 1.0 << 0;
        QTest::newRow("gap nearer line 1") << QPointF(125, 131) << true << 1.0 << 2;
        QTest::newRow("gap nearer line 1, exact") << QPointF(125, 131) << false << 1.0 << -1;
        QTest::newRow("gap nearer line 2") << QPointF(125, 137) << true << 1.0 << 9;
        QTest::newRow("past the end of line 2") << QPointF(150, 160) << true << 1.0 << 9;
        QTest::newRow("far below") << QPointF(125, 200) << true << 1.0 << -1;
        // The tolerance is a pointer distance: item units whatever the zoom.
        QTest::newRow("zoom 2, 5 to the left") << QPointF(195, 220) << false << 2.0 << 0;
        QTest::newRow("zoom 2, 7 to the left") << QPointF(193, 220) << false << 2.0 << -1;
        // At zoom 0.5, (44.5, 55) is page x 89, 11 points left of "a", yet only 5.5 item units, so
        // it hits.
        QTest::newRow("zoom 0.5, 5.5 to the left") << QPointF(44.5, 55) << false << 0.5 << 0;
    }

    void hits()
    {
        QFETCH(QPointF, pos);
        QFETCH(bool, nearest);
        QFETCH(qreal, zoom);
        QFETCH(int, expected);

        const ReadingOrder order = tesserin::computeReadingOrder(
            text(QStringLiteral("abc def"), 100, 100, 10, 20) + text(QStringLiteral("ghi"), 100, 150, 10, 20),
            tesserin::RotateBy0, 1);
        QCOMPARE(tesserin::readingOrderIndexAt(order, tesserin::RotateBy0,
                                               itemTransform(zoom, tesserin::RotateBy0), pos, nearest),
                 expected);
    }

    // Lines closer than the tolerance: a point within the tolerance of both lines takes the glyph
    // under it, else the nearest glyph, the earlier one on a tie.
    void hitsBetweenTightLines_data()
    {
        QTest::addColumn<QPointF>("pos");
        QTest::addColumn<qreal>("zoom");
        QTest::addColumn<int>("expected");

        // "ab" at y 100-110 and "cd" at y 112-122, glyphs 10 wide from x 100: a0 b1 c2 d3.
        QTest::newRow("top of the second line") << QPointF(105, 113) << 1.0 << 2;
        // The first two rows lie inside a glyph and take it, even though each also lies within
        // reach of the other line.
        QTest::newRow("bottom of the first line") << QPointF(105, 109) << 1.0 << 0;
        QTest::newRow("gap, nearer the first line") << QPointF(105, 110.5) << 1.0 << 0;
        QTest::newRow("gap, nearer the second line") << QPointF(105, 111.5) << 1.0 << 2;
        // At y 111 the point is 1 from each line; the tie goes to "a", the earlier index.
        QTest::newRow("gap, midway") << QPointF(105, 111) << 1.0 << 0;
        // At 123 the point is 3 right of "d", which ends at 120, so "d" is the nearest glyph.
        QTest::newRow("beside the second line's end") << QPointF(123, 113) << 1.0 << 3;
        // Item (210, 226) at zoom 2 maps back to page (105, 113), inside "c".
        QTest::newRow("zoom 2, top of the second line") << QPointF(210, 226) << 2.0 << 2;
    }

    void hitsBetweenTightLines()
    {
        QFETCH(QPointF, pos);
        QFETCH(qreal, zoom);
        QFETCH(int, expected);

        const ReadingOrder order = tesserin::computeReadingOrder(
            text(QStringLiteral("ab"), 100, 100, 10, 10) + text(QStringLiteral("cd"), 100, 112, 10, 10),
            tesserin::RotateBy0, 1);
        QCOMPARE(order.lines.size(), 2);
        QCOMPARE(tesserin::readingOrderIndexAt(order, tesserin::RotateBy0,
                                               itemTransform(zoom, tesserin::RotateBy0), pos, false),
                 expected);
    }

    // Columns 16 apart: their rectangles, widened by 6, leave a gap of 4. A press in it lies
    // level with the first line of both columns; the column nearer to it wins.
    void nearestColumn_data()
    {
        QTest::addColumn<QPointF>("pos");
        QTest::addColumn<int>("expected");
        // Left lines end at 247 and right lines start at 263. Widened columns end at 253 and start
        // at 257, so x 255.5 lies nearer the right one.
        QTest::newRow("nearer the right column") << QPointF(255.5, 105) << 105;
        // Each line orders 35 characters, the space included, so index 34 is the last glyph of L1
        // and index 105 is the first glyph of R1.
        QTest::newRow("nearer the left column") << QPointF(254.5, 105) << 34;
        QTest::newRow("midway: the earlier line") << QPointF(255, 105) << 34;
    }

    void nearestColumn()
    {
        QFETCH(QPointF, pos);
        QFETCH(int, expected);
        const ReadingOrder order = tesserin::computeReadingOrder(columnRows(3, 263), tesserin::RotateBy0, 1);
        QCOMPARE(lineColumns(order), (QList<int>{0, 0, 0, 1, 1, 1}));
        // At x 255 the nearest glyphs are 8 points away on either side, beyond the exact-hit
        // reach, so only the nearest search returns an index.
        QCOMPARE(tesserin::readingOrderIndexAt(order, tesserin::RotateBy0, QTransform(), pos, false), -1);
        QCOMPARE(tesserin::readingOrderIndexAt(order, tesserin::RotateBy0, QTransform(), pos, true),
                 expected);
    }

    void emptyOrder()
    {
        // Every reader tolerates the empty order: no index, no text and no rectangles, even for a
        // range such as 0 to 10 that exceeds it.
        const ReadingOrder order = tesserin::computeReadingOrder({}, tesserin::RotateBy0, 1);
        QCOMPARE(tesserin::readingOrderIndexAt(order, tesserin::RotateBy0, QTransform(), QPointF(0, 0), true),
                 -1);
        QCOMPARE(tesserin::readingOrderSelectedText(order, tesserin::RotateBy0, 0, 10), QString());
        QVERIFY(tesserin::readingOrderSelectionRects(order, QTransform(), 0, 10).isEmpty());
    }

    void selectedText_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("expected");

        // "one" 0-2, "two" 3-5, "three" 6-10 (18 below "two": 1.8 heights), "four" 11-14 (18.5 below).
        QTest::newRow("whole page") << 0 << 14 << QStringLiteral("one\ntwo\nthree\n\nfour");
        // A partial selection still gets its line break: "ne" from "one" and "tw" from "two".
        QTest::newRow("inside words") << 1 << 4 << QStringLiteral("ne\ntw");
        QTest::newRow("one character") << 7 << 7 << QStringLiteral("h");
        // An end past the last index, here 99, is clamped to index 14, the last of "four".
        QTest::newRow("past the end") << 12 << 99 << QStringLiteral("our");
        QTest::newRow("no selection") << -1 << -1 << QString();
        QTest::newRow("end before start") << 5 << 4 << QString();
    }

    void selectedText()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, expected);

        const ReadingOrder order = tesserin::computeReadingOrder(
            text(QStringLiteral("one"), 100, 100) + text(QStringLiteral("two"), 100, 112) +
                text(QStringLiteral("three"), 100, 140) + text(QStringLiteral("four"), 100, 168.5),
            tesserin::RotateBy0, 1);
        QCOMPARE(tesserin::readingOrderSelectedText(order, tesserin::RotateBy0, start, end), expected);
    }

    void selectionRects()
    {
        const ReadingOrder order = tesserin::computeReadingOrder(text(QStringLiteral("ab cd"), 100, 100) +
                                                                     text(QStringLiteral("ef"), 100, 112),
                                                                 tesserin::RotateBy0, 1);
        // From "b" to "e": part of each line, the inserted space adding no box.
        const QList<QRectF> rects =
            tesserin::readingOrderSelectionRects(order, itemTransform(2, tesserin::RotateBy0), 1, 5);
        // b to d spans page x 105-125 and y 100-110, or item 210-250 and 200-220 at zoom 2. A
        // 1-unit pad gives (209, 199, 42, 22). The "e" at 100-105, 112-122 gives (199, 223, 12,
        // 22).
        QCOMPARE(rects, (QList<QRectF>{QRectF(209, 199, 42, 22), QRectF(199, 223, 12, 22)}));

        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::red);
        tesserin::paintReadingOrderSelection(&painter, order, itemTransform(2, tesserin::RotateBy0), 1, 5);
        // The pen set before painting is still in place afterwards.
        QCOMPARE(painter.pen().color(), QColor(Qt::red));
        painter.end();
        // Pixel (230, 210) lies inside the first rectangle; (230, 230) is below it and right of
        // the second rectangle, which ends at 211.
        const QColor selected = image.pixelColor(230, 210);
        QVERIFY2(selected != QColor(Qt::white) && selected.blue() > selected.red(),
                 qPrintable(selected.name()));
        QCOMPARE(image.pixelColor(230, 230), QColor(Qt::white));
    }

    // The order lives in page points turned by the rotation: the same layout seen on screen gives
    // the same order under every rotation, and every zoom level hits the same characters.
    void zoomAndRotation_data()
    {
        QTest::addColumn<Rotation>("rotation");
        QTest::newRow("0") << tesserin::RotateBy0;
        QTest::newRow("90") << tesserin::RotateBy90;
        QTest::newRow("180") << tesserin::RotateBy180;
        QTest::newRow("270") << tesserin::RotateBy270;
    }

    void zoomAndRotation()
    {
        QFETCH(Rotation, rotation);

        const ReadingOrder columnsUpright =
            tesserin::computeReadingOrder(columnRows(3), tesserin::RotateBy0, 1);
        const ReadingOrder columnsTurned =
            tesserin::computeReadingOrder(unturned(columnRows(3), rotation), rotation, 1);
        QCOMPARE(wholeText(columnsTurned, rotation), wholeText(columnsUpright));
        QCOMPARE(columnsTurned.columns, columnsUpright.columns);

        // With 24-point glyphs, "ab cd" is a 100-124, b 124-148, a space, c 172-196 and d 196-220;
        // "efg" sits at y 130-150. Ordered, "d" is index 4 of 8.
        const Characters screen =
            text(QStringLiteral("ab cd"), 100, 100, 24, 20) + text(QStringLiteral("efg"), 100, 130, 24, 20);
        const ReadingOrder order = tesserin::computeReadingOrder(unturned(screen, rotation), rotation, 1);
        QCOMPARE(wholeText(order, rotation), QStringLiteral("ab cd\nefg"));
        QCOMPARE(order.orderedCharacters.size(), 8);

        const QList<QRectF> unitRects =
            tesserin::readingOrderSelectionRects(order, itemTransform(1, rotation), 0, 7);
        for (const qreal zoom : {0.75, 1.5, 3.0}) {
            const QTransform transform = itemTransform(zoom, rotation);
            for (int i = 0; i < order.orderedCharacters.size(); ++i) {
                const tesserin::Model::Character& character = order.orderedCharacters.at(i);
                if (!character.real) {
                    continue;
                }
                // A real glyph's box centre, mapped by the item transform, must hit that same
                // glyph at every zoom.
                const QPointF centre = transform.map(character.box.center());
                QCOMPARE(tesserin::readingOrderIndexAt(order, rotation, transform, centre, false), i);
            }
            // Between the lines, just past the end of the first line: its last glyph "d". The
            // scale-free space reaches item coordinates through the zoom alone.
            const QPointF pastEnd = QPointF(225, 112) * zoom;
            QCOMPARE(tesserin::readingOrderIndexAt(order, rotation, transform, pastEnd, true), 4);

            const QList<QRectF> rects = tesserin::readingOrderSelectionRects(order, transform, 0, 7);
            QCOMPARE(rects.size(), unitRects.size());
            for (int i = 0; i < rects.size(); ++i) {
                // The 1-unit pad is in item units whatever the zoom. Stripping it, scaling by the
                // zoom and padding again must reproduce the rectangle at that zoom.
                const QRectF expected = QTransform::fromScale(zoom, zoom)
                                            .mapRect(unitRects.at(i).adjusted(1, 1, -1, -1))
                                            .adjusted(-1, -1, 1, 1);
                QCOMPARE(rects.at(i), expected);
            }
        }
    }

    void normalizeTextForLog_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Whitespace runs collapse to single spaces and the ends are trimmed. A result of 240
        // characters or more is cut to 240 with "..." appended, and 239 passes unchanged.
        QTest::newRow("white space runs") << QStringLiteral(" a \t\n b  ") << QStringLiteral("a b");
        QTest::newRow("240 characters")
            << QString(240, QLatin1Char('a')) << QString(240, QLatin1Char('a')) + "...";
        QTest::newRow("longer") << QString(300, QLatin1Char('a')) << QString(240, QLatin1Char('a')) + "...";
        QTest::newRow("239 characters") << QString(239, QLatin1Char('a')) << QString(239, QLatin1Char('a'));
    }

    void normalizeTextForLog()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QList<tesserin::ReadingOrderCharacter> characters;
        for (const QChar c : input) {
            // Each input character becomes a box-less, non-real entry; only the text matters here.
            characters.append({QString(c), QRectF(), false, QRectF(), 0});
        }
        QCOMPARE(tesserin::normalizeTextForLog(characters), expected);
    }

    void logSettings_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("path");

        // Unset, empty and "1" all lead to this default path; "0" disables the log yet is reported
        // as the path itself; any other value enables the log and names the file.
        const QString temporary = QDir::tempPath() + QStringLiteral("/pagemoor_text_order.log");
        QTest::newRow("unset") << QByteArray() << false << temporary;
        QTest::newRow("empty") << QByteArray("") << false << temporary;
        QTest::newRow("zero") << QByteArray("0") << false << QStringLiteral("0");
        QTest::newRow("one") << QByteArray("1") << true << temporary;
        QTest::newRow("custom path") << QByteArray("/some/where/order.log") << true
                                     << QStringLiteral("/some/where/order.log");
    }

    void logSettings()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, enabled);
        QFETCH(QString, path);

        // A default QByteArray is null while QByteArray("") is not, which keeps the unset row
        // apart from the empty row.
        if (value.isNull()) {
            qunsetenv("PAGEMOOR_TEXT_ORDER_LOG");
        } else {
            qputenv("PAGEMOOR_TEXT_ORDER_LOG", value);
        }
        QCOMPARE(tesserin::readingOrderLogEnabled(), enabled);
        QCOMPARE(tesserin::readingOrderLogPath(), path);
        if (!enabled) {
            // Nothing is written, not even the replacement of an old file.
            const QString defaultPath = QDir::tempPath() + QStringLiteral("/pagemoor_text_order.log");
            // With the log disabled, neither computing an order nor a direct write may create a
            // file at the default path, and the write reports failure.
            tesserin::computeReadingOrder(text(QStringLiteral("ab"), 0, 0), tesserin::RotateBy0, 1);
            QVERIFY(!tesserin::writeReadingOrderLog(1, 0, 0, 0, 0, {}, {}, {}, {}));
            QVERIFY(!QFile::exists(defaultPath));
        }
        // Leaves the variable unset so later slots start with logging off.
        qunsetenv("PAGEMOOR_TEXT_ORDER_LOG");
    }

    // The first report of the process replaces a link planted at the path instead of following
    // it; later reports are appended; a link planted later makes the report fail, not follow it.
    void logFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The regular file "victim" holds "keep me"; a link to it is then planted at the default
        // log path.
        const QString victim = dir.filePath(QStringLiteral("victim"));
        {
            QFile file(victim);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("keep me");
        }
        const QString path = QDir::tempPath() + QStringLiteral("/pagemoor_text_order.log");
        QVERIFY(QFile::link(victim, path));
        qputenv("PAGEMOOR_TEXT_ORDER_LOG", "1");

        // logSettings computes orders only while logging is disabled, so this call writes the
        // first report of the process, for page 2.
        tesserin::computeReadingOrder(text(QStringLiteral("ab cd"), 10, 20), tesserin::RotateBy0, 2);
        QCOMPARE(readFile(victim), QByteArray("keep me"));
        QVERIFY(!QFileInfo(path).isSymLink());
        // Only the owner may read the report: the group and others read bits must both be clear.
        QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        QString report = QString::fromUtf8(readFile(path));
        // The timestamp varies from run to run, so it is replaced with "T" before comparing.
        report.replace(
            QRegularExpression(QStringLiteral(" time=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\S* ")),
            QStringLiteral(" time=T "));
        // "ab cd" from x 10 is five 5-point characters, so w is 25. Its one word gap of 5 gives
        // the threshold max(3 x 5, 1.2 x 10) = 15.
        QCOMPARE(
            report,
            QStringLiteral(
                "\n=== Text order page=2 time=T sourceChars=5 orderedChars=5 visualLines=1 fragments=1 "
                "columns=1 ===\n"
                "COLUMN raw=0 rect=(x=10.00 y=20.00 w=25.00 h=10.00)\n"
                "COLUMN_ORDER 0\n"
                "-- visual fragments before column ordering --\n"
                "VISUAL line=0 fragment=0 threshold=15.00 rect=(x=10.00 y=20.00 w=25.00 h=10.00) "
                "text=\"ab cd\"\n"
                "-- final character order used by selection/copy --\n"
                "ORDER column=0 line=0 range=0-4 rect=(x=10.00 y=20.00 w=25.00 h=10.00) text=\"ab cd\"\n"));

        // A page without characters: zero counts and "COLUMN_ORDER" alone.
        tesserin::computeReadingOrder({}, tesserin::RotateBy0, 3);
        // The report for page 3 is appended, so the file now holds two headers.
        report = QString::fromUtf8(readFile(path));
        QCOMPARE(report.count(QStringLiteral("=== Text order page=")), 2);
        QVERIFY(report.contains(
            QStringLiteral(" sourceChars=0 orderedChars=0 visualLines=0 fragments=0 columns=0 ===\n"
                           "COLUMN_ORDER\n"
                           "-- visual fragments before column ordering --\n"
                           "-- final character order used by selection/copy --\n")));

        // A custom path with a link planted after the first report: nothing is written through it.
        const QString custom = dir.filePath(QStringLiteral("custom.log"));
        QVERIFY(QFile::link(victim, custom));
        qputenv("PAGEMOOR_TEXT_ORDER_LOG", QFile::encodeName(custom));
        const ReadingOrder order =
            tesserin::computeReadingOrder(text(QStringLiteral("ab"), 0, 0), tesserin::RotateBy0, 1);
        QVERIFY(order.valid);
        QCOMPARE(order.orderedCharacters.size(), 2);
        // Logging through the planted link fails, but the order computed just before is still
        // valid and complete; "victim" keeps its content.
        QVERIFY(!tesserin::writeReadingOrderLog(1, 0, 0, 0, 0, {}, {}, {}, {}));
        QCOMPARE(readFile(victim), QByteArray("keep me"));

        // A pipe planted there would block the opening for a writer until some reader came.
        QVERIFY(QFile::remove(custom));
        // mkfifo returns 0 on success. The write below must return false rather than block while
        // no reader opens the pipe.
        QCOMPARE(::mkfifo(QFile::encodeName(custom).constData(), 0600), 0);
        QVERIFY(!tesserin::writeReadingOrderLog(1, 0, 0, 0, 0, {}, {}, {}, {}));

        QVERIFY(QFile::remove(custom));
        // With the path free, the write creates the file; its first argument appears as the page
        // number in the header.
        QVERIFY(tesserin::writeReadingOrderLog(1, 0, 0, 0, 0, {}, {}, {}, {}));
        QVERIFY(readFile(custom).startsWith("\n=== Text order page=1 "));
        qunsetenv("PAGEMOOR_TEXT_ORDER_LOG");
    }

    // The copied text of a real two-column article follows the columns exactly: title, left
    // column, right column, footer; paragraphs of a column separated by an empty line.
    void twoColumnFixtureCopiesInColumnOrder()
    {
        // The unique_ptr objects own the loaded document and its page and free them when the slot
        // returns.
        std::unique_ptr<tesserin::Model::Document> document(
            tesserin::PdfDocumentFactory::instance()->loadDocument(
                testsupport::fixturePath(QStringLiteral("two-column.pdf"))));
        QVERIFY(document);
        std::unique_ptr<tesserin::Model::Page> page(document->page(0));
        QVERIFY(page);
        QFile expectedFile(testsupport::fixturePath(QStringLiteral("expected/two-column.txt")));
        QVERIFY(expectedFile.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString expected = QString::fromUtf8(expectedFile.readAll());

        // Only rotation 0 is checked against the fixture text.
        for (tesserin::Rotation rotation : {tesserin::RotateBy0}) {
            const tesserin::ReadingOrder order =
                tesserin::computeReadingOrder(page->characters(), rotation, 1);
            QCOMPARE(order.columns.size(), 2);
            // The size is cast to int so the end index of the whole-page selection is an int.
            const int last = int(order.orderedCharacters.size()) - 1;
            QCOMPARE(tesserin::readingOrderSelectedText(order, rotation, 0, last), expected);
        }
    }
};

PAGEMOOR_TEST_MAIN(tst_ReadingOrder)
#include "tst_readingorder.moc"
