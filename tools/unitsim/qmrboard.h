#pragma once
// A K57-QMR link as seen from the near motherboard's console: the near stack at its own page
// addresses, the far stack at the same addresses plus 0x20. Every card position answers, an empty
// one with zeros (part number 0). The board answers none of "i", "t", "z" or "u" (COMMAND FAILED,
// no data): the stack view takes data on "z" as the sign of an XFP board.
//
// Out of the box both motherboards are healthy and linked (FPGA0 0x06 = 0x30), the near one set
// up as the console end and the far one as the remote end (settings memory 0x01 bit 0), every
// low-speed position set up for DX cards (0x40:0x0E near, 0x0F far), no expansion cards, and an
// internally calibrated SFP on each side. The transceivers are coupled through the fibre: each
// side's received power follows the other side's transmitted power, so that the loss in each
// direction (Tx near minus Rx far, and the reverse) stays steady while the powers wander.
//
// Write locks. A settings register accepts console writes only while its lock register holds
// kWriteUnlockValue; any other value locks it again.
// With the refuse-unlock fault (keepWriteLocksShut) no lock opens: the unlock value is stored
// but every guarded write still fails, as on a unit locked against its technicians.
// - Motherboard (lock 0x43:0x06, far 0x63:0x06): all of the settings memory EEPROM6 (0x40) and
//   every register of the control page 0x43 (far-side settings window, its copy trigger, the
//   video generator override) except the lock itself, the settings-valid flag 0x01 and the
//   statistics-reset registers 0x07 and 0x87. The pages write settings-valid and reset the
//   statistics without unlocking, so those must stay open. Firmware older than FPGA revision 0xA5
//   (register 0x42:0x02) has no lock at all: the pages send no unlock to it.
// - EX and VDX cards (lock 0x06 of the settings page 0x4B, 0x4D, 0x4F, 0x51): the whole settings
//   page except the lock and the statistics-reset registers 0x07 and 0x87.
// - DX cards (lock 0xC5 of the card page 0x46-0x49): the settings registers 0xC0-0xFF; the status
//   registers below 0xC0 are not guarded.
//
// The settings-valid flag 0x43:0x01 is only held: the pages set it after every unlock, and the
// unit takes the settings whether it is set or not.
//
// The cards take their settings through staging registers and triggers of their own (DX: the
// card page 0x46-0x49 from 0xC0; EX and VDX: the settings page), which copy them into the status
// registers of the near card and, across the expansion link, of the far card (see CardSettings).
//
// Triggers. Register 0x43:0x83 going from 0 to 1 copies the far-side settings window into the far
// motherboard's settings memory. The window is the single register 0x43:0x82 (the far card's
// configuration byte, landing in 0x60:0x01): 0x83 itself is the trigger, so nothing else fits.
// Register 0x43:0x07 (near) or 0x87 (far) bit 0 going from 0 to 1 clears that side's error
// counters (link losses, CRC errors, FOS errors, dropped packets).
//
// Settings take effect as soon as they are stored, so that a page that saves and reloads, and the
// status screens, read the new settings back:
// - A side's configuration byte (0x40:0x01 near, 0x60:0x01 far, however it got there) also sets
//   the bits older firmware reports it in: card mode in FPGA0 0x08 bit 0, video direction in
//   0x09 bit 0, and the qualifier 0x0E bit 0, raised while the video is an input (firmware of
//   the A0 generation then reports the card as a console). The speed grade bits stay.
// - The Ethernet settings of both sides (0x40:0x08 near, 0x09 far, and Remote Link Speed Sync in
//   0x40:0x0C) decide what each side's PHY negotiates with equipment that offers every mode: the
//   fastest advertised mode, full duplex before half; master or slave as the manual preference
//   says, else the near side masters. With Remote Link Speed Sync the near PHY takes the far
//   PHY's speed and duplex. Nothing advertised takes the link down (PHY 0x02 bit 2); advertising
//   again brings it back. A scenario's unplugged cable stays unplugged. 1000BASE-T is left out
//   of a side's choice when its advanced Ethernet settings (0x40:0x0C near, 0x0D far) force the
//   configuration (bit 4: 1000BASE-T only comes up negotiated), and on a low-speed motherboard
//   (FPGA0 0x08 bits 5-4 clear) unless Trade HD for GbE (bit 3) gives up HD video for it.
// - Everything else on the settings page is read by the screens where it is stored (serial
//   channels, LED directions, low-speed card types, equalisation, the default generator) and FOS:
//   the status screen reads mode and fibre from 0x40:0x19 unless FPGA0 0x03 reports the unit's
//   own switch in manual mode, a switch position no setting moves.
// - The override video generator (0x43:0x08 byte 1, 0x43:0x10 byte 2; far 0x63) drives the side's
//   video output while its bit 0 is set and its bytes name a format the generator makes: FPGA0
//   0xC0-0xC2 show that format and 0x06 bit 0 (no video) clears. Clearing bit 0 gives back the
//   output as it was. It lives in the FPGA: it starts off at power-up and no state file keeps it.
//
// Persistence (StateFile): the settings memories 0x40 and 0x60 whole, the EX and VDX settings
// pages and the DX settings registers 0xC0-0xFF, each without its lock and statistics resets, so
// a power cycle locks everything again. At power-up the cards run the settings those hold.
//
// The motherboards out of the box: firmware 3 on FPGA revision 0xC2, a revision 6 board of speed
// grade H1, identity texts in EEPROM7, rails and temperatures near their nominal values that
// drift by a count or two, HD video (1080i 59.94 Hz) on both outputs, Ethernet linked at
// 1000BASE-T full duplex (near master), serial channels RS-232 and RS-422 near, RS-232 and
// RS-485 far, and counters holding what a unit in service has counted. A side whose optical link
// is down counts link losses, CRC errors and dropped packets every tick; a healthy side adds
// nothing, so counters a reset cleared stay at zero.
//
// Changes over time (a scenario's timeline per side, QmrTimeline) follow the ticks, one second of
// the unit's clock each: a falling or dipping received power is an extra loss on the fibre into
// that side, so only its receiver reads less (the other side's transmitter is untouched); a
// temperature cycle moves the transceiver's temperature reading; a link drop clears the side's
// link bits in FPGA0 0x06, so its link-loss and CRC counters climb as on any side whose link is
// down, and its traffic counters stop.
//
// Thread: the simulator's single thread. Owner: as BoardModel.
#include "boardmodel.h"
#include "cardsettings.h"
#include "expansioncards.h"
#include "qmrstatistics.h"
#include "qmrtimeline.h"
#include "sfptransceiver.h"

