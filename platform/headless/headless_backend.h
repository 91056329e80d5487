// The virtual PC: keys from a script, a virtual clock that waits advance at
// once, a speaker log, snapshots of the screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/key_script.h"

namespace pc::headless {

struct Options {
    TimeOfDay startTime{9, 0, 0, 0};
    Date startDate{1992, 1, 15, 3};
    std::string outDir;            // empty: no snapshot files, no sound.log
    int snapWaitsMs = 0;           // 0: off
    std::int64_t maxMs = 3600000;  // virtual time limit: exit code 91
    int textPngWidth = 0;          // above 0: text snapshots also as PNG,
    int textPngHeight = 0;         //   drawn as a window of this size shows them
};

constexpr int kExitScriptEnded = 90;
constexpr int kExitTimeLimit = 91;

class HeadlessBackend : public Backend {
public:
    HeadlessBackend(std::vector<ScriptCommand> script, Options options);

    void OnLook(bool blocking) override;
    void Delay(int ms) override;
    void Tone(int hz) override;
    TimeOfDay Now() override;
    Date Today() override;
    std::int64_t Milliseconds() override { return elapsedMs_; }
    void Announce(const std::string& words) override { spoken_.push_back(words); }
    // Puts the leading `ahead` presses into the keyboard buffer.
    void Attached() override;

    // Virtual milliseconds since the program started.
    std::int64_t ElapsedMs() const { return elapsedMs_; }
    // "T tone F" / "T off", one entry a speaker request.
    const std::vector<std::string>& SoundLog() const { return soundLog_; }
    // Names of the snapshots taken so far, in order (also without outDir).
    const std::vector<std::string>& SnapshotNames() const { return snapshotNames_; }
    // The words given for a screen reader so far (Announce), in order.
    const std::vector<std::string>& Spoken() const { return spoken_; }
    // Writes `final` and sound.log (with outDir). The runner calls it when the
    // program ends; it is also called before exit code 90.
    void Finish();

private:
    void Snapshot(const std::string& name);
    void DeliverAhead();
    void Advance(std::int64_t ms);  // moves the virtual clock; exit 91 past maxMs

    std::vector<ScriptCommand> script_;
    std::size_t next_ = 0;
    Options options_;
    std::int64_t elapsedMs_ = 0;
    std::int64_t waitDeadline_ = -1;  // pending `wait`: when its press is due
    int waitSnapCount_ = 0;
    bool finished_ = false;
    std::vector<std::string> soundLog_;
    std::vector<std::string> snapshotNames_;
    std::vector<std::string> spoken_;
};

}  // namespace pc::headless
