#pragma once
// The misbehaviours a simulated unit can show, so that hosts can be tested against them. They come
// from the command line and from a scenario file.
//
// Thread: any (a plain value). Owner: whoever holds the simulator's settings.
#include <chrono>
#include <optional>

namespace unitsim {

struct FaultOptions
{
    bool silent = false; // reads commands and never answers
    bool garbage = false; // answers with random bytes that never frame an answer
    bool split = false; // sends each answer in several writes with short pauses between
    bool noPrompt = false; // leaves the prompt out of every answer
    std::optional<unsigned> disconnectAfter; // answers this many commands, then pulls the cable
    std::optional<std::chrono::milliseconds> replyDelay; // extra wait before each answer
    // The board's write locks stay shut: the unlock value is taken but opens nothing, so every
    // guarded write fails, as on a unit locked against its technicians.
    bool refuseUnlock = false;
    // A unit whose console has gone wrong: every Nth command (1: every one) is answered
    // "COMMAND FAILED" and not carried out.
    std::optional<unsigned> refuseEvery;
    // A unit power-cycled behind an adapter that stays plugged in: after this many answers it
    // hears nothing for `silentFor`, then answers again (its board state kept).
    std::optional<unsigned> silentAfter;
    std::chrono::seconds silentFor { 10 };

    // These faults with those of `other` added; where both give a number, `other` wins.
    FaultOptions mergedWith(const FaultOptions& other) const
    {
        FaultOptions merged = *this;
        merged.silent |= other.silent;
        merged.garbage |= other.garbage;
        merged.split |= other.split;
        merged.noPrompt |= other.noPrompt;
        merged.refuseUnlock |= other.refuseUnlock;
        if (other.refuseEvery)
            merged.refuseEvery = other.refuseEvery;
        if (other.disconnectAfter)
            merged.disconnectAfter = other.disconnectAfter;
        if (other.replyDelay)
            merged.replyDelay = other.replyDelay;
        if (other.silentAfter) {
            merged.silentAfter = other.silentAfter;
            merged.silentFor = other.silentFor;
        }
        return merged;
    }
};

} // namespace unitsim
