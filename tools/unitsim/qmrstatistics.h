#pragma once
// The internal statistics a QMR motherboard keeps on its status page (FPGA0) for the engineering
// screen: video, serial and Ethernet buffer fill levels, the video clock counts, end-of-packet
// and packet counters, the receive error count and the crystal oscillator (XO) offset.
//
// On a unit in service the buffers run about half full, so each fill level wanders around the
// middle of its buffer; the "after write" levels sit a few entries above the level they follow.
// The clock counts are free-running 16-bit counters and advance every tick. Packet counters
// advance only while traffic can cross the optical link: video end-of-packet counts while the
// link is up and the side has video, serial ones while the link is up, the Ethernet packet counts
// while the link also carries Ethernet. The XO count is the oscillator's small signed offset from
// its partner's. Error counters (receive errors, packetizer disables) count only on faults, so a
// simulated unit leaves them where they are.
//
// The receive error count (0xC2) shares its low byte with the level-B flags of the video output
// format (0xC0-0xC2), and the XO count (0x5C-0x5F) its top byte with a byte of the CRC error
// count (0x5F): neither byte is written here, so the video format and CRC count stay the board's.
//
// Thread: the simulator's single thread. Owner: QmrBoard (a member).
#include "boardmodel.h"

#include <cstdint>
#include <random>

namespace unitsim {

class QmrStatistics
{
public:
    // What can cross a side's optical link right now.
    struct Traffic
    {
        bool video = false;
        bool serial = false;
        bool ethernet = false;
    };

    explicit QmrStatistics(std::uint32_t seed);

    // The registers this model fills, as the engineering page names them.
    static BoardModel::RegisterMap registerMap();

    // Fills a side's status page with the counts of a unit in service.
    void fit(BoardModel& board, unsigned statusPage);
    // About once a second: levels wander, clocks and packet counters advance.
    void tick(BoardModel& board, unsigned statusPage, const Traffic& traffic);

private:
    void wanderLevels(BoardModel& board, unsigned page);
    void advanceCounters(BoardModel& board, unsigned page, const Traffic& traffic);
    void driftXo(BoardModel& board, unsigned page);
    int drifted(int nominal, int spread);

    std::minstd_rand random;
};

} // namespace unitsim
