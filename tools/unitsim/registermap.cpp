#include "registermap.h"

#include "qmrboard.h"
#include "qms2board.h"
#include "sfptransceiver.h"
#include "xfpboard.h"

#include <iomanip>
#include <limits>
#include <ostream>

namespace unitsim {

namespace {

struct Section
{
    const char* name;
    BoardModel::RegisterMap map;
};

void writeMap(std::ostream& out, const BoardModel::RegisterMap& map)
{
    out << "{";
    const char* separator = "\n";
    for (const BoardModel::NamedValue& entry : map) {
        out << separator << "    \"" << entry.name << "\": " << entry.value;
        separator = ",\n";
    }
    out << "\n  }";
}

} // namespace

void writeRegisterMaps(std::ostream& out)
{
    const Section sections[] = {
        { "qmr", QmrBoard::registerMap() },
        { "qms2", Qms2Board::registerMap() },
        { "xfp", XfpBoard::registerMap() },
        // The transceivers of the QMR motherboards and of the QMS2 board.
        { "sfp", SfpTransceiver::registerMap() },
    };
    // Enough digits that every value reads back as the same double.
    const auto precision = out.precision(std::numeric_limits<double>::max_digits10);
    out << "{";
    const char* separator = "\n";
    for (const Section& section : sections) {
        out << separator << "  \"" << section.name << "\": ";
        writeMap(out, section.map);
        separator = ",\n";
    }
    out << "\n}\n";
    out.precision(precision);
}

} // namespace unitsim
