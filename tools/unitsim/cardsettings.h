#pragma once
// How the expansion cards of a QMR stack take their settings: the staging registers the console
// writes, the triggers that copy them into the registers the status screens read, on the near
// card and across the expansion link on the far card, and what a card comes up with at power-up.
// The write locks are QmrBoard's; a trigger acts only on a fitted card, and a far copy only on a
// far card of the same kind (cards of different kinds do not link).
//
// DX cards (one page D per card, far page D + 0x20). Each DX card page keeps the serial settings
// of both cards of its pair in two blocks per channel c, O = 0x10 + 8(c - 1) (+ 0x5A for channels
// 4-6) and O + 4: a card keeps its own settings at O while it is in console mode and at O + 4
// while it is in remote mode, and its partner's in the other block. A pair set up as usual (near
// console, far remote) thus shows the near card's settings at O on both pages and the far card's
// at O + 4, which is where the card status screen reads the near and the far column; a pair set up
// the other way round shows each card's settings at the block its role gives it, as the DX
// settings page reads them. Registers 0xC0-0xFF of each page are that card's stored settings,
// from its own point of view; the console writes them on the near page:
// - 0xC0 rising to 1 applies the card mode value 0xC1: bit 0 set makes the near card the console
//   end, clear the remote end, and the far card always takes the other role (console_reg 0x09
//   bit 0 set = console). A card that changes role swaps its two serial blocks, as its own
//   settings stay its own. The far card's 0xC1 gets the value of its new role.
// - 0xC6-0xC7, bits rising to 1: bit c - 1 copies the near staging block 0xC8 + 8(c - 1)
//   (configuration byte, time-out count low, high, RS-485 mode byte) into the near card's own
//   block and the far card's partner block; bit c + 7 copies the far staging block 0xCC + 8(c - 1)
//   into the far card's own block and the near card's partner block; 0xC6 bit 6 applies the LED
//   option 0xF8 to LED_Configuration 0xB8 bit 0 on both cards. The far card's staging registers
//   follow, seen from its side (its own block at 0xC8, its partner's at 0xCC).
//
// EX and VDX cards (status page S, settings page W = S + 1, far status page S + 0x20). W is the
// near card's settings memory; it holds the far card's settings too, which the card copies across.
// - 0x05 (near) and 0x0B (far) rising to 1 copy configuration bytes 1-3 (W 0x02-0x04, 0x08-0x0A)
//   into the status registers 0x09-0x0B, and byte 1 bit 0 (remote) into 0x06 bit 4.
// - 0x0E (near) and 0x0F (far), bits rising to 1: bit n copies the three bytes at W 0x10 + 3n
//   (far 0x20 + 3n) to 0x84 + 3n. On a VDX these are serial channel n + 1 (configuration byte,
//   time-out count). On an EX bit 0 is port CU1 and bit 1 port CU2, whose first two bytes are the
//   port byte (CONFIG_1) and the negotiation byte (CONFIG_2: forced, Remote Link Speed Sync); the
//   third is the port's timing byte, which has triggers of its own, so the 0xFF a writer puts
//   there is not copied. The port byte also sets the card's copies of the PHY advertisement
//   (register 4) and 1000BASE-T control (register 9) bits, and a port with a link negotiates
//   again with a partner that offers every mode: its link status shows the best mode it
//   advertises (1000 before 100 before 10, full before half), and a manual master/slave choice
//   takes the preferred role. Bits 2 and 3 copy the reserved bytes.
// - EX only: 0x0C (near) and 0x0D (far), bit 0 CU1 and bit 1 CU2 rising to 1, copy the port
//   timing bytes W 0x38 + 3n (far 0x3E + 3n) to 0x86 + 3n.
//
// At power-up (a saved state restored) each card runs what its settings registers hold, a setting
// staged without its trigger included, as the card reads its settings memory whole.
//
// Thread: the simulator's single thread. Owner: QmrBoard (a member, beside the ExpansionCards it
// reads which cards are fitted from).
#include "boardmodel.h"
#include "expansioncards.h"

#include <cstdint>
#include <optional>

namespace unitsim {

class CardSettings
{
public:
    explicit CardSettings(const ExpansionCards& cards);

    // The registers and values the settings model uses, as the card pages name them.
    static BoardModel::RegisterMap registerMap();

    // A console write to `page` changed `reg`: the triggers.
    void onRegisterWritten(BoardModel& board, unsigned page, unsigned reg, std::uint8_t before,
        std::uint8_t after) const;
    // After the cards were set up: every card's settings registers take what its status page
    // shows, and each DX card's copy of its partner's serial settings takes the partner's own.
    void store(BoardModel& board) const;
    // At power-up from saved settings: the status pages show what the settings registers hold.
    void apply(BoardModel& board) const;

private:
    std::optional<ExpansionCards::Kind> kindAt(unsigned statusPage) const;
    // The status page of the card across the link from the one at `statusPage`, when that holds
    // a card of the same kind.
    std::optional<unsigned> partnerOf(unsigned statusPage, ExpansionCards::Kind kind) const;

    void onDxWritten(BoardModel& board, unsigned page, unsigned reg, std::uint8_t rising) const;
    void onMsWritten(
        BoardModel& board, unsigned settingsPage, unsigned reg, std::uint8_t rising) const;

    const ExpansionCards& cards;
};

} // namespace unitsim
