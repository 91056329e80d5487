// The host side of our PC: what a backend (headless runner, SDL window) supplies.
// The machine model itself (screen memory, framebuffer, keyboard buffer, speaker
// state) lives in the platform modules; a backend only shows it, feeds keys into
// the keyboard buffer, sounds the tone and keeps time.
#pragma once

#include <string>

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

    // The program is ending with a run-time error; `message` is the full text
    // ("Runtime error 2 at ..."). Already printed to stderr by the platform.
    virtual void ReportFatal(const std::string& message) { (void)message; }

    // Called by Attach once the machine is at power-on state, so a backend
    // can put keys typed before the program starts into the keyboard buffer.
    virtual void Attached() {}
};

// Installs the backend every platform call goes through, and resets the whole
// machine model to power-on state: 80 x 25 colour text mode, every cell blank
// with attribute 07, attribute 07 current, the whole screen as text window,
// cursor at (1,1), empty keyboard buffer, speaker off, graphics closed (and
// available), random seed 0. Then calls backend->Attached().
void Attach(Backend* backend);
Backend& Host();

}  // namespace pc
