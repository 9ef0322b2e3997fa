/*
 * Turns a JSON scenario, read with Boost property_tree, into a Scenario and later applies it to a
 * board model. Scenario::Reader walks the tree section by section, rejects any unknown key, and
 * checks each value's form and range. Each mistake is thrown as Error, prefixed with the origin
 * and the dotted path of the offending entry. applyTo sets page presence first, then the QMR-only
 * sections through applyToQmr, then register overrides, then console reply overrides. Those
 * QMR-only sections are cards, sfp, link and overTime. A QMR board's card settings are stored only
 * after the overrides are loaded.
 */
#include "scenario.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <sstream>

namespace unitsim {

using boost::property_tree::ptree;

namespace {

// Shared by the read-time check in read() and the apply-time check in applyTo(), so both report
// the same text.
constexpr char kQmrSectionsOnly[] = "cards, sfp, link and overTime apply only to a qmr board";
// The power range in dBm that txDbm, rxDbm, power limits and floorDbm must fall in.
constexpr double kLowestDbm = -40;
constexpr double kHighestDbm = 10;

// What a transceiver can measure, for the readings and limits a scenario sets.
struct Range
{
    double low;
    double high;
};
// Bounds for temperatureC, supplyV and biasMa readings and for their limit sets.
constexpr Range kTemperatureRange { -60, 120 };
constexpr Range kSupplyRange { 0, 6 };
constexpr Range kBiasRange { 0, 130 };

// The changes over time: how fast or deep a received power may change, how far a temperature may
// swing, and the longest period of a repeated event (a week).
constexpr double kFastestFallDbPerHour = 60;
constexpr double kDeepestDipDb = 50;
constexpr double kWidestSwingC = 90;
// 604800 seconds, the upper bound seconds() accepts for lengthS, everyS and periodS.
constexpr unsigned kLongestPeriodS = 7 * 24 * 3600;

} // namespace

// Reads the JSON tree into a scenario, naming the place of every mistake.
class Scenario::Reader
{
public:
    explicit Reader(std::string origin)
        : origin(std::move(origin))
    {
    }

    // Sections are read in a fixed order regardless of their order in the file; the first failing
    // check ends the read with an Error.
    Scenario read(const ptree& root) const
    {
        Scenario scenario;
        scenario.origin = origin;
        allowOnly(root, "",
            { "board", "description", "pages", "cards", "sfp", "link", "overTime", "registers",
                "replies", "faults" });
        if (const auto name = root.get_optional<std::string>("board"))
            scenario.boardKind = boardKind(*name);
        // A missing description becomes the empty text.
        scenario.text = root.get<std::string>("description", "");
        if (const auto pages = root.get_child_optional("pages"))
            readPages(*pages, scenario);
        if (const auto cards = root.get_child_optional("cards"))
            scenario.cards = readCards(*cards);
        if (const auto sfp = root.get_child_optional("sfp"))
            scenario.transceivers = readTransceivers(*sfp);
        if (const auto link = root.get_child_optional("link"))
            scenario.links = readLinks(*link);
        if (const auto overTime = root.get_child_optional("overTime"))
            scenario.timelines = readTimelines(*overTime);
        // Only checked when the file names a board; with no board named, applyTo's dynamic_cast
        // catches a non-QMR board instead.
        if (scenario.setsUpQmr() && scenario.boardKind && *scenario.boardKind != BoardKind::Qmr)
            fail("", kQmrSectionsOnly);
        if (const auto registers = root.get_child_optional("registers"))
            scenario.registers = readRegisters(*registers);
        if (const auto replies = root.get_child_optional("replies"))
            scenario.replies = readReplies(*replies);
        if (const auto faults = root.get_child_optional("faults"))
            scenario.faultOptions = readFaults(*faults);
        return scenario;
    }

private:
    [[noreturn]] void fail(const std::string& where, const std::string& what) const
    {
        // Example message: "x.json: sfp.near.txDbm: '12' is not a power from -40 to 10 dBm"; an
        // empty where leaves out the middle part.
        throw Error(origin + ": " + (where.empty() ? "" : where + ": ") + what);
    }

