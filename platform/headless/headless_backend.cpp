#include "platform/headless/headless_backend.h"

#include <cstdio>
#include <fstream>
#include <utility>

#include "calendar/calendar.h"
#include "platform/close_request.h"
#include "platform/headless/snapshot.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"

namespace pc::headless {

namespace {

constexpr std::int64_t kMsPerDay = 24LL * 60 * 60 * 1000;

// The weekday goes on from the start date's, as the start gave it.
Date AddDays(Date date, std::int64_t days) {
    if (days <= 0) return date;
    const calendar::Date later = calendar::DateOfDay(calendar::DayNumber({date.year, date.month, date.day}) + days);
    return {later.year, later.month, later.day, static_cast<int>((date.dayOfWeek + days) % 7)};
}

}  // namespace

HeadlessBackend::HeadlessBackend(std::vector<ScriptCommand> script, Options options)
    : script_(std::move(script)), options_(std::move(options)) {}

// Type-ahead presses at the head of the script are buffered before the program's first look.
void HeadlessBackend::Attached() { DeliverAhead(); }

// Type-ahead presses go into the buffer as soon as the command before them
// is done, whether or not the program is looking.
void HeadlessBackend::DeliverAhead() {
    while (next_ < script_.size() && script_[next_].kind == ScriptCommand::Kind::Press && script_[next_].ahead) {
        for (std::uint8_t byte : script_[next_].bytes) kbd::Push(byte);
        ++next_;
    }
}

void HeadlessBackend::OnLook(bool blocking) {
    // Scripted presses come one at a time, each only when the program looks
    // while the buffer is empty; snapshots likewise wait for an empty buffer.
    while (kbd::BufferEmpty()) {
        if (next_ >= script_.size()) {
            // A non-blocking look may find nothing, but a blocking one could never be satisfied
            // once the script has run out, so it ends the run.
            if (!blocking) return;
            Finish();
            throw ProgramExit{kExitScriptEnded};
        }
        const ScriptCommand& command = script_[next_];
        switch (command.kind) {
            case ScriptCommand::Kind::Snap:
                Snapshot(command.name);
                ++next_;
                DeliverAhead();
                break;
            case ScriptCommand::Kind::Wait:
                // The wait starts at the first look for the press after it.
                if (waitDeadline_ < 0) waitDeadline_ = elapsedMs_ + command.waitMs;
                if (elapsedMs_ < waitDeadline_) {
                    if (!blocking) return;
                    Advance(waitDeadline_ - elapsedMs_);
                }
                waitDeadline_ = -1;
                ++next_;
                DeliverAhead();
                break;
            case ScriptCommand::Kind::Close:
                // As the window does: the program's handler may ask first,
                // reading the script's next keys itself.
                ++next_;
                // The command is already passed at this point, so if the handler looks for keys,
                // that nested look goes on with the next command instead of meeting this close
                // again.
                DeliverAhead();
                // When the close is declined, the loop carries on with the script.
                if (CloseRequested()) {
                    Finish();
                    throw ProgramExit{0};
                }
                break;
            case ScriptCommand::Kind::Press:
                for (std::uint8_t byte : command.bytes) kbd::Push(byte);
                ++next_;
                DeliverAhead();
                return;
        }
    }
}

void HeadlessBackend::Delay(int ms) {
    if (ms <= 0) return;
    // Taken before the clock moves, so it shows the screen as the wait begins. Zero in snapWaitsMs
    // turns these snapshots off.
    if (options_.snapWaitsMs > 0 && ms >= options_.snapWaitsMs) {
        char name[32];
        std::snprintf(name, sizeof name, "wait-%03d", ++waitSnapCount_);
        Snapshot(name);
    }
    Advance(ms);
}

void HeadlessBackend::Advance(std::int64_t ms) {
    elapsedMs_ += ms;
    // Reaching maxMs exactly is still allowed; only going past it ends the run.
    if (elapsedMs_ > options_.maxMs) {
        Finish();
        throw ProgramExit{kExitTimeLimit};
    }
}

void HeadlessBackend::Tone(int hz) {
    // Lines read like "1500 tone 440" or "1500 off", stamped with simulated time, and are held in
    // memory until Finish.
    soundLog_.push_back(std::to_string(elapsedMs_) + (hz > 0 ? " tone " + std::to_string(hz) : " off"));
}

TimeOfDay HeadlessBackend::Now() {
    const TimeOfDay& s = options_.startTime;
    const std::int64_t ms = ((static_cast<std::int64_t>(s.hour) * 60 + s.minute) * 60 + s.second) * 1000 +
                            s.hundredths * 10 + elapsedMs_;
    const std::int64_t inDay = ms % kMsPerDay;
    TimeOfDay t;
    t.hour = static_cast<int>(inDay / 3600000);
    t.minute = static_cast<int>(inDay / 60000 % 60);
    t.second = static_cast<int>(inDay / 1000 % 60);
    t.hundredths = static_cast<int>(inDay / 10 % 100);
    return t;
}

Date HeadlessBackend::Today() {
    const TimeOfDay& s = options_.startTime;
    const std::int64_t ms = ((static_cast<std::int64_t>(s.hour) * 60 + s.minute) * 60 + s.second) * 1000 +
                            s.hundredths * 10 + elapsedMs_;
    return AddDays(options_.startDate, ms / kMsPerDay);
}

void HeadlessBackend::Snapshot(const std::string& name) {
    // The name is recorded even when there is no output folder and no image is written.
    snapshotNames_.push_back(name);
    if (!options_.outDir.empty()) {
        WriteSnapshot(options_.outDir, name, options_.textPngWidth, options_.textPngHeight);
    }
}

void HeadlessBackend::Finish() {
    if (finished_) return;
    // Set before any output, so a repeated call does nothing and "final" is taken once.
    finished_ = true;
    Snapshot("final");
    if (options_.outDir.empty()) return;
    const std::string path = options_.outDir + "/sound.log";
    std::ofstream log(path, std::ios::binary);
    for (const std::string& line : soundLog_) log << line << '\n';
    // A failed open leaves the stream in error too, so this one check covers opening and writing.
    // The failure is reported without changing how the run ends.
    if (!log) std::fprintf(stderr, "numbo-headless: cannot write %s\n", path.c_str());
}

}  // namespace pc::headless
