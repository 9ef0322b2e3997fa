#include "qmrboard.h"

#include <cmath>
#include <stdexcept>

namespace unitsim {

namespace {

// Page addresses of the near side; the far side adds kFarSide.
constexpr unsigned kFarSide = 0x20;
constexpr unsigned kSfpIdentification = 0x38;
constexpr unsigned kSfpDiagnostics = 0x39;
constexpr unsigned kSettingsMemory = 0x40; // EEPROM6
constexpr unsigned kStatusPage = 0x42; // FPGA0
constexpr unsigned kControlPage = 0x43; // FPGA1
constexpr unsigned kFirstDxPage = 0x46;
constexpr unsigned kLastDxPage = 0x49;
constexpr unsigned kFirstMsPage = 0x4A;
constexpr unsigned kLastCardPage = 0x51;

// Control page registers.
constexpr unsigned kSettingsValid = 0x01;
constexpr unsigned kLockRegister = 0x06;
constexpr unsigned kNearStatisticsReset = 0x07;
constexpr unsigned kFarStatisticsReset = 0x87;
constexpr unsigned kFarSettingsWindow = 0x82;
constexpr unsigned kFarSettingsTrigger = 0x83;
constexpr unsigned kFarConfiguration = 0x01; // where the window lands in the far EEPROM6

// Status page registers.
constexpr unsigned kFpgaRevision = 0x02;
constexpr unsigned kLinkStatus = 0x06;
constexpr std::uint8_t kNoLight = 0x08; // bit 3: no light on the receiving fibre
constexpr std::uint8_t kLinkUp = 0x10; // bit 4: optical link synchronised
constexpr std::uint8_t kEthernetCarried = 0x20; // bit 5: Ethernet frames cross the link
constexpr std::uint8_t kLinkBits = kNoLight | kLinkUp | kEthernetCarried;
constexpr unsigned kJunctionTemperature = 0xA8;
constexpr unsigned kFirstLockingRevision = 0xA5;

// Cards.
constexpr unsigned kPartNumber = 0x01;
constexpr unsigned kCardRevision = 0x05;
constexpr unsigned kCardRole = 0x09; // bit 0
constexpr unsigned kPositions = 4;
constexpr unsigned kCardLockRegister = 0x06;
constexpr unsigned kDxLockRegister = 0xC5;
constexpr unsigned kFirstDxSetting = 0xC0;

// About 45 degrees C in the FPGA's 12-bit temperature counts.
constexpr int kJunctionNominal = 2586;
constexpr int kJunctionSpread = 3;

struct DefaultRegister
{
    unsigned page;
    unsigned reg;
    BoardModel::Bytes bytes;
};

// A healthy console/remote pair on firmware with the write lock; screens fill in more later.
const DefaultRegister kBothSides[] = {
    { kStatusPage, kFpgaRevision, { 0xC2 } },
    { kStatusPage, 0x05, { 0x13 } }, // PCBA revision code 0x10, firmware number 3
    { kStatusPage, 0x06, { 0x30 } }, // optical link up, no fault, video present
    { kSettingsMemory, 0x0E, { 0x0F, 0x0F } }, // every low-speed position set up for DX
};
const DefaultRegister kFarOnly[] = {
    { kSettingsMemory, 0x01, { 0x01 } }, // the far card is the remote end
};

// The transceivers out of the box: about -5 dBm sent and a few dB lost on the fibre each way
// (Rx -8.7 dBm near, -8.3 dBm far).
const QmrBoard::TransceiverSetup kDefaultTransceivers[] = {
    { SfpTransceiver::Calibration::Internal, -5.0, true },
    { SfpTransceiver::Calibration::Internal, -4.8, true },
};
constexpr double kDefaultLossIntoDb[] = { 3.9, 3.3 };
const char* const kTransceiverSerials[] = { "KO2401150123", "KO2401150124" };

// What the transceivers measure besides the powers, near and far.
struct Health
{
    double temperatureC;
    double supplyV;
    double biasMa;
};
constexpr Health kTransceiverHealth[] = { { 35.0, 3.30, 21.0 }, { 33.5, 3.29, 19.5 } };

// How far a measured value may wander from its set-up, in hundredths of its unit. The powers stay
// within 0.04 dB, so a power shown to one decimal holds still while the finer figures move.
constexpr int kTxWanderCentiDb = 4;
constexpr int kTemperatureWanderCentiC = 25;
constexpr int kSupplyWanderTenthMv = 40;
constexpr int kBiasWanderCentiMa = 30;

// Part number, a current hardware revision code and the meaning of a set role bit.
struct CardModel
{
    std::uint8_t partNumber;
    std::uint8_t revision;
    QmrBoard::Role setRoleBit;
};
CardModel cardModel(QmrBoard::CardKind kind)
{
    switch (kind) {
    case QmrBoard::CardKind::Ex:
        return { 0x16, 0x20, QmrBoard::Role::Remote };
    case QmrBoard::CardKind::Vdx:
        return { 0x17, 0x20, QmrBoard::Role::Remote };
    case QmrBoard::CardKind::Dx:
        break;
    }
    return { 0x18, 0x70, QmrBoard::Role::Console };
}

// Status page of a card position: low-speed positions one page each, medium-speed positions a
// status and a settings page each.
unsigned cardStatusPage(QmrBoard::CardKind kind, unsigned position)
{
    if (position < 1 || position > kPositions)
        throw std::out_of_range("card position " + std::to_string(position) + " is not 1 to 4");
    return kind == QmrBoard::CardKind::Dx ? kFirstDxPage + (position - 1)
                                          : kFirstMsPage + 2 * (position - 1);
}

std::uint8_t linkBits(QmrBoard::LinkState state)
{
    switch (state) {
    case QmrBoard::LinkState::Up:
        return kLinkUp | kEthernetCarried;
    case QmrBoard::LinkState::Fault:
        return 0;
    case QmrBoard::LinkState::NoLight:
        break;
    }
    return kNoLight;
}

unsigned offsetOf(QmrBoard::Side side)
{
    return side == QmrBoard::Side::Near ? 0 : kFarSide;
}

std::size_t indexOf(QmrBoard::Side side)
{
    return side == QmrBoard::Side::Near ? 0 : 1;
}

QmrBoard::Side otherSide(QmrBoard::Side side)
{
    return side == QmrBoard::Side::Near ? QmrBoard::Side::Far : QmrBoard::Side::Near;
}

double milliwatts(double dBm)
{
    return std::pow(10.0, dBm / 10.0);
}

// Counters on a side's status page that a statistics reset clears.
struct Counter
{
    unsigned reg;
    std::size_t width;
};
const Counter kErrorCounters[] = {
    { 0x13, 1 }, // CRC error count, least significant byte
    { 0x5F, 1 }, // ... second byte
    { 0x63, 1 }, // ... third byte
    { 0x67, 1 }, // ... most significant byte
    { 0x28, 4 }, // link loss count
    { 0x64, 2 }, // fibre switch error count
    { 0x80, 4 }, // Tx packets dropped
    { 0x90, 4 }, // Rx packets dropped
};

bool isCardSettingsPage(unsigned nearPage)
{
    return nearPage == 0x4B || nearPage == 0x4D || nearPage == 0x4F || nearPage == 0x51;
}

bool isStatisticsReset(unsigned reg)
{
    return reg == kNearStatisticsReset || reg == kFarStatisticsReset;
}

bool bitZeroRises(std::uint8_t before, std::uint8_t after)
{
    return !(before & 0x01) && (after & 0x01);
}

} // namespace

QmrBoard::QmrBoard(std::uint32_t seed)
    : BoardModel(Dialect::K57, seed)
{
    loadDefaults(0);
    loadDefaults(kFarSide);
    for (const DefaultRegister& r : kFarOnly)
        load(r.page + kFarSide, r.reg, r.bytes);
    for (Side side : { Side::Near, Side::Far }) {
        optics[indexOf(side)].lossIntoDb = kDefaultLossIntoDb[indexOf(side)];
        fitTransceiver(side, kDefaultTransceivers[indexOf(side)]);
    }
}

void QmrBoard::loadDefaults(unsigned side)
{
    // The motherboard answers for every card position, occupied or not: an empty position reads
    // as part number 0.
    for (unsigned page = kSettingsMemory; page <= kLastCardPage; ++page)
        setPagePresent(page + side, true);
    for (const DefaultRegister& r : kBothSides)
        load(r.page + side, r.reg, r.bytes);
    load(kStatusPage + side, kJunctionTemperature, littleEndian16(kJunctionNominal << 4));
}

void QmrBoard::tick()
{
    driftJunctionTemperature(0);
    driftJunctionTemperature(kFarSide);
    // Both sides wander before either is read: each receiver follows the other's transmitter.
    wander(Side::Near);
    wander(Side::Far);
    refreshReadings(Side::Near);
    refreshReadings(Side::Far);
}

void QmrBoard::fitCard(Side side, unsigned position, CardKind kind, std::optional<Role> role)
{
    const unsigned page = cardStatusPage(kind, position) + offsetOf(side);
    const CardModel model = cardModel(kind);
    const Role sideRole = side == Side::Near ? Role::Console : Role::Remote;
    load(page, kPartNumber, { model.partNumber });
    load(page, kCardRevision, { model.revision });
    load(page, kCardRole, { std::uint8_t(role.value_or(sideRole) == model.setRoleBit ? 1 : 0) });
}

void QmrBoard::setOpticalLink(Side side, LinkState state)
{
    const unsigned page = kStatusPage + offsetOf(side);
    const std::uint8_t others = registerValue(page, kLinkStatus) & ~kLinkBits;
    load(page, kLinkStatus, { std::uint8_t(others | linkBits(state)) });
}

std::optional<QmrBoard::TransceiverSetup> QmrBoard::transceiver(Side side) const
{
    const Optics& sideOptics = optics[indexOf(side)];
    if (!sideOptics.sfp)
        return std::nullopt;
    return sideOptics.setup;
}

void QmrBoard::fitTransceiver(Side side, const TransceiverSetup& setup)
{
    Optics& sideOptics = optics[indexOf(side)];
    sideOptics.setup = setup;
    sideOptics.sfp.emplace(setup.calibration, kTransceiverSerials[indexOf(side)]);
    const unsigned offset = offsetOf(side);
    setPagePresent(kSfpIdentification + offset, true);
    setPagePresent(kSfpDiagnostics + offset, true);
    load(kSfpIdentification + offset, 0, sideOptics.sfp->identificationPage());
    load(kSfpDiagnostics + offset, 0, sideOptics.sfp->diagnosticsPage(readings(side)));
    refreshReadings(otherSide(side));
}

void QmrBoard::removeTransceiver(Side side)
{
    optics[indexOf(side)].sfp.reset();
    setPagePresent(kSfpIdentification + offsetOf(side), false);
    setPagePresent(kSfpDiagnostics + offsetOf(side), false);
    refreshReadings(otherSide(side));
}

void QmrBoard::setFibreLoss(Side receivingSide, double dB)
{
    optics[indexOf(receivingSide)].lossIntoDb = dB;
    refreshReadings(receivingSide);
}

void QmrBoard::wander(Side side)
{
    Wander& w = optics[indexOf(side)].wander;
    w.txDb = drifted(0, kTxWanderCentiDb) / 100.0;
    w.temperatureC = drifted(0, kTemperatureWanderCentiC) / 100.0;
    w.supplyV = drifted(0, kSupplyWanderTenthMv) / 10000.0;
    w.biasMa = drifted(0, kBiasWanderCentiMa) / 100.0;
}

SfpTransceiver::Readings QmrBoard::readings(Side side) const
{
    const Optics& sideOptics = optics[indexOf(side)];
    const Wander& w = sideOptics.wander;
    const Health& health = kTransceiverHealth[indexOf(side)];
    return { health.temperatureC + w.temperatureC, health.supplyV + w.supplyV,
        health.biasMa + w.biasMa, milliwatts(sideOptics.setup.txDbm + w.txDb),
        receivedMilliwatts(side) };
}

// The light that arrives is what the other side sends, less the fibre's steady loss.
double QmrBoard::receivedMilliwatts(Side side) const
{
    const Optics& receiver = optics[indexOf(side)];
    const Optics& sender = optics[indexOf(otherSide(side))];
    if (!receiver.setup.receiving || !sender.sfp)
        return 0;
    return milliwatts(sender.setup.txDbm + sender.wander.txDb - receiver.lossIntoDb);
}

void QmrBoard::refreshReadings(Side side)
{
    const Optics& sideOptics = optics[indexOf(side)];
    if (sideOptics.sfp)
        load(kSfpDiagnostics + offsetOf(side), SfpTransceiver::kReadingsRegister,
            sideOptics.sfp->readingBytes(readings(side)));
}

void QmrBoard::driftJunctionTemperature(unsigned side)
{
    const unsigned page = kStatusPage + side;
    if (isPagePresent(page)) {
        const int counts = drifted(kJunctionNominal, kJunctionSpread);
        load(page, kJunctionTemperature, littleEndian16(unsigned(counts) << 4));
    }
}

bool QmrBoard::isWritable(unsigned page, unsigned reg) const
{
    const auto lock = lockGuarding(page, reg);
    return !lock || registerValue(lock->page, lock->reg) == kWriteUnlockValue;
}

std::optional<QmrBoard::LockRegister> QmrBoard::lockGuarding(unsigned page, unsigned reg) const
{
    const unsigned side = page >= kSfpIdentification + kFarSide ? kFarSide : 0;
    const unsigned nearPage = page - side;
    if (nearPage == kSettingsMemory || nearPage == kControlPage)
        return motherboardLock(side, nearPage, reg);
    if (isCardSettingsPage(nearPage) && reg != kCardLockRegister && !isStatisticsReset(reg))
        return LockRegister { page, kCardLockRegister };
    if (nearPage >= kFirstDxPage && nearPage <= kLastDxPage && reg >= kFirstDxSetting
        && reg != kDxLockRegister)
        return LockRegister { page, kDxLockRegister };
    return std::nullopt;
}

std::optional<QmrBoard::LockRegister> QmrBoard::motherboardLock(
    unsigned side, unsigned nearPage, unsigned reg) const
{
    if (registerValue(kStatusPage + side, kFpgaRevision) < kFirstLockingRevision)
        return std::nullopt;
    const bool open = nearPage == kControlPage
        && (reg == kLockRegister || reg == kSettingsValid || isStatisticsReset(reg));
    if (open)
        return std::nullopt;
    return LockRegister { kControlPage + side, kLockRegister };
}

void QmrBoard::onRegisterWritten(
    unsigned page, unsigned reg, std::uint8_t before, std::uint8_t after)
{
    if (page != kControlPage)
        return;
    if (reg == kFarSettingsTrigger && before == 0 && after == 1)
        copyFarSettingsWindow();
    else if (reg == kNearStatisticsReset && bitZeroRises(before, after))
        clearErrorCounters(kStatusPage);
    else if (reg == kFarStatisticsReset && bitZeroRises(before, after))
        clearErrorCounters(kStatusPage + kFarSide);
}

// Without a far motherboard the copy has nowhere to go, as on a unit whose fibre is unplugged.
void QmrBoard::copyFarSettingsWindow()
{
    const unsigned farSettings = kSettingsMemory + kFarSide;
    if (isPagePresent(farSettings))
        load(farSettings, kFarConfiguration, { registerValue(kControlPage, kFarSettingsWindow) });
}

void QmrBoard::clearErrorCounters(unsigned statusPage)
{
    if (!isPagePresent(statusPage))
        return;
    for (const Counter& counter : kErrorCounters)
        load(statusPage, counter.reg, Bytes(counter.width, 0));
}

} // namespace unitsim
