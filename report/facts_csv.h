// One row per pupil and fact for spreadsheets, in the CSV rules of the
// drills' file (RFC 4180, UTF-8, a header row, formulas neutralised):
// Pupil,Drill,Problem,Asked,Right first time,Missed,Timed out,Median seconds,Fluent
#pragma once

#include <string>

#include "report/fact_table.h"

namespace report {

extern const char* const kFactsCsvHeader;  // with its CR LF

// Appends the rows of a pupil's facts, in the order of the grid.
void AppendFactRows(std::string& csv, const PupilFacts& pupil);

// The whole file.
std::string FactsCsv(const FactData& facts);

}  // namespace report
