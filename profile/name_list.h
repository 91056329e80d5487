// A class list brought in at once: a text or CSV file of pupils' names, each
// made a new pupil with the settings of "*** DEFAULT PROFILE". The rules are
// the editor's Add: a name is trimmed of blanks, put in capitals, 1 to 20
// characters that the name fields can type (0x20-0x7D), and stored in name
// order; a name already on the list is left alone. Used by the teacher's
// page (into the editor's list in memory) and by numbo-server's
// --import-names (into a classroom folder's numbo.cfg).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "profile/student_record.h"

namespace profile {

inline constexpr char kDefaultRecordName[] = "*** DEFAULT PROFILE";

// A names file larger than this is refused whole: a class list of 200
// names is a few kilobytes even with many columns.
constexpr std::size_t kMaxNamesFileBytes = 256 * 1024;

// Why a file as a whole is no names file (nothing is added then).
enum class NamesFileProblem {
    kNone,
    kEmpty,     // no bytes at all
    kTooLarge,  // more than kMaxNamesFileBytes
    kNotText,   // control bytes a text never holds (a picture, an archive, a numbo.cfg)
    kNoNames,   // text, but no name in it (blank lines, a header only)
};

// Why one name of the file was not added.
enum class Refusal {
    kUntypable,    // a character that sign-on and Add cannot type (Ö, ~, a tab, a line break)
    kTooLong,      // more than 20 characters
    kOnList,       // the list has that name already (letter case aside)
    kTwiceInFile,  // an earlier line of the file has it
    kListFull,     // the list holds 200 pupils
};

// One name as the file gives it, trimmed: UTF-8 text, and the line it
// starts on (from 1).
struct NameEntry {
    std::string text;
    std::size_t line = 0;
};

struct RefusedName {
    NameEntry entry;
    Refusal why = Refusal::kUntypable;
    std::string detail;  // kUntypable: the character, as the page shows it
};

struct NamesImport {
    NamesFileProblem problem = NamesFileProblem::kNone;
    std::vector<std::string> added;  // the new pupils' names, as stored, in file order
    std::vector<RefusedName> refused;
};

// The names of a names file, in file order, blank ones left out: one name a
// line, or CSV (fields separated by commas, semicolons or tabs, the first
// that the first line holds outside quotes; quoted fields with "" for a
// quote), the first column, or the column whose first line reads "name" in
// any letter case (that line is then no name). A UTF-8 byte order mark is
// skipped, and UTF-16 with its mark is read as well; lines end in LF or
// CR LF. `problem` tells why there are none.
std::vector<NameEntry> ReadNamesFile(std::string_view bytes, NamesFileProblem* problem);

// The record a new pupil starts from: the list's "*** DEFAULT PROFILE"
// (its settings and colours), or the built-in default when the list has none.
StudentRecord NewPupilTemplate(const std::vector<StudentRecord>& list);

// Adds the names of `file` to `list` (at most kRosterCapacity records; kept
// as it is when the file has a problem), each inserted before the first
// record whose name is not less than its own, as the editor stores a new
// pupil.
NamesImport AddNames(std::vector<StudentRecord>& list, std::string_view file);

// In plain words, for the teacher: what is wrong with the file, and why a
// name was refused ("it has 27 characters; a name has at most 20").
std::string ProblemText(NamesFileProblem problem);
std::string RefusalText(const RefusedName& refused);

// A name of the file as a message may show it: at most 40 characters,
// control characters and broken UTF-8 as U+FFFD.
std::string ShownName(std::string_view text);

// The whole outcome in one paragraph (for the page's status line): how many
// names were added and which, and each refused name with its line and why.
std::string ImportSummary(const NamesImport& import);

}  // namespace profile