    void allowOnly(
        const ptree& node, const std::string& where, std::initializer_list<const char*> keys) const
    {
        // JSON array items have empty keys in property_tree, so a list where an object is expected
        // fails here with an empty key name.
        for (const auto& entry : node) {
            const std::string& key = entry.first;
            if (std::none_of(keys.begin(), keys.end(), [&key](const char* k) { return key == k; }))
                fail(where, "unknown key '" + key + "'");
        }
    }

    // A JSON object: a node with named children, or {}.
    const ptree& object(const ptree& node, const std::string& where) const
    {
        // A scalar has text and no children; an empty object {} has neither and passes.
        if (node.empty() && !node.data().empty())
            fail(where, "must be an object");
        for (const auto& entry : node) {
            if (entry.first.empty())
                fail(where, "must be an object");
        }
        return node;
    }

    // The "near" and "far" entries of a per-side section, in the file's order.
    template <typename ReadSide>
    void forEachSide(const ptree& node, const std::string& where, ReadSide readSide) const
    {
        allowOnly(object(node, where), where, { "near", "far" });
        for (const auto& [key, child] : node) {
            // property_tree keeps duplicate JSON keys as separate children, so two "near" entries
            // would otherwise both be applied.
            if (node.count(key) > 1)
                fail(where, "'" + key + "' is given twice");
        }
        // allowOnly has already limited keys to near and far, so anything not "near" is far; sides
        // run in the file's order.
        for (const auto& [key, child] : node)
            readSide(key == "near" ? QmrBoard::Side::Near : QmrBoard::Side::Far, child,
                where + "." + key);
    }

    const ptree& list(const ptree& node, const std::string& where) const
    {
        for (const auto& [key, child] : node) {
            if (!key.empty())
                fail(where, "must be a list");
        }
        // A scalar where a list is expected fails; [] parses as an empty node and gives an empty
        // list.
        if (node.empty() && !node.data().empty())
            fail(where, "must be a list");
        return node;
    }

    BoardKind boardKind(const std::string& name) const
    {
        if (const auto kind = boardKindNamed(name))
            return *kind;
        fail("board", "'" + name + "' is not qmr, qms2, xfp or k68");
    }

    // "0x" and hexadecimal digits, or decimal digits.
    unsigned number(const std::string& text, const std::string& where, unsigned limit) const
    {
        // A "0x" or "0X" prefix selects base 16 for the rest; example "0x60" gives 96, "96" gives
        // 96.
        const bool hex = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0;
        const std::string digits = hex ? text.substr(2) : text;
        const char* allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
        // At most eight digits keeps the value within 32 bits, so stoul cannot overflow before the
        // limit check.
        if (digits.empty() || digits.size() > 8 || digits.find_first_not_of(allowed) != text.npos)
            fail(where, "'" + text + "' is not a number");
        const unsigned long value = std::stoul(digits, nullptr, hex ? 16 : 10);
        if (value > limit)
            fail(where, "'" + text + "' is above " + std::to_string(limit));
        return unsigned(value);
    }

    unsigned page(const std::string& text, const std::string& where) const
    {
        // Page numbers run from 0 to kPageCount - 1.
        return number(text, where, BoardModel::kPageCount - 1);
    }

    // "0x42" or "0x60-0x71".
    PageRange pageRange(const std::string& text, const std::string& where) const
    {
        const std::size_t dash = text.find('-');
        // With no dash, substr(0, npos) is the whole text and the range is the single page;
        // "0x60-0x71" gives 0x60 to 0x71, "0x71-0x60" fails.
        const unsigned first = page(text.substr(0, dash), where);
        const unsigned last = dash == text.npos ? first : page(text.substr(dash + 1), where);
        if (last < first)
            fail(where, "range '" + text + "' runs backwards");
        return { first, last };
    }

    std::vector<PageRange> pageRanges(const ptree& node, const std::string& where) const
    {
        std::vector<PageRange> ranges;
        for (const auto& item : list(node, where))
            ranges.push_back(pageRange(item.second.data(), where));
        return ranges;
    }

    void readPages(const ptree& node, Scenario& scenario) const
    {
        // Either list may be missing; both are applied by applyTo, absent first.
        allowOnly(node, "pages", { "absent", "present" });
        if (const auto absent = node.get_child_optional("absent"))
            scenario.absentPages = pageRanges(*absent, "pages.absent");
        if (const auto present = node.get_child_optional("present"))
            scenario.presentPages = pageRanges(*present, "pages.present");
    }

