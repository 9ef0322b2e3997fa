#pragma once
// A scenario: what makes one simulated unit differ from its board's defaults. Read from a JSON
// file; every section is optional, and unknown keys are refused so that a misspelt key does not
// silently leave a test on the defaults.
//
//   {
//     "board": "qmr",                        // must match --board when both are given
//     "description": "free text",
//     "pages": {                             // absent first, then present
//       "absent":  ["0x58-0x59", "0x60-0x71"],
//       "present": ["0x60"]
//     },
//     "cards": {                             // QMR: expansion cards per side and position
//       "near": {"MS2": "EX", "LS1": "DX"},  // MS1-MS4 take EX or VDX, LS1-LS4 take DX
//       "far":  {"MS2": "EX", "LS1": {"kind": "DX", "role": "console"}}
//     },                                     // role: "console" or "remote", else the side's
//     "sfp": {                               // QMR: the transceiver of each side
//       "near": {"calibration": "external", "txDbm": -5.0, "rxDbm": -8.5},
//       "far":  {"receiving": false}         // or {"present": false}, or {"empty": true}
//     },                                     // readings and own limits (high alarm, low
//                                            // alarm, high warning, low warning):
//                                            // {"supplyV": 3.52, "temperatureC": 77,
//                                            //  "biasMa": 21, "limits": {"supplyV":
//                                            //  [3.7, 2.9, 3.6, 3.0], "rxDbm": [...]}}
//     "link": {"near": "fault"},             // QMR: "up", "fault" or "noLight"
//     "overTime": {                          // QMR: what changes with the unit's clock
//       "near": {"rxFall": {"dbPerHour": 4, "floorDbm": -22},
//                "rxDips": {"depthDb": 10, "lengthS": 20, "everyS": 180},
//                "temperatureCycle": {"amplitudeC": 20, "periodS": 86400},
//                "linkDrops": {"lengthS": 8, "everyS": 120, "state": "fault"}}
//     },
//     "registers": [                         // applied in order, after everything above
//       {"page": "0x42", "register": "0x06", "bytes": "28"},
//       {"page": "0x41", "register": "0x00", "text": "VQ0001234"}
//     ],
//     "replies": {"z": "01 ", "t": "FAILED"},  // "i", "t", "z": data bytes, or FAILED
//     "faults": {"silent": false, "garbage": false, "split": false, "noPrompt": false,
//                "refuseUnlock": false, "disconnectAfter": 3, "replyDelayMs": 20}
//   }
//
// On a QMR the expansion cards' settings registers then take what their status pages show, so a
// scenario sets a card's settings on its status page and the card keeps them (CardSettings).
//
// Numbers are hexadecimal with a "0x" prefix or decimal without; bytes are two hexadecimal digits
// each, separated by blanks or commas; powers are decimal dBm. An "sfp" entry changes only the
// settings it names, and an "rxDbm" sets the fibre loss into that side (the other side's "txDbm"
// minus it), so the received power then follows the other transmitter. "present": false takes the
// transceiver away so that its pages fail; "empty": true leaves the cage empty, read as zeros. Link
// states are those the receiving motherboard reports in FPGA0 register 0x06: "up" (bits 4 and 5
// set), "fault" (light but no link: bits 3, 4 and 5 clear) and "noLight" (bit 3 set, bits 4 and 5
// clear).
//
// "overTime" gives each side a timeline (QmrTimeline), counted in seconds of the unit's clock from
// its start: "rxFall" lowers the side's received power by "dbPerHour" (above 0, at most 60) down
// to "floorDbm" (default -40); "rxDips" lowers it by "depthDb" (above 0, at most 50) for
// "lengthS" seconds every "everyS" seconds; "temperatureCycle" swings the transceiver's
// temperature by "amplitudeC" (above 0, at most 90) around its usual value over "periodS"
// seconds; "linkDrops" takes the side's optical link down for "lengthS" seconds every "everyS"
// seconds, with light ("state": "fault", the default) or without ("noLight", the receiver then
// reads no power). Seconds are whole numbers up to a week; a repeated event must be shorter than
// its period.
//
// Thread: the simulator's single thread. Owner: the entry point.
#include "boardfactory.h"
#include "boardmodel.h"
#include "faultoptions.h"
#include "qmrboard.h"

#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace unitsim {

class Scenario
{
public:
    // A scenario that cannot be read or makes no sense; the message names the file and the place.
    struct Error : std::runtime_error
    {
        using std::runtime_error::runtime_error;
    };

    static Scenario fromFile(const std::string& path);
    // `origin` names the source in error messages.
    static Scenario fromJson(std::istream& json, const std::string& origin);

    std::optional<BoardKind> board() const { return boardKind; }
    const FaultOptions& faults() const { return faultOptions; }
    const std::string& description() const { return text; }

    // Throws Error when the scenario sets up QMR cards, transceivers or links on another board.
    void applyTo(BoardModel& board) const;

private:
    struct PageRange
    {
        unsigned first;
        unsigned last;
    };
    struct RegisterOverride
    {
        unsigned page;
        unsigned reg;
        BoardModel::Bytes bytes;
    };
    struct ReplyOverride
    {
        ConsoleCommand::Kind command;
        std::optional<BoardModel::Bytes> data; // nothing: the command fails
    };

    struct CardFit
    {
        QmrBoard::Side side;
        unsigned position;
        QmrBoard::CardKind kind;
        std::optional<QmrBoard::Role> role;
    };
    struct TransceiverChange
    {
        QmrBoard::Side side = QmrBoard::Side::Near;
        bool present = true;
        std::optional<SfpTransceiver::Calibration> calibration;
        std::optional<double> txDbm;
        std::optional<double> rxDbm;
        std::optional<bool> receiving;
        bool empty = false;
        std::optional<double> temperatureC;
        std::optional<double> supplyV;
        std::optional<double> biasMa;
        // Limit sets by value name ("temperatureC", "supplyV", "biasMa", "txDbm", "rxDbm"), in the
        // physical units of the transceiver's limits (powers already in milliwatts).
        std::vector<std::pair<std::string, SfpLimits::Set>> limits;
    };
    struct LinkChange
    {
        QmrBoard::Side side;
        QmrBoard::LinkState state;
    };

    class Reader;

    bool setsUpQmr() const;
    void applyToQmr(QmrBoard& board) const;
    void changeTransceiver(QmrBoard& board, const TransceiverChange& change) const;
    static QmrBoard::TransceiverProfile profileOf(const TransceiverChange& change);
    void setReceivedPower(QmrBoard& board, QmrBoard::Side side, double rxDbm) const;

    std::string origin;
    std::optional<BoardKind> boardKind;
    std::string text;
    std::vector<PageRange> absentPages;
    std::vector<PageRange> presentPages;
    std::vector<CardFit> cards;
    std::vector<TransceiverChange> transceivers;
    std::vector<LinkChange> links;
    std::vector<std::pair<QmrBoard::Side, QmrTimeline>> timelines;
    std::vector<RegisterOverride> registers;
    std::vector<ReplyOverride> replies;
    FaultOptions faultOptions;
};

} // namespace unitsim
