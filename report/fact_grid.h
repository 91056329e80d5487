// The facts on the report page: for each pupil a grid per operation (first
// operand down, second across) saying of every fact whether it is fluent,
// known but slow, missed or not asked, in colour and with a letter, so that
// it reads without colour and prints in black and white; the pupil's facts to
// practise; and the facts the class misses most.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "report/fact_table.h"

namespace report {

extern const char* const kFactCss;

// A pupil's part: the grids and the facts to practise.
std::string PupilFactsHtml(const PupilFacts& pupil);

// The class's part: the most missed facts, the legend, and what of Answers
// could not be read or counted.
std::string ClassFactsHtml(const FactData& facts);

// The cells of one operation's grid: (rows + 1) x (columns + 1) with headers,
// or none when the ranges are too wide to draw (the facts are still listed
// and in the CSV file). For the tests.
struct GridShape {
    std::vector<std::int16_t> rows;     // first operands, ascending
    std::vector<std::int16_t> columns;  // second operands, ascending
    // The cells the ranges make, (first, second), sorted; the others stay blank.
    std::vector<std::pair<std::int16_t, std::int16_t>> possible;
};
std::optional<GridShape> ShapeOfGrid(const PupilFacts& pupil, int operation);

}  // namespace report