    std::vector<CardFit> readCards(const ptree& node) const
    {
        std::vector<CardFit> fits;
        forEachSide(node, "cards", [&](QmrBoard::Side side, const ptree& positions, auto where) {
            // Each side's object maps positions such as "MS1" to the card fitted there.
            for (const auto& [key, card] : object(positions, where))
                fits.push_back(cardFit(side, key, card, where + "." + key));
        });
        return fits;
    }

    // "MS1" to "MS4" or "LS1" to "LS4", and a card that fits that slot.
    CardFit cardFit(QmrBoard::Side side, const std::string& position, const ptree& node,
        const std::string& where) const
    {
        const bool mediumSpeed = position.rfind("MS", 0) == 0;
        const bool lowSpeed = position.rfind("LS", 0) == 0;
        if (position.size() != 3 || (!mediumSpeed && !lowSpeed) || position[2] < '1'
            || position[2] > '4')
            fail(where, "'" + position + "' is not a position MS1-MS4 or LS1-LS4");
        // The slot number is the third character; DX here is a placeholder replaced once the kind
        // is read.
        CardFit fit { side, unsigned(position[2] - '0'), QmrBoard::CardKind::Dx, std::nullopt };
        std::string kind = node.data();
        // A card given as a plain string such as "EX" is its kind; an object must give "kind" and
        // may give "role".
        if (!node.empty()) {
            allowOnly(node, where, { "kind", "role" });
            kind = required(node, "kind", where);
            if (const auto name = node.get_optional<std::string>("role"))
                fit.role = role(*name, where);
        }
        fit.kind = cardKind(kind, where);
        // Medium-speed slots take only EX or VDX and low-speed slots only DX; example: "MS2": "DX"
        // and "LS1": "EX" both fail, "LS1": "DX" fits.
        if (mediumSpeed == (fit.kind == QmrBoard::CardKind::Dx))
            fail(where, "a " + kind + " card does not fit " + position);
        return fit;
    }

    QmrBoard::CardKind cardKind(const std::string& name, const std::string& where) const
    {
        if (name == "EX")
            return QmrBoard::CardKind::Ex;
        if (name == "VDX")
            return QmrBoard::CardKind::Vdx;
        if (name == "DX")
            return QmrBoard::CardKind::Dx;
        // fail throws, so no value is returned on this path.
        fail(where, "'" + name + "' is not EX, VDX or DX");
    }

    QmrBoard::Role role(const std::string& name, const std::string& where) const
    {
        if (name == "console")
            return QmrBoard::Role::Console;
        if (name == "remote")
            return QmrBoard::Role::Remote;
        fail(where, "role '" + name + "' is not console or remote");
    }

    std::vector<TransceiverChange> readTransceivers(const ptree& node) const
    {
        std::vector<TransceiverChange> changes;
        forEachSide(node, "sfp", [&](QmrBoard::Side side, const ptree& entry, auto where) {
            changes.push_back(transceiverChange(side, entry, where));
        });
        return changes;
    }

    TransceiverChange transceiverChange(
        QmrBoard::Side side, const ptree& node, const std::string& where) const
    {
        allowOnly(object(node, where), where,
            { "present", "empty", "calibration", "txDbm", "rxDbm", "receiving", "temperatureC",
                "supplyV", "biasMa", "limits" });
        TransceiverChange change;
        change.side = side;
        change.present = boolean(node, "present", true, where);
        change.empty = boolean(node, "empty", false, where);
        // The size counts the present or empty key itself, so {"present": false} passes but
        // {"present": false, "txDbm": "-3"} fails.
        if ((!change.present || change.empty) && node.size() > 1)
            fail(where, "an absent transceiver takes no other setting");
        change.temperatureC = decimal(node, "temperatureC", where, kTemperatureRange);
        change.supplyV = decimal(node, "supplyV", where, kSupplyRange);
        change.biasMa = decimal(node, "biasMa", where, kBiasRange);
        if (const auto limits = node.get_child_optional("limits"))
            change.limits = readLimits(*limits, where + ".limits");
        // Settings not given stay unset, so changeTransceiver keeps the transceiver's existing
        // values for them.
        if (const auto calibration = node.get_optional<std::string>("calibration"))
            change.calibration = calibrationNamed(*calibration, where);
        change.txDbm = power(node, "txDbm", where);
        change.rxDbm = power(node, "rxDbm", where);
        // receiving is filled only when the key is present, so its absence keeps the existing
        // setting rather than forcing true.
        if (node.count("receiving"))
            change.receiving = boolean(node, "receiving", true, where);
        // A set received power implies light arriving, which receiving false denies.
        if (change.rxDbm && change.receiving == false)
            fail(where, "\"rxDbm\" and \"receiving\": false contradict each other");
        return change;
    }

