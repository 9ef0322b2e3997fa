#pragma once
// A K57-XFP media converter board. It is read only through "i", which answers 63 bytes of
// measurements and identity, and "z", its identity probe, which answers one byte; it has no
// register pages, so every "v", "w" and "x" fails, as do "t" and "u".
//
// Thread: the simulator's single thread. Owner: as BoardModel.
#include "boardmodel.h"

#include <optional>

namespace unitsim {

class XfpBoard : public BoardModel
{
public:
    // Its answer to "z", by which a host tells an XFP board from the others.
    static constexpr std::uint8_t kProbeAnswer = 0x01;

    explicit XfpBoard(std::uint32_t seed);

    // Where this model puts each value in its answer to "i", as the XFP page names them.
    static RegisterMap registerMap();

    void tick() override;

private:
    // The core temperature as the board started.
    std::optional<std::uint8_t> temperatureNominal;
};

} // namespace unitsim
