// Drill logs written the way numbo-drill writes them, for the report tests.
#pragma once

#include <cstdio>
#include <string>

namespace report_test {

struct LogLine {
    std::string pupil;
    std::string operation;
    std::string bracket;  // "0/9/0/9/100/0/5/2" or " No profile "
    std::string start;    // "9:05:07"
    std::string date;     // "1992/01/15"
};

inline std::string StartLine(const LogLine& l) {
    return l.pupil + " : " + l.operation + " [" + l.bracket + "] at " + l.start + " on " + l.date + "\r\n";
}

inline std::string FinishLines(int problems, const std::string& at, int errors, const std::string& elapsed) {
    char count[16];
    std::snprintf(count, sizeof count, "%3d", problems);
    return std::string("   finished ") + count + " problems at " + at + " with   " + std::to_string(errors) +
           "   repeats   ELAPSED TIME= " + elapsed + "\r\n\r\n";
}

// A small class over three weeks: three pupils, one of them with " : " in the
// name, every kind of drill, a drill past midnight, a drill cut off, two runs
// of the program appending to one file, and one damaged line.
inline std::string ClassroomLog() {
    std::string log;
    const char* days[] = {"1992/01/13", "1992/01/15", "1992/01/20", "1992/01/22", "1992/01/27", "1992/01/31"};
    for (int d = 0; d < 6; ++d) {
        const std::string day = days[d];
        log += StartLine({"ANNA", "Addition", "0/9/0/9/20/0/5/2", "9:05:07", day});
        log += FinishLines(20, "9:07:07", 6 - d, "2:00");
        log += StartLine({"ANNA", "Multiplication", "0/9/1/9/20/1/5/2", "9:10:00", day});
        log += FinishLines(20, "9:14:00", 10 - d, "4:00");
        log += StartLine({"BEN : 4B", "Subtraction", "0/20/0/9/30/0/4/1", "10:00:00", day});
        log += FinishLines(30, "10:03:00", d % 3, "3:00");
        if (d % 2 == 0) {
            log += StartLine({"BEN : 4B", "Add/Sub Mixed", " No profile ", "10:05:00", day});
            log += FinishLines(40, "10:08:20", 4, "3:20");
        }
        log += StartLine({"CLARA", "All Mixed Up", " No profile ", "11:00:00", day});
        log += FinishLines(25, "11:02:05", 8 - d, "2:05");
        log += StartLine({"CLARA", "Division", "1/81/1/9/10/0/5/0", "11:05:00", day});
        log += FinishLines(10, "11:05:50", 1, "50 sec");
    }
    log += StartLine({"CLARA", "Mult/Div Mixed", " No profile ", "23:58:30", "1992/01/31"});
    log += FinishLines(12, "0:01:10", 2, "2:40");
    log += StartLine({"ANNA", "Division", "1/81/1/9/10/0/5/2", "9:00:00", "1992/02/03"});  // cut off
    log += "ANNA : Addition [0/9/0/9/20/0/5/2] at 9:30:00 on 1992/0\r\n";                  // damaged
    log += StartLine({"ANNA", "Subtraction", "0/9/0/9/20/0/5/2", "9:40:00", "1992/02/03"});
    log += FinishLines(20, "9:42:30", 0, "2:30");
    return log;
}

// A log of `drills` drills of 37 pupils over many days, every kind of drill,
// one in eleven cut off: about 110 bytes a drill.
inline std::string LongLog(int drills) {
    static const char* const kOperations[] = {"Addition",      "Subtraction",    "Multiplication", "Division",
                                              "Add/Sub Mixed", "Mult/Div Mixed", "All Mixed Up"};
    std::string log;
    for (int i = 0; i < drills; ++i) {
        char date[16];
        std::snprintf(date, sizeof date, "%04d/%02d/%02d", 1992 + i / 336, i / 28 % 12 + 1, i % 28 + 1);
        log += StartLine({"PUPIL " + std::to_string(i % 37), kOperations[i % 7],
                          i % 7 < 4 ? "0/9/0/" + std::to_string(i % 10) + "/20/0/5/2" : " No profile ", "9:00:00",
                          date});
        if (i % 11 != 0) log += FinishLines(i % 100, "9:03:00", i % 7, "3:00");
    }
    return log;
}

}  // namespace report_test