    SfpTransceiver::Calibration calibrationNamed(
        const std::string& name, const std::string& where) const
    {
        if (name == "internal")
            return SfpTransceiver::Calibration::Internal;
        if (name == "external")
            return SfpTransceiver::Calibration::External;
        fail(where, "calibration '" + name + "' is not internal or external");
    }

    // Each named set of four limits, powers turned into milliwatts.
    std::vector<std::pair<std::string, SfpLimits::Set>> readLimits(
        const ptree& node, const std::string& where) const
    {
        allowOnly(
            object(node, where), where, { "temperatureC", "supplyV", "biasMa", "txDbm", "rxDbm" });
        std::vector<std::pair<std::string, SfpLimits::Set>> sets;
        for (const auto& [key, child] : node) {
            const std::string place = where + "." + key;
            // Power limits are checked in dBm against -40 to 10 and stored in milliwatts; the
            // other limits keep their own unit and range.
            const bool power = key == "txDbm" || key == "rxDbm";
            const Range range = key == "temperatureC" ? kTemperatureRange
                : key == "supplyV"                    ? kSupplyRange
                : key == "biasMa"                     ? kBiasRange
                                                      : Range { kLowestDbm, kHighestDbm };
            SfpLimits::Set set {};
            std::size_t count = 0;
            for (const auto& item : list(child, place)) {
                // A fifth item fails at once, before it is parsed.
                if (count == set.size())
                    fail(place,
                        "takes four limits: high alarm, low alarm, high warning, low warning");
                const double value = decimalText(item.second.data(), place, range);
                // 10^(dBm/10): -3 dBm becomes about 0.501 mW, 0 dBm 1 mW, -40 dBm 0.0001 mW.
                set[count++] = power ? std::pow(10.0, value / 10) : value;
            }
            // Fewer than four items fails after the list is read.
            if (count != set.size())
                fail(place, "takes four limits: high alarm, low alarm, high warning, low warning");
            sets.emplace_back(key, set);
        }
        return sets;
    }

    std::optional<double> decimal(
        const ptree& node, const char* key, const std::string& where, const Range& range) const
    {
        const auto text = node.get_optional<std::string>(key);
        if (!text)
            return std::nullopt;
        return decimalText(*text, where + "." + key, range);
    }

    // The text read as a decimal number; nothing unless all of it is one.
    static std::optional<double> parsedDecimal(const std::string& text)
    {
        std::size_t used = 0;
        double value = 0;
        try {
            // stod throws invalid_argument or out_of_range, both logic_error, for text with no
            // number or a value beyond double.
            value = std::stod(text, &used);
        } catch (const std::logic_error&) {
            return std::nullopt;
        }
        // Trailing text such as "1.5x" rejects the whole value.
        if (used != text.size())
            return std::nullopt;
        return value;
    }

    double decimalText(const std::string& text, const std::string& place, const Range& range) const
    {
        const std::optional<double> value = parsedDecimal(text);
        if (!value)
            fail(place, "'" + text + "' is not a number");
        // Written as a negated range test so that NaN, which compares false, also fails.
        if (!(*value >= range.low && *value <= range.high))
            fail(place,
                "'" + text + "' is not a number from " + shortDecimal(range.low) + " to "
                    + shortDecimal(range.high));
        return *value;
    }

    static std::string shortDecimal(double value)
    {
        // Default stream formatting prints -60 as "-60" and 0 as "0" in the messages.
        std::ostringstream text;
        text << value;
        return text.str();
    }

