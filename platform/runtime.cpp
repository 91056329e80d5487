/*
 * Carries the end of a program as an exception from wherever it happens up to Run, which returns
 * the exit code. Exceptions other than ProgramExit and std::bad_alloc pass through Run.
 */
#include "platform/runtime.h"

#include <cstdio>
#include <new>

#include "platform/backend.h"

namespace pc {

void Halt(int code) { throw ProgramExit{code}; }

namespace {

void ReportRuntimeError(int code, const std::string& place) {
    std::string message = "Runtime error " + std::to_string(code) + " at " + place;
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    Host().ReportFatal(message);
}

}  // namespace

void RuntimeError(int code, const std::string& place) {
    ReportRuntimeError(code, place);
    throw ProgramExit{code};
}

int Run(const std::function<void()>& body) {
    try {
        body();
        return 0;
    } catch (const ProgramExit& e) {
        return e.code;
    } catch (const std::bad_alloc&) {
        // An exception thrown inside a handler is not caught by the handlers beside it, so the
        // report needs a try of its own.
        try {
            ReportRuntimeError(kHeapOverflow, "allocating memory");
        } catch (const ProgramExit& e) {
            return e.code;  // the window closed while the message was shown
        }
        return kHeapOverflow;
    }
}

}  // namespace pc
