/*
 * Tests RenderParameters as a copy-on-write value. A copy shares its record until a setter writes
 * to it, and every copy of defaults() shares one record. A freshly built object has its own
 * record, though it holds the same values as the defaults. Equality compares the integer fields
 * exactly and the floating-point fields with a small tolerance, and the result does not depend on
 * which record each side holds.
 */
#include "reader/view/RenderParameters.h"
#include "tests/support/TestEnvironment.h"

using tesserin::RenderParameters;

class tst_RenderParameters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copiesShareUntilWritten()
    {
        RenderParameters a;
        a.setResolution(96, 120);
        // The copy shares a's record; only the setter on b below makes b detach.
        RenderParameters b = a;
        QVERIFY(b.sharesRecordWith(a));

        b.setScaleFactor(2.0);
        QVERIFY(!b.sharesRecordWith(a));
        // Detaching copies the record before the write, so a keeps the default scale of 1 and b
        // keeps the resolution it copied from a.
        QCOMPARE(a.scaleFactor(), 1.0);
        QCOMPARE(b.resolutionY(), 120);
    }

    void defaultsAreSharedAndDefault()
    {
        const RenderParameters copy = RenderParameters::defaults();
        QVERIFY(copy.sharesRecordWith(RenderParameters::defaults()));
        QCOMPARE(copy.resolutionX(), 72);
        QCOMPARE(copy.resolutionY(), 72);
        QCOMPARE(copy.devicePixelRatio(), 1.0);
        QCOMPARE(copy.scaleFactor(), 1.0);
        QCOMPARE(copy.rotation(), tesserin::RotateBy0);
        QCOMPARE(copy.flags(), tesserin::RenderFlags());
        // A new record has the same values but is not the shared one.
        QVERIFY(!RenderParameters().sharesRecordWith(RenderParameters::defaults()));
        // Equality compares values, not records, so a separately built record equals the shared
        // defaults.
        QVERIFY(RenderParameters() == RenderParameters::defaults());
    }

    void equality_data()
    {
        QTest::addColumn<int>("resolutionX");
        QTest::addColumn<qreal>("devicePixelRatio");
        QTest::addColumn<qreal>("scaleFactor");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("equal");

        QTest::newRow("same values") << 72 << 1.0 << 1.0 << 0 << 0 << true;
        // A difference of about 1e-13 still compares equal but 1e-9 does not, so the tolerance
        // lies somewhere between the two.
        QTest::newRow("scale within fuzz") << 72 << 1.0 << 1.0 + 1e-14 << 0 << 0 << true;
        QTest::newRow("ratio within fuzz") << 72 << 1.0000000000001 << 1.0 << 0 << 0 << true;
        QTest::newRow("scale beyond fuzz") << 72 << 1.0 << 1.0 + 1e-9 << 0 << 0 << false;
        QTest::newRow("resolution") << 73 << 1.0 << 1.0 << 0 << 0 << false;
        QTest::newRow("rotation") << 72 << 1.0 << 1.0 << 1 << 0 << false;
        QTest::newRow("flags") << 72 << 1.0 << 1.0 << 0 << int(tesserin::InvertColors) << false;
    }

    void equality()
    {
        QFETCH(int, resolutionX);
        QFETCH(qreal, devicePixelRatio);
        QFETCH(qreal, scaleFactor);
        QFETCH(int, rotation);
        QFETCH(int, flags);
        QFETCH(bool, equal);

        // Only the field under test leaves its default; resolutionY stays at the default 72 in
        // every row.
        RenderParameters other;
        other.setResolution(resolutionX, 72);
        other.setDevicePixelRatio(devicePixelRatio);
        other.setScaleFactor(scaleFactor);
        other.setRotation(static_cast<tesserin::Rotation>(rotation));
        other.setFlags(tesserin::RenderFlags(flags));

        // Each row is checked in both operand orders and through !=, so the operator must be
        // symmetric and != must be its exact negation.
        QCOMPARE(RenderParameters() == other, equal);
        QCOMPARE(other == RenderParameters(), equal);
        QCOMPARE(RenderParameters() != other, !equal);
    }
};

PAGEMOOR_TEST_MAIN(tst_RenderParameters)
#include "tst_renderparameters.moc"