    // Decimal dBm within what a transceiver can send or receive.
    std::optional<double> power(const ptree& node, const char* key, const std::string& where) const
    {
        const auto text = node.get_optional<std::string>(key);
        if (!text)
            return std::nullopt;
        const std::optional<double> value = parsedDecimal(*text);
        // Same negated test as decimalText, so NaN is refused; the message names the dBm bounds
        // directly.
        if (!value || !(*value >= kLowestDbm && *value <= kHighestDbm))
            fail(where + "." + key, "'" + *text + "' is not a power from -40 to 10 dBm");
        return value;
    }

    std::vector<LinkChange> readLinks(const ptree& node) const
    {
        std::vector<LinkChange> changes;
        forEachSide(node, "link", [&](QmrBoard::Side side, const ptree& entry, auto where) {
            // A link side is a plain string: up, fault or noLight.
            changes.push_back({ side, linkState(entry.data(), where) });
        });
        return changes;
    }

    std::vector<std::pair<QmrBoard::Side, QmrTimeline>> readTimelines(const ptree& node) const
    {
        std::vector<std::pair<QmrBoard::Side, QmrTimeline>> timelines;
        forEachSide(node, "overTime", [&](QmrBoard::Side side, const ptree& entry, auto where) {
            timelines.emplace_back(side, timeline(entry, where));
        });
        return timelines;
    }

    QmrTimeline timeline(const ptree& node, const std::string& where) const
    {
        allowOnly(
            object(node, where), where, { "rxFall", "rxDips", "temperatureCycle", "linkDrops" });
        QmrTimeline timeline;
        if (const auto fall = node.get_child_optional("rxFall"))
            timeline.receivedFall = receivedFall(*fall, where + ".rxFall");
        if (const auto dips = node.get_child_optional("rxDips"))
            timeline.receivedDips = receivedDips(*dips, where + ".rxDips");
        if (const auto cycle = node.get_child_optional("temperatureCycle"))
            timeline.temperatureCycle = temperatureCycle(*cycle, where + ".temperatureCycle");
        if (const auto drops = node.get_child_optional("linkDrops"))
            timeline.linkDrops = linkDrops(*drops, where + ".linkDrops");
        // An overTime side with none of its four entries is refused rather than silently doing
        // nothing.
        if (timeline.empty())
            fail(where, "names nothing that changes");
        return timeline;
    }

    QmrTimeline::Fall receivedFall(const ptree& node, const std::string& where) const
    {
        allowOnly(object(node, where), where, { "dbPerHour", "floorDbm" });
        QmrTimeline::Fall fall;
        fall.dbPerHour = positive(node, "dbPerHour", where, kFastestFallDbPerHour);
        // Without floorDbm the fall continues down to -40 dBm.
        fall.floorDbm = power(node, "floorDbm", where).value_or(kLowestDbm);
        return fall;
    }

    QmrTimeline::Dips receivedDips(const ptree& node, const std::string& where) const
    {
        allowOnly(object(node, where), where, { "depthDb", "lengthS", "everyS" });
        // Depth must be above 0 and at most 50 dB; length and spacing come from repeat().
        return { positive(node, "depthDb", where, kDeepestDipDb), repeat(node, where) };
    }

    QmrTimeline::TemperatureCycle temperatureCycle(
        const ptree& node, const std::string& where) const
    {
        allowOnly(object(node, where), where, { "amplitudeC", "periodS" });
        // A period of at least two ticks, so that the cycle is seen at all.
        return { positive(node, "amplitudeC", where, kWidestSwingC),
            seconds(node, "periodS", where, 2) };
    }

    QmrTimeline::LinkDrops linkDrops(const ptree& node, const std::string& where) const
    {
        allowOnly(object(node, where), where, { "lengthS", "everyS", "state" });
        QmrTimeline::LinkDrops drops;
        drops.repeat = repeat(node, where);
        // A drop shows a fault unless state says noLight.
        const std::string state = node.get<std::string>("state", "fault");
        if (state != "fault" && state != "noLight")
            fail(where + ".state", "'" + state + "' is not fault or noLight");
        drops.noLight = state == "noLight";
        return drops;
    }

    QmrTimeline::Repeat repeat(const ptree& node, const std::string& where) const
    {
        QmrTimeline::Repeat repeat;
        // lengthS is at least 1 second and everyS at least 2, so a drop always has room to end
        // before the next one.
        repeat.lengthS = seconds(node, "lengthS", where, 1);
        repeat.everyS = seconds(node, "everyS", where, 2);
        // Example: lengthS 30 with everyS 30 fails; lengthS 29 with everyS 30 passes.
        if (repeat.lengthS >= repeat.everyS)
            fail(where, "\"lengthS\" must be shorter than \"everyS\"");
        return repeat;
    }