#include <array>
#include <optional>

namespace unitsim {

class QmrBoard : public BoardModel
{
public:
    // Opens a write lock, on the motherboards and the cards alike.
    static constexpr std::uint8_t kWriteUnlockValue = 0x3C;

    enum class Side { Near, Far };
    // EX and VDX cards sit in the medium-speed slot, DX cards in the low-speed slot.
    enum class CardKind { Ex, Vdx, Dx };
    enum class Role { Console, Remote };
    // What the side's motherboard reports in FPGA0 register 0x06 about the fibre it receives on:
    // linked; light but no link (Fault); or no light at all (NoLight).
    enum class LinkState { Up, Fault, NoLight };

    struct TransceiverSetup
    {
        SfpTransceiver::Calibration calibration = SfpTransceiver::Calibration::Internal;
        double txDbm = -5.0;
        // False: the receiver sees no light and reports zero power.
        bool receiving = true;
    };

    // What a side's transceiver measures besides the powers, where it differs from the side's
    // usual readings (degrees C, volts, milliamperes), and the limits it reports.
    struct TransceiverProfile
    {
        std::optional<double> temperatureC;
        std::optional<double> supplyV;
        std::optional<double> biasMa;
        SfpLimits limits;
    };

    explicit QmrBoard(std::uint32_t seed);

    // The pages, registers and values this model works with, as the QMR pages name them.
    static RegisterMap registerMap();

    void tick() override;

    // Set-up by scenarios, like BoardModel::load.
    // Puts a card into position 1-4 of its slot; without a role the card takes its side's
    // (console near, remote far). Throws std::out_of_range for another position.
    void fitCard(Side side, unsigned position, CardKind kind, std::optional<Role> role);
    void setOpticalLink(Side side, LinkState state);
    // The transceiver's set-up; nothing when the side has none.
    std::optional<TransceiverSetup> transceiver(Side side) const;
    void fitTransceiver(Side side, const TransceiverSetup& setup);
    // Its pages stop answering, and the other side receives nothing.
    void removeTransceiver(Side side);
    // No transceiver in the side's cage, which the motherboard reads as pages of zeros; the other
    // side receives nothing.
    void emptyTransceiverCage(Side side);
    // Kept for the side's transceivers from now on, the one fitted included.
    void setTransceiverProfile(Side side, const TransceiverProfile& profile);
    // The loss of the fibre into `receivingSide`: it receives the other side's power less this.
    void setFibreLoss(Side receivingSide, double dB);
    // What changes with time on the side, counted in ticks from now on (see QmrTimeline). A link
    // drop takes the side's link status bits down and gives back the ones it found when it ends.
    void setTimeline(Side side, const QmrTimeline& timeline);

