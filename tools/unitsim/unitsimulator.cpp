/*
 * Runs one loop that ticks the board for each simulated second passed, sends what the transmit
 * queue releases, then sleeps in ppoll until a signal, host input, a writable line, the next tick
 * or the next paced write. The disconnect fault counts answers as they leave and ends the loop
 * after the last.
 */
#include "unitsimulator.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace unitsim {

namespace {

[[noreturn]] void fail(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// A wait already past is clamped to zero so ppoll returns at once; 1.5 s becomes { 1, 500000000 }.
timespec timeUntil(std::chrono::steady_clock::duration wait)
{
    const auto nanoseconds = std::max<std::int64_t>(
        0, std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count());
    return { time_t(nanoseconds / 1000000000), long(nanoseconds % 1000000000) };
}

} // namespace

UnitSimulator::UnitSimulator(BoardModel& board, ConsoleSession& session, PseudoTerminal& line,
    SignalWatcher& signals, const SimulatedClock& clock, unsigned baud, const FaultOptions& faults)
    : board(board)
    , session(session)
    , line(line)
    , signals(signals)
    , clock(clock)
    , queue(baud, faults.split, faults.replyDelay.value_or(std::chrono::milliseconds(0)))
    , answersLeft(faults.disconnectAfter)
    , nextTick(clock.realTimeAt(kTickInterval))
{
}

UnitSimulator::Ending UnitSimulator::run()
{
    for (;;) {
        const Clock::time_point now = Clock::now();
        tickWhenDue(now);
        if (writeOutput(now)) {
            drainToHost();
            return Ending::Disconnect;
        }
        if (!waitForEvents(now))
            return Ending::Signal;
    }
}

// Each tick is due at a whole second of the unit's clock, counted from its start rather than
// from the last tick, so that no simulated time is lost however late the loop wakes.
void UnitSimulator::tickWhenDue(Clock::time_point now)
{
    // A loop 250 simulated seconds behind runs 100 ticks now; nextTick stays past, so ppoll
    // returns at once and the next passes run the rest.
    for (unsigned batch = 0; now >= nextTick && batch < kMaxTicksAtOnce; ++batch) {
        board.tick();
        ticked += kTickInterval;
        nextTick = clock.realTimeAt(ticked + kTickInterval);
    }
}

// Returns true when the answer the disconnect fault waited for has gone out.
bool UnitSimulator::writeOutput(Clock::time_point now)
{
    while (!writeBlocked) {
        const std::string_view bytes = queue.writable(now);
        if (bytes.empty())
            return false;
        const ssize_t written = write(line.master(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno != EAGAIN && errno != EINTR)
                fail("write to the pseudo-terminal");
            // EAGAIN means the pseudo-terminal is full, so writes pause until ppoll reports
            // POLLOUT; after EINTR the next pass simply tries again.
            writeBlocked = errno == EAGAIN;
            return false;
        }
        // The count drops only when wrote returns true and a count is set; reaching zero ends the
        // run.
        if (queue.wrote(std::size_t(written), now) && answersLeft && --*answersLeft == 0)
            return true;
    }
    return false;
}

// Returns false when a stop signal arrived.
bool UnitSimulator::waitForEvents(Clock::time_point now)
{
    // POLLOUT is asked for only while a write was refused; otherwise ppoll would return at once on
    // an idle, writable line.
    const short lineEvents = (takesInput() ? POLLIN : 0) | (writeBlocked ? POLLOUT : 0);
    pollfd fds[] = { { signals.fd(), POLLIN, 0 }, { line.master(), lineEvents, 0 } };
    const timespec timeout = timeUntil(wakeTime(now) - now);
    if (ppoll(fds, 2, &timeout, nullptr) < 0) {
        if (errno == EINTR)
            return true;
        fail("ppoll");
    }
    if ((fds[0].revents & POLLIN) && signals.take() != 0)
        return false;
    if (fds[1].revents & POLLOUT)
        writeBlocked = false;
    // Waiting input is read first; a hang-up counts only when no input is reported.
    if (fds[1].revents & POLLIN)
        readInput();
    else if (fds[1].revents & (POLLHUP | POLLERR))
        throw std::runtime_error("the pseudo-terminal hung up");
    return true;
}

UnitSimulator::Clock::time_point UnitSimulator::wakeTime(Clock::time_point now)
{
    // Without a blocked write the loop also wakes for the queue's next paced release; while
    // blocked, POLLOUT wakes it instead.
    Clock::time_point wake = nextTick;
    if (!writeBlocked) {
        if (const auto write = queue.nextWriteAt(now))
            wake = std::min(wake, *write);
    }
    return wake;
}

bool UnitSimulator::takesInput() const
{
    return queue.pendingBytes() < kMaxPendingOutput;
}

void UnitSimulator::readInput()
{
    char buffer[4096];
    // Reading stops once queued output reaches the limit, leaving the host's further bytes in the
    // kernel.
    while (takesInput()) {
        const ssize_t count = read(line.master(), buffer, sizeof buffer);
        if (count < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (count <= 0)
            fail("read from the pseudo-terminal");
        const Clock::time_point now = Clock::now();
        for (const ConsoleSession::Answer& answer :
            session.receive(std::string_view(buffer, std::size_t(count))))
            queue.push(answer, now);
    }
}

// A cable pulled after the last answer left still delivers that answer; give the host a bounded
// time to read it before the line goes.
void UnitSimulator::drainToHost()
{
    const Clock::time_point deadline = Clock::now() + kDrainLimit;
    Clock::time_point emptySince = Clock::now();
    // Any unread byte on the host's side restarts the settle time, so the line goes after
    // kDrainSettle of steady emptiness or at kDrainLimit.
    for (Clock::time_point now = emptySince; now < deadline; now = Clock::now()) {
        if (line.unreadByHost() > 0)
            emptySince = now;
        else if (now - emptySince >= kDrainSettle)
            return;
        pollfd stop = { signals.fd(), POLLIN, 0 };
        // Polling only the signal descriptor serves as the kDrainPoll sleep, and a stop signal
        // ends the drain early.
        if (poll(&stop, 1, int(kDrainPoll.count())) > 0 && signals.take() != 0)
            return;
    }
}

} // namespace unitsim