    // A required decimal number above 0 and at most `high`.
    double positive(const ptree& node, const char* key, const std::string& where, double high) const
    {
        const std::string text = required(node, key, where);
        const std::optional<double> value = parsedDecimal(text);
        // Zero, negative values, NaN and anything above high fail; high itself passes.
        if (!value || !(*value > 0 && *value <= high))
            fail(where + "." + key,
                "'" + text + "' is not a number above 0 and at most " + shortDecimal(high));
        return *value;
    }

    // A required whole number of seconds from `low` to a week.
    unsigned seconds(
        const ptree& node, const char* key, const std::string& where, unsigned low) const
    {
        const std::string text = required(node, key, where);
        // Nine digits at most keeps stoul within 32 bits; signs, decimals and blanks fail as not
        // digits-only.
        const bool digitsOnly = !text.empty() && text.size() <= 9
            && text.find_first_not_of("0123456789") == text.npos;
        const unsigned long value = digitsOnly ? std::stoul(text) : 0;
        // Bounds are low to 604800 inclusive.
        if (!digitsOnly || value < low || value > kLongestPeriodS)
            fail(where + "." + key,
                "'" + text + "' is not a whole number of seconds from " + std::to_string(low)
                    + " to " + std::to_string(kLongestPeriodS));
        return unsigned(value);
    }

    QmrBoard::LinkState linkState(const std::string& name, const std::string& where) const
    {
        if (name == "up")
            return QmrBoard::LinkState::Up;
        if (name == "fault")
            return QmrBoard::LinkState::Fault;
        if (name == "noLight")
            return QmrBoard::LinkState::NoLight;
        fail(where, "'" + name + "' is not up, fault or noLight");
    }

    // Two hexadecimal digits per byte, separated by blanks or commas.
    BoardModel::Bytes bytes(const std::string& text, const std::string& where) const
    {
        BoardModel::Bytes result;
        std::size_t at = 0;
        // Blanks and commas between items are skipped, so "0a, FF 01" gives 0x0A, 0xFF, 0x01;
        // empty text gives no bytes.
        while ((at = text.find_first_not_of(" ,", at)) != text.npos) {
            const std::size_t end = std::min(text.find_first_of(" ,", at), text.size());
            const std::string item = text.substr(at, end - at);
            if (item.size() != 2)
                fail(where, "'" + item + "' is not a byte of two hexadecimal digits");
            // The prefixed parse checks the digits are hexadecimal, so "g1" fails here.
            result.push_back(std::uint8_t(number("0x" + item, where, 0xFF)));
            at = end;
        }
        return result;
    }

    std::vector<RegisterOverride> readRegisters(const ptree& node) const
    {
        std::vector<RegisterOverride> overrides;
        for (const auto& item : list(node, "registers")) {
            // Each entry is named by its index in the list, as in "registers[2]".
            const std::string where = "registers[" + std::to_string(overrides.size()) + "]";
            overrides.push_back(registerOverride(item.second, where));
        }
        return overrides;
    }

    RegisterOverride registerOverride(const ptree& node, const std::string& where) const
    {
        allowOnly(node, where, { "page", "register", "bytes", "text" });
        const auto bytesText = node.get_optional<std::string>("bytes");
        const auto text = node.get_optional<std::string>("text");
        // Exactly one of bytes and text is accepted: both given or neither given fails.
        if (bool(bytesText) == bool(text))
            fail(where, "needs either \"bytes\" or \"text\"");
        RegisterOverride result;
        result.page = page(required(node, "page", where), where);
        result.reg = number(required(node, "register", where), where, BoardModel::kPageSize - 1);
        // Text is loaded as its raw characters, one byte each, with no terminator.
        result.bytes
            = text ? BoardModel::Bytes(text->begin(), text->end()) : bytes(*bytesText, where);
        // Example: a register at kPageSize - 2 takes at most two bytes; no bytes at all also
        // fails.
        if (result.bytes.empty() || result.bytes.size() > BoardModel::kPageSize - result.reg)
            fail(where, "the bytes must fit between the register and the end of the page");
        return result;
    }

