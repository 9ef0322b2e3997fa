#pragma once
// The register maps of the board models, printed for `varen-unitsim --print-register-map`: the
// page addresses, registers, bits and fixed values each model works with, under the names the
// pages' register constants give them. The page tests compare the pages' constants with this
// output, so the pages and the simulated unit cannot drift apart unnoticed.
//
// Thread: any. Owner: none (a function only).
#include <iosfwd>

namespace unitsim {

// One JSON object with a member per map ("qmr", "qms2", "xfp", "sfp"), each an object of
// name -> number.
void writeRegisterMaps(std::ostream& out);

} // namespace unitsim
