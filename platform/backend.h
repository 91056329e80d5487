// The host side of our PC: what a backend supplies. Three hosts do: the
// headless runner (platform/headless: key script, virtual clock), the window
// (platform/sdl) and the browser page (platform/web/browser); the last two
// share their waits, key reads and pictures (platform/host/paced_host.h). The machine model
// itself (screen memory, framebuffer, keyboard buffer, speaker state) lives in
// the platform modules; a backend only shows it, feeds keys into the keyboard
// buffer, sounds the tone and keeps time.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"

namespace pc {

struct TimeOfDay {
    int hour = 0;        // 0..23
    int minute = 0;      // 0..59
    int second = 0;      // 0..59
    int hundredths = 0;  // 0..99
};

struct Date {
    int year = 1992;
    int month = 1;      // 1..12
    int day = 1;        // 1..31
    int dayOfWeek = 0;  // 0 = Sunday
};

// A change the program made to a file of the current directory, told to the
// host once it is complete: a file written or appended to is closed, a file
// erased, a file renamed (also over another file, as the durable save does).
struct FileChange {
    enum class Kind { Written, Appended, Erased, Renamed };
    Kind kind = Kind::Written;
    std::string name;              // the file's name in the folder
    std::string from;              // Renamed: the name it had before
    std::uint64_t appendedAt = 0;  // Appended: its size before this append
};

class Backend {
public:
    virtual ~Backend() = default;

    // The program looks at the keyboard (tests for a waiting key or reads one).
    // The backend may push keys into the keyboard buffer (pc::kbd::Push).
    // When `blocking` is true the program is about to read a key: the backend
    // returns only once the buffer holds a key, or ends the program by throwing
    // pc::ProgramExit (window closed, key script ran out).
    virtual void OnLook(bool blocking) = 0;

    // Wait `ms` milliseconds (ms <= 0 returns at once). Keys that arrive
    // meanwhile go into the keyboard buffer.
    virtual void Delay(int ms) = 0;

    // The speaker: hz > 0 starts a square wave of that frequency, 0 stops it.
    virtual void Tone(int hz) = 0;

    virtual TimeOfDay Now() = 0;
    virtual Date Today() = 0;
    // A millisecond count that only moves forward, for measuring how long
    // something took; its zero means nothing. The default reads the
    // system's steady clock; the runner gives its virtual time.
    virtual std::int64_t Milliseconds();

    // The program is ending with a run-time error; `message` is the full text
    // ("Runtime error 2 at ..."). Already printed to stderr by the platform.
    virtual void ReportFatal(const std::string& message) { (void)message; }

    // Called by Attach once the machine is at power-on state, so a backend
    // can put keys typed before the program starts into the keyboard buffer.
    virtual void Attached() {}

    // The program is about to look into the current directory for the first
    // time (or again: called before every look, cheap after the first). A
    // host that fills the folder from somewhere else (the browser's storage)
    // does it here, so the program can start and draw before the folder is
    // there.
    virtual void FolderNeeded() {}

    // A file of the current directory changed (the folder itself already
    // holds the change). A host that keeps the folder somewhere else as well
    // stores the change there before it returns; false when that failed
    // (the program ends with run-time error 101).
    virtual bool FileChanged(const FileChange& change) {
        (void)change;
        return true;
    }

    // The exclusive lock on `name` in the current directory, held until
    // Unlock or the end of the program. The default is an advisory lock on a
    // file of that name, which the system drops however the program ends.
    virtual LockAnswer Lock(const std::string& name);
    virtual void Unlock(const std::string& name);

    // Words for a screen reader about what the program shows where no text
    // screen holds it (the drill's problems and verdicts on the graphics
    // screen), in code page 437. A side channel: the machine does not
    // change, and only a host that speaks to a screen reader (the browser
    // page) takes them.
    virtual void Announce(const std::string& words) { (void)words; }
};

// Installs the backend every platform call goes through, and resets the whole
// machine model to power-on state: 80 x 25 colour text mode, every cell blank
// with attribute 07, attribute 07 current, the whole screen as text window,
// cursor at (1,1), empty keyboard buffer, speaker off, graphics closed (and
// available), random seed 0. Then calls backend->Attached().
void Attach(Backend* backend);
Backend& Host();

}  // namespace pc