    std::string required(const ptree& node, const char* key, const std::string& where) const
    {
        const auto value = node.get_optional<std::string>(key);
        if (!value)
            fail(where, std::string("\"") + key + "\" is missing");
        return *value;
    }

    std::vector<ReplyOverride> readReplies(const ptree& node) const
    {
        allowOnly(node, "replies", { "i", "t", "z" });
        std::vector<ReplyOverride> overrides;
        for (const auto& [key, child] : node) {
            // allowOnly leaves only "z" for the last branch.
            const auto command = key == "i" ? ConsoleCommand::Kind::Identify
                : key == "t"                ? ConsoleCommand::Kind::Telemetry
                                            : ConsoleCommand::Kind::Probe;
            const std::string& data = child.data();
            // The literal text FAILED removes the reply, so the command fails; anything else must
            // be hexadecimal bytes.
            if (data == "FAILED")
                overrides.push_back({ command, std::nullopt });
            else
                overrides.push_back({ command, bytes(data, "replies." + key) });
        }
        return overrides;
    }

    FaultOptions readFaults(const ptree& node) const
    {
        allowOnly(node, "faults",
            { "silent", "garbage", "split", "noPrompt", "refuseUnlock", "disconnectAfter",
                "replyDelayMs" });
        FaultOptions faults;
        faults.silent = boolean(node, "silent", false, "faults");
        faults.garbage = boolean(node, "garbage", false, "faults");
        faults.split = boolean(node, "split", false, "faults");
        faults.noPrompt = boolean(node, "noPrompt", false, "faults");
        faults.refuseUnlock = boolean(node, "refuseUnlock", false, "faults");
        if (const auto count = node.get_optional<std::string>("disconnectAfter")) {
            // Counts run from 1 to 2^30 (1073741824); 0 is refused below.
            faults.disconnectAfter = number(*count, "faults.disconnectAfter", 1u << 30);
            if (*faults.disconnectAfter == 0)
                fail("faults.disconnectAfter", "must be at least 1");
        }
        if (const auto delay = node.get_optional<std::string>("replyDelayMs"))
            faults.replyDelay
                = std::chrono::milliseconds(number(*delay, "faults.replyDelayMs", 1u << 30));
        return faults;
    }

    bool boolean(const ptree& node, const char* key, bool absent, const std::string& where) const
    {
        // JSON true and false reach property_tree as the texts "true" and "false"; a missing key
        // uses the given default.
        const std::string value = node.get<std::string>(key, absent ? "true" : "false");
        if (value != "true" && value != "false")
            fail(where + "." + key, "must be true or false");
        return value == "true";
    }

