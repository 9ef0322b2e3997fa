// A transceiver's pages read back through the SFF-8472 formulas give the values it was given,
// whichever calibration it uses.
#include "sfpdecoding.h"
#include "sfptransceiver.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using namespace unitsim;
using namespace unitsim::test;
using Calibration = SfpTransceiver::Calibration;

// Builds the A0 and A2 pages straight from the transceiver rather than over the console, so the
// host-side helpers from sfpdecoding.h decode exactly what the simulator encoded.
SfpPages pagesOf(const SfpTransceiver& sfp, const SfpTransceiver::Readings& readings)
{
    return { sfp.identificationPage(), sfp.diagnosticsPage(readings) };
}

// One test parameter: optical levels are given in dBm and turned into milliwatts as 10^(dBm/10)
// before the transceiver sees them, so -5 dBm becomes about 0.3162 mW.
struct Level
{
    const char* name;
    Calibration calibration;
    double txDbm;
    double rxDbm;
};

// Lets gtest name each parameter set by its label in test names and failure messages.
void PrintTo(const Level& level, std::ostream* os)
{
    *os << level.name;
}

class SfpLevels : public testing::TestWithParam<Level>
{
};

TEST_P(SfpLevels, DecodeToWhatWasMeasured)
{
    const Level& level = GetParam();
    const SfpTransceiver sfp(level.calibration, "SN1");
    // The order of the readings is temperature, supply, bias, transmit and receive power, as the
    // checks below confirm.
    const SfpTransceiver::Readings readings { -3.5, 3.28, 24.4, std::pow(10.0, level.txDbm / 10),
        std::pow(10.0, level.rxDbm / 10) };
    const SfpPages pages = pagesOf(sfp, readings);
    EXPECT_EQ(internallyCalibrated(pages), level.calibration == Calibration::Internal);
    // Counts of 0.1 uW: a weak signal of a few hundred counts rounds by up to 0.02 dB.
    EXPECT_NEAR(txDbm(pages), level.txDbm, 0.02);
    EXPECT_NEAR(rxDbm(pages), level.rxDbm, 0.02);
    // Temperature counts are 1/256 degree, so the tolerance is one count; supply allows two 0.1 mV
    // counts and bias one 2 uA count.
    EXPECT_NEAR(temperatureC(pages), -3.5, 1.0 / 256);
    EXPECT_NEAR(supplyV(pages), 3.28, 0.0002);
    EXPECT_NEAR(biasMa(pages), 24.4, 0.002);
}

// The simulator's values log decodes the readings itself; it must show what a host shows.
TEST_P(SfpLevels, OwnDecodingAgreesWithTheHosts)
{
    const Level& level = GetParam();
    const SfpTransceiver sfp(level.calibration, "SN1");
    const SfpTransceiver::Readings readings { 41.3, 3.31, 18.2, std::pow(10.0, level.txDbm / 10),
        std::pow(10.0, level.rxDbm / 10) };
    const SfpPages pages = pagesOf(sfp, readings);
    // Encodes the readings and decodes them with the simulator's own code; the 1e-9 tolerance
    // demands the same arithmetic as the host formulas, not merely close values.
    const SfpTransceiver::Readings own = sfp.decodedReadings(sfp.readingBytes(readings));
    EXPECT_NEAR(dBm(own.txMw), txDbm(pages), 1e-9);
    EXPECT_NEAR(dBm(own.rxMw), rxDbm(pages), 1e-9);
    EXPECT_NEAR(own.temperatureC, temperatureC(pages), 1e-9);
    EXPECT_NEAR(own.supplyV, supplyV(pages), 1e-9);
    EXPECT_NEAR(own.biasMa, biasMa(pages), 1e-9);
}

// Each pair of optical levels runs under both calibrations; the weak receive level of -18 dBm is
// about 0.01585 mW, roughly 158 counts of 0.1 uW.
INSTANTIATE_TEST_SUITE_P(Calibrations, SfpLevels,
    testing::Values(Level { "InternalTypical", Calibration::Internal, -5.0, -8.5 },
        Level { "InternalStrong", Calibration::Internal, 2.5, -1.0 },
        Level { "InternalWeak", Calibration::Internal, -9.5, -18.0 },
        Level { "ExternalTypical", Calibration::External, -5.0, -8.5 },
        Level { "ExternalStrong", Calibration::External, 2.5, -1.0 },
        Level { "ExternalWeak", Calibration::External, -9.5, -18.0 }));

// The polynomial and the slope must actually be in use, or external calibration tests nothing.
TEST(SfpTransceiver, ExternalCountsDifferFromCalibratedValues)
{
    // 0.3162 mW and 0.1413 mW are about -5 dBm and -8.5 dBm.
    const SfpTransceiver::Readings readings { 30, 3.3, 20, 0.3162, 0.1413 };
    const SfpPages internal = pagesOf(SfpTransceiver(Calibration::Internal, "A"), readings);
    const SfpPages external = pagesOf(SfpTransceiver(Calibration::External, "A"), readings);
    // Different raw counts for the same readings show that the external encoder stores
    // uncalibrated counts that only the constants turn back into values.
    EXPECT_NE(unsigned16(internal.a2, 102), unsigned16(external.a2, 102));
    EXPECT_NE(unsigned16(internal.a2, 104), unsigned16(external.a2, 104));
    EXPECT_NE(unsigned16(internal.a2, 98), unsigned16(external.a2, 98));
    EXPECT_NE(single(external.a2, 64), 0.0f) << "Rx_PWR(2) bends the response";
    // Registers 56 to 91 of A2 hold the receive polynomial and the slope and offset pairs, which
    // must stay zero under internal calibration.
    for (unsigned reg = 56; reg < 92; ++reg)
        EXPECT_EQ(internal.a2.at(reg), 0) << "internal calibration leaves constant " << reg;
}

