/*
 * Turns counted facts into HTML: a pupil's part with totals, grids and a practice list, and a
 * class part with the legend, the most missed facts and what was left out. For a pupil, every
 * operation goes through ShapeOfGrid, which works out the rows, columns and possible cells, and
 * then GridHtml, which looks up each cell's figures and draws it. An operation that was asked but
 * gets no shape is named in a note instead. Nothing is kept between calls. The lookups need the
 * pupil's facts sorted by operation, first and second operand, the order in which
 * FactCounter::Finish leaves them.
 */
#include "report/fact_grid.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "report/html_text.h"
#include "report/log_model.h"

namespace report {

namespace {

// Grids wider or taller than this are not drawn: only a foreign profile
// file's ranges make them (the editor's are 0 to 9).
constexpr int kMostSpan = 21;

// A closed range of whole numbers that starts empty, marked by high below low. Taking 3, 7 and 5
// gives 3 to 7, with Size 5.
struct Span {
    int low = 0;
    int high = -1;
    bool Empty() const { return high < low; }
    void Take(int v) {
        if (Empty()) {
            // The first value sets both ends. Widening from the initial low of 0 would turn a lone
            // 5 into 0 to 5.
            low = high = v;
        } else {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    int Size() const { return Empty() ? 0 : high - low + 1; }
};

// The numbers a fact was made of: range 1's (x) and range 2's (y).
bool RangeValues(int operation, int first, int second, int* x, int* y) {
    // Undoes the problem making in ShapeOfGrid, where a subtraction is (x + y) - x and a division
    // (x * y) / x: the second operand is x and the answer is y. So 12-5 gives x 5 and y 7, and
    // 12/4 gives x 4 and y 3. On false, x and y are left as they were.
    switch (operation) {
        case 1:
        case 3:
            *x = first;
            *y = second;
            return true;
        case 2:
            *x = second;
            *y = first - second;
            return true;
        case 4:
            // The zero test must come first, as a remainder by 0 is undefined. A division that
            // leaves a remainder, such as 7/2, has no whole y and so cannot come from the ranges.
            if (second == 0 || first % second != 0) return false;
            *x = second;
            *y = first / second;
            return true;
        default: return false;
    }
}

// A binary search, so pupil.facts must be sorted by the same three numbers. The pointer leads into
// that vector and holds only while the vector is unchanged; null means the pupil has no such fact.
const FactFigures* Find(const PupilFacts& pupil, int operation, int first, int second) {
    const auto it = std::lower_bound(pupil.facts.begin(), pupil.facts.end(),
                                     std::make_tuple(operation, first, second),
                                     [](const FactFigures& f, const std::tuple<int, int, int>& k) {
                                         return std::make_tuple(f.operation, static_cast<int>(f.first),
                                                                static_cast<int>(f.second)) < k;
                                     });
    // lower_bound stops at the first fact not below the key, which may be a larger fact or the
    // end. The end is tested first because it must not be dereferenced.
    if (it == pupil.facts.end() || it->operation != operation || it->first != first || it->second != second) {
        return nullptr;
    }
    return &*it;
}

// These names tie the cells to the rules in kFactCss, so a new state needs a rule there as well as
// a case in the three functions here.
const char* StateClass(FactState state) {
    switch (state) {
        case FactState::kFluent: return "fl";
        case FactState::kSlow: return "sl";
        case FactState::kMissed: return "mi";
        case FactState::kNotAsked: return "na";
    }
    return "na";
}

// The legend in ClassFactsHtml spells out the same letters; change them together. The dot is
// written as its UTF-8 bytes.
const char* StateLetter(FactState state) {
    switch (state) {
        case FactState::kFluent: return "F";
        case FactState::kSlow: return "S";
        case FactState::kMissed: return "M";
        case FactState::kNotAsked: return "\xC2\xB7";  // a middle dot
    }
    return "";
}

const char* StateWords(FactState state) {
    switch (state) {
        case FactState::kFluent: return "fluent";
        case FactState::kSlow: return "known but slow";
        case FactState::kMissed: return "missed";
        case FactState::kNotAsked: return "not asked";
    }
    return "";
}

// Gives plain text such as "7x8: missed, asked 5, missed 2, 2.3 s"; the caller escapes it for the
// title attribute. The seconds are left out when no first try was right, since there is then no
// median.
std::string FactText(const FactFigures& f) {
    std::string text = ProblemText(f.operation, f.first, f.second) + ": " + StateWords(f.state) + ", asked " +
                       std::to_string(f.asked) + ", missed " + std::to_string(f.missed);
    if (f.medianCentiseconds) text += ", " + SecondsOfCentiseconds(*f.medianCentiseconds) + " s";
    return text;
}

std::string Number(int v) { return std::to_string(v); }

// Typographic signs for the grid's corner, while ProblemText keeps to plain ASCII ones.
const char* SignHtml(int operation) {
    switch (operation) {
        case 1: return "+";
        case 2: return "\xE2\x88\x92";  // a minus sign
        case 3: return "\xC3\x97";      // a times sign
        default: return "\xC3\xB7";     // a division sign
    }
}

// The operation must be 1 to 4, as it picks the name at operation - 1, and the shape must be the
// one made for the same operation.
std::string GridHtml(const PupilFacts& pupil, int operation, const GridShape& shape) {
    std::string html = "<table class=\"grid\">\n<caption>" + std::string(kOperationNames[operation - 1]) +
                       ": first number down, second across</caption>\n<thead><tr><th scope=\"col\">" +
                       SignHtml(operation) + "</th>";
    for (const std::int16_t c : shape.columns) html += "<th scope=\"col\">" + Number(c) + "</th>";
    html += "</tr></thead>\n<tbody>\n";
    for (const std::int16_t row : shape.rows) {
        html += "<tr><th scope=\"row\">" + Number(row) + "</th>";
        for (const std::int16_t column : shape.columns) {
            // Asked facts are looked up before the possible cells, so a fact that the ranges would
            // not make still shows its state if its row and column are in the grid.
            if (const FactFigures* f = Find(pupil, operation, row, column)) {
                html += "<td class=\"" + std::string(StateClass(f->state)) + "\" title=\"" +
                        EscapeHtml(FactText(*f)) + "\">" + StateLetter(f->state) + "</td>";
            } else if (std::binary_search(shape.possible.begin(), shape.possible.end(),
                                          std::make_pair(row, column))) {
                // The ranges can make this problem but the pupil has not had it, so it looks like
                // the legend's "not asked".
                html += "<td class=\"na\">\xC2\xB7</td>";
            } else {
                // No pair from the ranges lands here. With both ranges 0 to 9, the subtraction
                // cell in row 3, column 5 would need a y of -2.
                html += "<td class=\"x\"></td>";
            }
        }
        html += "</tr>\n";
    }
    html += "</tbody>\n</table>\n";
    return html;
}

}  // namespace

// The td classes are those of StateClass and GridHtml, plus the key and the practice list. Grids
// sit side by side and wrap, and break-inside keeps a grid from being split between printed pages.
// The colour --muted has to come from the page's own styles.
const char* const kFactCss = R"css(
.facts { display: flex; flex-wrap: wrap; gap: .4rem 1.4rem; align-items: flex-start; }
table.grid { width: auto; border-collapse: collapse; font-size: .75rem; margin: .3rem 0; break-inside: avoid; }
table.grid caption { caption-side: top; white-space: nowrap; text-align: left; font-weight: 600; color: var(--muted); font-size: .8rem; padding-bottom: .15rem; }
table.grid th, table.grid td { padding: 0; width: 1.45rem; height: 1.3rem; text-align: center; border: 1px solid #b8c0c8; font-variant-numeric: tabular-nums; }
table.grid th { border-bottom: 1px solid #b8c0c8; color: var(--muted); font-size: .7rem; }
table.grid tbody tr:nth-child(even) { background: none; }
table.grid td.fl { background: #b9e3c6; color: #0b4d22; }
table.grid td.sl { background: #f7e29c; color: #5c4500; }
table.grid td.mi { background: #f3b3a6; color: #7a1405; font-weight: 700; }
table.grid td.na { color: #8a96a3; }
table.grid td.x { background: repeating-linear-gradient(45deg, #eef0f2 0 3px, #fff 3px 6px); }
.factkey { font-size: .8rem; color: var(--muted); }
.factkey span { display: inline-block; min-width: 1.3rem; text-align: center; border: 1px solid #b8c0c8; margin-right: .25rem; }
.factkey span.fl { background: #b9e3c6; } .factkey span.sl { background: #f7e29c; } .factkey span.mi { background: #f3b3a6; font-weight: 700; }
ol.practise { margin: .2rem 0 .4rem; padding-left: 1.6rem; columns: 2; font-size: .9rem; }
@media print { table.grid td.x { background: none; } }
)css";

// None is returned for an operation that was never asked as well as for one that cannot be drawn;
// PupilFactsHtml tells them apart by looking for a fact of that operation. The operation must be 1
// to 4.
std::optional<GridShape> ShapeOfGrid(const PupilFacts& pupil, int operation) {
    // The pupil's latest ranges of the operation, widened to every fact
    // asked: a profile changed during the year, or none known at all.
    Span r1, r2;
    if (const auto& ranges = pupil.profileRanges[operation - 1]) {
        const Ranges& r = *ranges;
        // Both ends go through Take, so a range stored as 9 to 0 gives the same span as 0 to 9.
        r1.Take(r[0]);
        r1.Take(r[1]);
        r2.Take(r[2]);
        r2.Take(r[3]);
    }
    bool asked = false;
    for (const FactFigures& f : pupil.facts) {
        if (f.operation != operation) continue;
        // Set before the values are checked, so an operation whose facts all fail RangeValues can
        // still be drawn from the profile's ranges.
        asked = true;
        int x = 0, y = 0;
        if (!RangeValues(operation, f.first, f.second, &x, &y)) continue;
        r1.Take(x);
        r2.Take(y);
    }
    // The span limit holds the loops below to 21 x 21 = 441 pairs. It does not limit the rows to
    // 21, since those of subtraction are sums and those of division products: two ranges of 0 to 9
    // give 19 subtraction rows, 0 to 18.
    if (!asked || r1.Empty() || r2.Empty() || r1.Size() > kMostSpan || r2.Size() > kMostSpan) return std::nullopt;

    // As the drill makes its problems: x from range 1, y from range 2.
    GridShape shape;
    // Many pairs share a row or a column; the sets drop the repeats and give them back in
    // ascending order.
    std::set<std::int16_t> rows, columns;
    for (int x = r1.low; x <= r1.high; ++x) {
        if (operation == 4 && x == 0) continue;  // no division by 0
        for (int y = r2.low; y <= r2.high; ++y) {
            int first = x, second = y;
            // The grid is laid out by operands, not by x and y, so x moves to the columns here: x
            // 5 and y 7 make 12-5, or 35/5 for division.
            if (operation == 2) {
                first = x + y;
                second = x;
            } else if (operation == 4) {
                first = x * y;
                second = x;
            }
            // A sum or product may not fit the 16 bits of an operand, and the cast would turn it
            // into another number: 200 times 200 is 40000 and is skipped. The second operand needs
            // no test, as it lies between values that were 16-bit already.
            if (first < -32768 || first > 32767) continue;
            rows.insert(static_cast<std::int16_t>(first));
            columns.insert(static_cast<std::int16_t>(second));
            shape.possible.emplace_back(static_cast<std::int16_t>(first), static_cast<std::int16_t>(second));
        }
    }
    // GridHtml finds cells here with binary_search, which needs this order.
    std::sort(shape.possible.begin(), shape.possible.end());
    shape.rows.assign(rows.begin(), rows.end());
    shape.columns.assign(columns.begin(), columns.end());
    // Happens when the only divisor in the range is 0, or when every first operand was too large.
    if (shape.rows.empty() || shape.columns.empty()) return std::nullopt;
    return shape;
}

std::string PupilFactsHtml(const PupilFacts& pupil) {
    std::size_t fluent = 0, slow = 0, missed = 0;
    for (const FactFigures& f : pupil.facts) {
        // Each comparison adds 1 or 0, so these count facts, not asks.
        fluent += f.state == FactState::kFluent;
        slow += f.state == FactState::kSlow;
        missed += f.state == FactState::kMissed;
    }
    std::string html = "<h3>Facts</h3>\n<p class=\"summary\"><span><b>" + std::to_string(fluent) +
                       "</b> fluent</span><span><b>" + std::to_string(slow) + "</b> known but slow</span><span><b>" +
                       std::to_string(missed) + "</b> missed</span><span>of " + std::to_string(pupil.facts.size()) +
                       (pupil.facts.size() == 1 ? " fact" : " facts") + " asked</span></p>\n<div class=\"facts\">\n";
    // Gathers the names of operations that were asked but have no grid, for one note under them
    // all.
    std::string wide;
    for (int operation = 1; operation <= 4; ++operation) {
        if (const auto shape = ShapeOfGrid(pupil, operation)) {
            html += GridHtml(pupil, operation, *shape);
        } else {
            // One fact is enough to show that the operation was asked; the break keeps its name
            // from being added once per fact. An operation with no facts is passed over silently.
            for (const FactFigures& f : pupil.facts) {
                if (f.operation != operation) continue;
                wide += std::string(wide.empty() ? "" : ", ") + kOperationNames[operation - 1];
                break;
            }
        }
    }
    html += "</div>\n";
    if (!wide.empty()) {
        html += "<p class=\"note\">The ranges of " + wide +
                " are too wide to draw as a grid; the CSV file of the facts lists every fact.</p>\n";
    }
    // At most 10 facts, the default count. The pointers lead into pupil.facts, so the pupil must
    // outlive the list.
    const auto practise = FactsToPractise(pupil);
    if (practise.empty()) {
        html += "<p class=\"note\">No fact to practise: every fact asked is fluent.</p>\n";
        return html;
    }
    html += "<h3>Facts to practise</h3>\n<ol class=\"practise\">\n";
    for (const FactFigures* f : practise) {
        html += "<li><b>" + EscapeHtml(ProblemText(f->operation, f->first, f->second)) + "</b> " +
                StateWords(f->state) + ": missed " + std::to_string(f->missed) + " of " + std::to_string(f->asked);
        if (f->medianCentiseconds) html += ", " + SecondsOfCentiseconds(*f->medianCentiseconds) + " s";
        html += "</li>\n";
    }
    html += "</ol>\n";
    return html;
}

std::string ClassFactsHtml(const FactData& facts) {
    std::string html = "<section class=\"classfacts\" id=\"facts\">\n<h2>Facts</h2>\n";
    // Milliseconds to hundredths: 3000 becomes 300 and reads "3.0".
    const std::string fluent = SecondsOfCentiseconds(facts.fluentMs / 10);
    // Puts the rules of StateOf into words, so the two must change together. The time comes from
    // the data and therefore matches the limit the answers were judged by.
    html += "<p class=\"factkey\"><span class=\"fl\">F</span>fluent: right at the first try within " + fluent +
            " s in at least 2 of its last 3 asks &nbsp; <span class=\"sl\">S</span>known but slow: right in its "
            "last 3 asks, not fluent &nbsp; <span class=\"mi\">M</span>missed: a wrong answer or a timeout in its "
            "last 3 asks &nbsp; <span>\xC2\xB7</span>not asked</p>\n";
    // An empty list means either that nobody missed a fact or that there were no answers; the
    // answer count decides which to say.
    if (facts.mostMissed.empty()) {
        html += facts.answers > 0 ? "<p>No fact has been missed yet.</p>\n" : "<p>No answers recorded yet.</p>\n";
    } else {
        html += "<table class=\"missed\">\n<thead><tr><th>The class's most missed facts</th><th class=\"n\">Missed"
                "</th><th class=\"n\">Asked</th><th class=\"n\">Pupils who missed it</th></tr></thead>\n<tbody>\n";
        // Finish has already ordered and shortened the list, so the rows follow it as it is.
        for (const ClassFact& k : facts.mostMissed) {
            html += "<tr><td>" + EscapeHtml(ProblemText(k.operation, k.first, k.second)) + "</td><td class=\"n\">" +
                    std::to_string(k.missed) + "</td><td class=\"n\">" + std::to_string(k.asked) +
                    "</td><td class=\"n\">" + std::to_string(k.pupilsMissing) + "</td></tr>\n";
        }
        html += "</tbody>\n</table>\n";
    }
    if (facts.unreadable > 0) {
        html += "<p class=\"note\">" + std::to_string(facts.unreadable) + " of " + std::to_string(facts.lines) +
                " lines of Answers did not have the form of an answer line and were left out.</p>\n";
    }
    // This counts answer lines, not names or facts: OnAnswer adds one for each line it drops at a
    // limit.
    if (facts.answersLeftOut > 0) {
        html += "<p class=\"note\">" + std::to_string(facts.answersLeftOut) +
                " answers of names or facts past what this report counts are left out.</p>\n";
    }
    html += "</section>\n";
    return html;
}

}  // namespace report