    std::string origin;
};

Scenario Scenario::fromFile(const std::string& path)
{
    std::ifstream file(path);
    // A file that cannot be opened is reported before any parsing.
    if (!file)
        throw Error(path + ": cannot be opened");
    return fromJson(file, path);
}

Scenario Scenario::fromJson(std::istream& json, const std::string& origin)
{
    ptree root;
    try {
        boost::property_tree::read_json(json, root);
    } catch (const boost::property_tree::json_parser_error& error) {
        // The parser's line number is kept in the message so the mistake can be found in the file.
        throw Error(origin + ": line " + std::to_string(error.line()) + ": " + error.message());
    }
    return Reader(origin).read(root);
}

void Scenario::applyTo(BoardModel& board) const
{
    const auto setPages = [&board](const std::vector<PageRange>& ranges, bool present) {
        for (const PageRange& range : ranges) {
            for (unsigned page = range.first; page <= range.last; ++page)
                board.setPagePresent(page, present);
        }
    };
    // Absent ranges go first, so a page named in both lists ends up present.
    setPages(absentPages, false);
    setPages(presentPages, true);
    if (setsUpQmr()) {
        auto* qmr = dynamic_cast<QmrBoard*>(&board);
        // A scenario with QMR sections and no board named reaches here on a QMS2, XFP or K68 model
        // and fails.
        if (!qmr)
            throw Error(origin + ": " + kQmrSectionsOnly);
        applyToQmr(*qmr);
    }
    // Overrides are loaded after the QMR setup, so they overwrite whatever that setup put into the
    // same registers.
    for (const RegisterOverride& r : registers)
        board.load(r.page, r.reg, r.bytes);
    // Runs for every QMR board, whether or not the scenario has QMR sections, and only after the
    // overrides are loaded.
    if (auto* qmr = dynamic_cast<QmrBoard*>(&board))
        qmr->storeCardSettings();
    // Replies are applied in the file's order; FAILED entries remove the command's reply.
    for (const ReplyOverride& reply : replies) {
        if (reply.data)
            board.setInfoReply(reply.command, *reply.data);
        else
            board.removeInfoReply(reply.command);
    }
}

bool Scenario::setsUpQmr() const
{
    // True when any QMR-only section was read; description, pages, registers, replies and faults
    // never count.
    return !cards.empty() || !transceivers.empty() || !links.empty() || !timelines.empty();
}

// Transmitters first: a received power is set as the fibre loss from the other side's
// transmitter.
void Scenario::applyToQmr(QmrBoard& board) const
{
    // Cards and link states are set before any transceiver is changed.
    for (const CardFit& card : cards)
        board.fitCard(card.side, card.position, card.kind, card.role);
    for (const LinkChange& link : links)
        board.setOpticalLink(link.side, link.state);
    for (const TransceiverChange& change : transceivers)
        changeTransceiver(board, change);
    for (const TransceiverChange& change : transceivers) {
        if (change.rxDbm)
            setReceivedPower(board, change.side, *change.rxDbm);
    }
    // Timelines are set last, after the transceivers and fibre losses they act on.
    for (const auto& [side, timeline] : timelines)
        board.setTimeline(side, timeline);
}

void Scenario::changeTransceiver(QmrBoard& board, const TransceiverChange& change) const
{
    // Removing and emptying end the change; read() has already refused other settings alongside
    // them.
    if (!change.present) {
        board.removeTransceiver(change.side);
        return;
    }
    if (change.empty) {
        board.emptyTransceiverCage(change.side);
        return;
    }
    // Starts from the side's current setup, or a default one if it has none, and overrides only
    // the fields the scenario gave.
    QmrBoard::TransceiverSetup setup
        = board.transceiver(change.side).value_or(QmrBoard::TransceiverSetup {});
    setup.calibration = change.calibration.value_or(setup.calibration);
    setup.txDbm = change.txDbm.value_or(setup.txDbm);
    setup.receiving = change.receiving.value_or(setup.receiving);
    board.fitTransceiver(change.side, setup);
    // The profile is replaced only when a reading or limit was given, so a change of calibration
    // or power alone keeps the existing profile.
    if (change.temperatureC || change.supplyV || change.biasMa || !change.limits.empty())
        board.setTransceiverProfile(change.side, profileOf(change));
}

QmrBoard::TransceiverProfile Scenario::profileOf(const TransceiverChange& change)
{
    QmrBoard::TransceiverProfile profile;
    profile.temperatureC = change.temperatureC;
    profile.supplyV = change.supplyV;
    profile.biasMa = change.biasMa;
    for (const auto& [name, set] : change.limits) {
        // readLimits allows only the five names, so the last branch is rxDbm; txDbm and rxDbm sets
        // already hold milliwatts.
        SfpLimits::Set& target = name == "temperatureC" ? profile.limits.temperatureC
            : name == "supplyV"                         ? profile.limits.supplyV
            : name == "biasMa"                          ? profile.limits.biasMa
            : name == "txDbm"                           ? profile.limits.txMw
                                                        : profile.limits.rxMw;
        target = set;
    }
    return profile;
}

void Scenario::setReceivedPower(QmrBoard& board, QmrBoard::Side side, double rxDbm) const
{
    // Light received on one side is sent by the transceiver on the other side.
    const QmrBoard::Side sender
        = side == QmrBoard::Side::Near ? QmrBoard::Side::Far : QmrBoard::Side::Near;
    const auto transmitter = board.transceiver(sender);
    if (!transmitter)
        throw Error(origin + ": \"rxDbm\" needs a transceiver on the other side to send it");
    // Example: the far side sending at -2 dBm and rxDbm -15 on the near side gives a fibre loss of
    // 13 dB.
    board.setFibreLoss(side, transmitter->txDbm - rxDbm);
}

} // namespace unitsim