// With zero counts the external polynomial reduces to its constant term, so this passes only if
// that term gives no positive power and dBm() returns minus infinity.
TEST(SfpTransceiver, DarkReceiverReadsZeroPower)
{
    for (Calibration calibration : { Calibration::Internal, Calibration::External }) {
        const SfpPages pages
            = pagesOf(SfpTransceiver(calibration, "A"), { 30, 3.3, 20, 0.3162, 0.0 });
        EXPECT_EQ(unsigned16(pages.a2, 104), 0u);
        EXPECT_EQ(rxDbm(pages), -std::numeric_limits<double>::infinity());
    }
}

TEST(SfpTransceiver, IdentificationFieldsAndCheckSums)
{
    for (Calibration calibration : { Calibration::Internal, Calibration::External }) {
        const SfpPages pages
            = pagesOf(SfpTransceiver(calibration, "KO2401150999"), { 30, 3.3, 20, 0.3, 0.1 });
        // Adds bytes first through last inclusive and keeps the low 8 bits, as the check codes
        // store; the unsigned start value keeps the sum from wrapping early.
        const auto sum = [](const BoardModel::Bytes& page, unsigned first, unsigned last) {
            return std::uint8_t(std::accumulate(page.begin() + first, page.begin() + last + 1, 0u));
        };
        ASSERT_EQ(pages.a0.size(), 256u);
        ASSERT_EQ(pages.a2.size(), 256u);
        EXPECT_EQ(pages.a0[0], 0x03) << "SFP";
        EXPECT_EQ(pages.a0[2], 0x07) << "LC connector";
        EXPECT_EQ(text(pages, 20, 16), "KESTREL OPTICS  ");
        EXPECT_EQ(text(pages, 40, 16), "KO-1310-LX10    ");
        EXPECT_EQ(text(pages, 56, 4), "A1  ");
        EXPECT_EQ(text(pages, 68, 16), "KO2401150999    ");
        EXPECT_EQ(text(pages, 84, 8), "240115  ");
        EXPECT_EQ(unsigned16(pages.a0, 60), 1310u) << "wavelength";
        EXPECT_TRUE(pages.a0[92] & 0x40) << "diagnostics implemented";
        // Bit 0x20 announces internal and 0x10 external calibration; comparing the two as bools
        // requires exactly one of them set.
        EXPECT_NE(bool(pages.a0[92] & 0x20), bool(pages.a0[92] & 0x10))
            << "exactly one calibration is announced";
        EXPECT_EQ(pages.a0[63], sum(pages.a0, 0, 62)) << "CC_BASE";
        EXPECT_EQ(pages.a0[95], sum(pages.a0, 64, 94)) << "CC_EXT";
        EXPECT_EQ(pages.a2[95], sum(pages.a2, 0, 94)) << "CC_DMI";
    }
}

// Thresholds in the order high alarm, low alarm, high warning, low warning, decoded as hosts do.
struct Limits
{
    double highAlarm, lowAlarm, highWarning, lowWarning;
};

// Each quantity's thresholds are four consecutive 16-bit values, so they sit at first, first+2,
// first+4 and first+6; the quantities start 8 bytes apart.
template <typename Decode> Limits limitsAt(unsigned first, Decode decode)
{
    return { decode(first), decode(first + 2), decode(first + 4), decode(first + 6) };
}

TEST(SfpTransceiver, ThresholdsBracketTypicalValuesInBothCalibrations)
{
    for (Calibration calibration : { Calibration::Internal, Calibration::External }) {
        const SfpPages p = pagesOf(SfpTransceiver(calibration, "A"), { 30, 3.3, 20, 0.3, 0.1 });
        const auto checkOrder = [](const Limits& l, double typical, const char* what) {
            EXPECT_LT(l.lowAlarm, l.lowWarning) << what;
            EXPECT_LT(l.lowWarning, typical) << what;
            EXPECT_LT(typical, l.highWarning) << what;
            EXPECT_LT(l.highWarning, l.highAlarm) << what;
        };
        // The typical values need only lie between the warnings, so they need not match the
        // readings given to the transceiver.
        checkOrder(limitsAt(0, [&p](unsigned r) { return temperatureC(p, r); }), 35, "temp");
        checkOrder(limitsAt(8, [&p](unsigned r) { return supplyV(p, r); }), 3.3, "supply");
        checkOrder(limitsAt(16, [&p](unsigned r) { return biasMa(p, r); }), 21, "bias");
        const Limits tx
            = limitsAt(24, [&p](unsigned r) { return dBm(txMilliwatts(p, unsigned16(p.a2, r))); });
        checkOrder(tx, -5, "tx");
        // 0 dBm and -10 dBm are 1 mW and 0.1 mW, which are 10000 and 1000 counts under internal
        // calibration.
        EXPECT_NEAR(tx.highAlarm, 0, 0.01);
        EXPECT_NEAR(tx.lowAlarm, -10, 0.01);
        const Limits rx
            = limitsAt(32, [&p](unsigned r) { return dBm(rxMilliwatts(p, unsigned16(p.a2, r))); });
        checkOrder(rx, -8.5, "rx");
        // -20 dBm is 0.01 mW, only 100 counts, where one count moves the result by about 0.043 dB,
        // hence the wider tolerance.
        EXPECT_NEAR(rx.lowAlarm, -20, 0.05);
    }
}

} // namespace
