#pragma once
// A K57-QMS2 media converter board. Its memories sit behind an I2C multiplexer at 0x77 whose
// control byte enables downstream buses: bit 0 reaches the board EEPROM (0x57), bit 1 the optics
// (0x50/0x51, and 0x58/0x59 on a dual-channel board). A page on a bus that is not selected does
// not answer, so a host must send "u 77,01." or "u 77,02." first, as the pages do. Nothing is
// selected after power-up. "i" answers the seven status bytes and "t" the twelve telemetry bytes;
// "z" fails, since only an XFP board answers it. By default the board is a single-channel (MSA)
// console board, so 0x58/0x59 are absent; a scenario that makes them present gets a second,
// externally calibrated transceiver (the first is internally calibrated), so one dual board
// shows both calibration kinds. The chip temperature and the optical readings drift.
//
// Thread: the simulator's single thread. Owner: as BoardModel.
#include "boardmodel.h"
#include "sfptransceiver.h"

#include <array>
#include <optional>

namespace unitsim {

class Qms2Board : public BoardModel
{
public:
    // The I2C address of the multiplexer in front of the board's memories.
    static constexpr unsigned kMuxAddress = 0x77;

    explicit Qms2Board(std::uint32_t seed);

    // The pages, bytes and values this model works with, as the QMS2 pages name them.
    static RegisterMap registerMap();

    void tick() override;

protected:
    bool isPageReachable(unsigned page) const override;
    bool selectMuxChannels(unsigned address, std::uint8_t channels) override;

private:
    // One optical channel: its transceiver, where its two pages sit and what it measures.
    struct Channel
    {
        SfpTransceiver sfp;
        unsigned identificationPage;
        unsigned diagnosticsPage;
        SfpTransceiver::Readings nominal;
    };

    void driftTelemetry();
    void driftReadings(const Channel& channel);

    std::array<Channel, 2> channels;
    // Chip temperature, reference and input counts as the board started.
    std::optional<std::array<unsigned, 3>> telemetryNominal;
    std::uint8_t selectedChannels = 0;
};

} // namespace unitsim