    // After a scenario changed the cards' status registers: their settings registers take what
    // the status pages now show, as if the cards had been set up that way.
    void storeCardSettings();

    std::vector<RegisterRange> persistentRegisters() const override;
    void onStateRestored() override;
    void keepWriteLocksShut() override;

protected:
    bool isWritable(unsigned page, unsigned reg) const override;
    // On a read of either transceiver's diagnostics page: both sides' powers and temperatures as
    // a host decodes them from the pages, their link states and link-loss and CRC counts.
    std::string valuesReport(unsigned page) const override;
    void onRegisterWritten(
        unsigned page, unsigned reg, std::uint8_t before, std::uint8_t after) override;

private:
    struct LockRegister
    {
        unsigned page;
        unsigned reg;
    };

    // How far the measured values have wandered from their set-up.
    struct Wander
    {
        double txDb = 0;
        double temperatureC = 0;
        double supplyV = 0;
        double biasMa = 0;
    };
    struct Optics
    {
        std::optional<SfpTransceiver> sfp;
        TransceiverSetup setup;
        TransceiverProfile profile;
        double lossIntoDb = 0;
        Wander wander;
        QmrTimeline timeline;
        QmrTimeline::Effects effects; // of the timeline at the last tick
        // The link status bits a link drop took down, to give back when it ends.
        std::optional<std::uint8_t> linkBeforeDrop;
    };

    void loadDefaults(unsigned side);
    void followTimeline(Side side);
    void showLinkDrop(Side side, const QmrTimeline::Effects& effects);
    std::string sideValues(Side side) const;
    void wander(Side side);
    SfpTransceiver::Readings readings(Side side) const;
    double receivedMilliwatts(Side side) const;
    void refreshReadings(Side side);
    std::optional<LockRegister> lockGuarding(unsigned page, unsigned reg) const;
    std::optional<LockRegister> motherboardLock(unsigned side, unsigned page, unsigned reg) const;
    void copyFarSettingsWindow();
    // The registers each setting shows in, side 0 or kFarSide (see the header comment).
    void applyConfiguration(unsigned side);
    void applyEthernetSettings();
    bool carriesGigabit(unsigned side) const;
    void applyOverrideGenerator(unsigned side);
    void clearErrorCounters(unsigned statusPage);
    void driftJunctionTemperature(unsigned side);
    void driftRails(unsigned side);
    void showActivity(unsigned side);
    void advanceErrorCounters(unsigned side);
    // What crosses the side's optical link, from its link status bits.
    QmrStatistics::Traffic traffic(unsigned side) const;
    // 32-bit counters of a status page, little-endian, and the CRC count in its scattered bytes.
    std::uint32_t counter(unsigned page, unsigned reg) const;
    void setCounter(unsigned page, unsigned reg, std::uint32_t value);
    std::uint32_t crcErrors(unsigned page) const;
    void setCrcErrors(unsigned page, std::uint32_t value);

    // The refuse-unlock fault: no lock opens, whatever is written to it.
    bool writeLocksShut = false;
    // The unit's clock in whole seconds: one a tick.
    std::uint64_t secondsRunning = 0;
    std::array<Optics, 2> optics;
    // Per side: whether the settings took the PHY link down (nothing advertised), so that
    // advertising again brings it back but never a cable a scenario unplugged.
    std::array<bool, 2> phyLinkDroppedBySettings {};
    // Per side: the video output block (0xC0-0xC2) and no-video bit from before the override
    // generator took the output over; empty while it does not.
    std::array<std::optional<Bytes>, 2> outputBeforeGenerator;
    // What the cards report on their status pages.
    ExpansionCards expansionCards;
    // How the cards take their settings; reads which cards expansionCards holds.
    CardSettings cardSettings;
    // The motherboards' internal statistics (engineering screen).
    QmrStatistics statistics;
};

} // namespace unitsim
