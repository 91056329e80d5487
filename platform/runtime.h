// Program end and run-time errors.
//
// Program code never calls exit(): it throws ProgramExit, which the entry
// wrapper (Run) turns into the process exit code. That lets the headless
// runner and the tests run a whole program and look at the machine afterwards.
#pragma once

#include <functional>
#include <string>

namespace pc {

struct ProgramExit {
    int code;
};

// Classic run-time error numbers.
enum RuntimeErrorCode : int {
    kFileNotFound = 2,
    kPathNotFound = 3,
    kAccessDenied = 5,
    kDiskReadError = 100,
    kDiskWriteError = 101,
    kFileNotOpen = 103,
    kHeapOverflow = 203,
};

// Ends the program with `code` (throws ProgramExit).
[[noreturn]] void Halt(int code);

// Ends the program with "Runtime error <code> at <place>" on stderr (and via
// Backend::ReportFatal), exit code `code`. `place` names the operation and the
// file in words, e.g. "opening Progress for appending".
[[noreturn]] void RuntimeError(int code, const std::string& place);

// Runs a program body on the attached backend and returns its exit code:
// 0 when the body returns, the ProgramExit code when it halts, 203 (after the
// run-time error message) when the heap is exhausted (std::bad_alloc).
int Run(const std::function<void()>& body);

}  // namespace pc
