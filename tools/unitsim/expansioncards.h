#pragma once
// What the expansion cards of a QMR stack report on their status pages: identity texts,
// firmware and hardware codes, supply rails and FPGA temperature, card mode, expansion links with
// their loss counters, and per card kind the serial channel configurations and activity (DX,
// VDX), the copper Ethernet ports with their dropped-packet counters (EX), the video channels
// (VDX) and the LED header bits, all as the card status screens read them.
//
// The QMR board model places a card (part number, hardware code, role bit) and then hands its
// status page to fit(), which fills the rest; a scenario's register overrides come after, so a
// scenario can change any of it (another hardware code, the other LED option, a programmed
// time-out). Each tick the rails and temperature drift and serial and Ethernet activity
// flickers; a linked EX port's buffers run about half full and its Tx packet count (the
// engineering screen's port statistics) advances while the expansion link is up; a card whose
// expansion link is down (a scenario's override of its link bits) counts
// link losses and, on an EX, dropped packets. A statistics reset (bit 0 of register
// 0x07, or 0x87 for the far card, going from 0 to 1 on the medium-speed card's settings page
// above the near status page) clears that card's loss and dropped-packet counters. How the cards
// take the settings the console writes is CardSettings'.
//
// Thread: the simulator's single thread. Owner: QmrBoard (a member).
#include "boardmodel.h"

#include <cstdint>
#include <map>
#include <optional>
#include <random>

namespace unitsim {

class ExpansionCards
{
public:
    enum class Kind { Ex, Vdx, Dx };

    explicit ExpansionCards(std::uint32_t seed);

    // The registers and values the card model uses, as the card pages name them.
    static BoardModel::RegisterMap registerMap();

    // The status page of every fitted card, with its kind.
    const std::map<unsigned, Kind>& fitted() const { return cards; }

    // Fills the status page of a card the board has just placed (part number, hardware code
    // and role bit already set). `farSide` gives the far card its own serial number.
    void fit(BoardModel& board, unsigned statusPage, Kind kind, bool farSide);
    void tick(BoardModel& board);
    // What an EX port's auto-negotiation settles on with a link partner that offers every mode:
    // the best mode the port advertises, and a manual master/slave choice.
    struct ExPortMode
    {
        unsigned megabits = 1000; // 10, 100 or 1000
        bool fullDuplex = true;
    };
    // A console write changed what EX `port` (0 CU1, 1 CU2) on `statusPage` advertises: a port
    // with a link links again at `best` (none: nothing advertised, the link goes down) and takes
    // the manual role `master` if given. The registers of the card's own hardware code change.
    static void renegotiateExPort(BoardModel& board, unsigned statusPage, unsigned port,
        std::optional<ExPortMode> best, std::optional<bool> master);
    // A console write to `page` changed `reg`: statistics resets of the cards.
    void onRegisterWritten(
        BoardModel& board, unsigned page, unsigned reg, std::uint8_t before, std::uint8_t after);

private:
    void fitCommon(BoardModel& board, unsigned page, Kind kind, bool farSide);
    void fitDx(BoardModel& board, unsigned page);
    void fitEx(BoardModel& board, unsigned page, bool farSide);
    void fitVdx(BoardModel& board, unsigned page, bool farSide);
    void driftRails(BoardModel& board, unsigned page, Kind kind);
    void tickDx(BoardModel& board, unsigned page);
    void tickEx(BoardModel& board, unsigned page);
    void tickVdx(BoardModel& board, unsigned page);
    void clearCounters(BoardModel& board, unsigned statusPage);
    void advance(BoardModel& board, unsigned page, unsigned reg, unsigned by);
    int drifted(int nominal, int spread);
    bool chance(unsigned percent);

    std::map<unsigned, Kind> cards;
    std::minstd_rand random;
};

} // namespace unitsim
