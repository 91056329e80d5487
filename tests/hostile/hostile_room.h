// A scratch classroom folder for runs of numbo-headless on files a teacher's
// editor never wrote, and the checks every such run must pass.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/classroom.h"

namespace hostile {

// How one run of numbo-headless ended.
struct Outcome {
    bool signalled = false;  // killed by a signal (a crash, or the real-time guard)
    int code = -1;           // exit code, or the signal number when signalled
    std::string stderrText;
};

// The shared classroom folder, with a small disk to mount over it and runs
// that are watched for crashes and hangs.
class Room : public testsupport::Classroom {
public:
    Room() = default;
    ~Room();

    // Mounts a tmpfs of `bytes` over the folder (the help file is copied
    // back in). Returns an empty text, or why it could not be mounted.
    std::string MountSmallDisk(std::size_t bytes);
    // Fills the mounted disk to the last byte with a file "filler".
    void FillDisk() const;

    // Runs `numbo-headless program` in the folder with the key script. Virtual
    // time is limited to `maxMs` (exit 91 past it) and real time to two
    // minutes (the run is then killed with SIGALRM and counts as a hang).
    // Run as root, the folder is handed to user "nobody" (65534), who then
    // runs the program, so that permission bits stop it as they stop a
    // teacher.
    Outcome Run(const std::string& program, const std::string& keys, long maxMs = 600000) const;

private:
    bool mounted_ = false;
};

// The run ended by itself without a signal or a sanitizer report, with exit
// code `expected`; a code other than 0, 90 and 91 must come with its
// "Runtime error N" message.
::testing::AssertionResult EndedWith(const Outcome& outcome, int expected);

}  // namespace hostile
