/*
 * Builds the whole report page as one string within a byte budget. ReportHtml first makes the
 * parts every page has and counts them, then spends the rest in a fixed order: facts, charts, and
 * last the drill rows from the newest back. What did not fit is gathered in a Shortfall, so the
 * header that tells the reader about it is made only after the budget is spent, though it stands
 * near the top. Pupil names and skipped lines are turned from code page 437 into UTF-8 and escaped
 * on the way in.
 */
#include "report/html_report.h"

#include <algorithm>
#include <cstring>

#include "cp437/cp437.h"
#include "report/fact_grid.h"
#include "report/html_text.h"
#include "report/moment_text.h"
#include "report/page_budget.h"
#include "report/report_style.h"
#include "report/svg_chart.h"

namespace report {

namespace {

// Accuracy below this is marked, so weak operations stand out in a table.
constexpr double kLowAccuracy = 0.8;
// The overview's trend line shows this many of the latest days with drills.
constexpr std::size_t kTrendDays = 30;

// The text goes in as it is, since DrillsCell passes markup through here. A caller with text from
// the log must escape it first.
std::string Cell(const std::string& text) { return "<td class=\"n\">" + text + "</td>"; }
std::string NoneCell() { return "<td class=\"n none\">\xE2\x80\x94</td>"; }  // an em dash

std::string AccuracyCell(const Tally& t) {
    const auto a = Accuracy(t);
    if (!a) return NoneCell();
    // The comparison is strict: 4 problems and 1 error give exactly 0.8 and are not marked, while
    // 3 and 1 give 0.75 and are.
    return std::string("<td class=\"n") + (*a < kLowAccuracy ? " low" : "") + "\">" + PercentText(*a) + "</td>";
}

std::string PaceCell(const Tally& t) {
    const auto s = SecondsPerProblem(t);
    return s ? Cell(SecondsText(*s)) : NoneCell();
}

std::string DrillsCell(const Tally& t) {
    std::string text = std::to_string(t.drills);
    if (t.unfinished > 0) text += " <span class=\"later\">(" + std::to_string(t.unfinished) + " unfinished)</span>";
    return Cell(text);
}

// Names from the log are shown up to this length: a class list's names are
// far shorter, and a hostile log's long names must not fill the page.
constexpr std::size_t kShownNameBytes = 80;

std::string PupilName(const std::string& name) {
    // The cut is made on the code page 437 bytes, where one byte is one character, and before
    // escaping. Cutting later could split a UTF-8 sequence or an HTML entity in two.
    if (name.size() <= kShownNameBytes) return EscapeHtml(pc::cp437::ToUtf8(name));
    return EscapeHtml(pc::cp437::ToUtf8(name.substr(0, kShownNameBytes))) + "\xE2\x80\xA6";  // an ellipsis
}
// The index is the pupil's place in ClassFigures::pupils. The overview's links and the section ids
// must use the same one, or the links lead to the wrong pupil.
std::string Anchor(std::size_t index) { return "pupil-" + std::to_string(index + 1); }

// "1992-01-13", or "1992-01-13 to 1992-01-16" for a period of several days.
std::string PeriodText(std::int64_t day, std::int64_t width) {
    std::string text = IsoDate(DateOfDay(day));
    // Both ends belong to the period, hence the - 1.
    if (width > 1) text += " to " + IsoDate(DateOfDay(day + width - 1));
    return text;
}

// "days" or "periods of 4 days".
std::string PeriodsName(std::int64_t width) {
    return width > 1 ? "periods of " + std::to_string(width) + " days" : "days";
}

std::string TrendSvg(const PupilFigures& pupil, std::int64_t width) {
    std::vector<double> values;
    for (const DayTally& d : pupil.days) {
        // Periods without any answer are dropped before the cut to kTrendDays, so they use up none
        // of its places. A pupil with only unfinished drills ends up with no values and gets a
        // dash.
        if (const auto a = Accuracy(d.tally)) values.push_back(*a);
    }
    // Keeps the newest values, which stand last: of 45, the first 15 go.
    if (values.size() > kTrendDays) values.erase(values.begin(), values.end() - kTrendDays);
    if (values.empty()) return "<span class=\"none\">\xE2\x80\x94</span>";
    std::string label = "Accuracy on the last " + std::to_string(values.size()) + " " + PeriodsName(width) +
                        " with drills: " + PercentText(values.front());
    // With a single value the first and the last are the same, so the label names it once.
    if (values.size() > 1) label += " to " + PercentText(values.back());
    return SparklineSvg(label, values);
}

void AppendHead(std::string& html, bool facts) {
    // The policy allows inline styles and data: images and nothing else. A script, a linked style
    // sheet or a remote image added to the page would be blocked by the browser until this line is
    // changed too.
    html += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
            "img-src data:\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<title>Numbo progress report</title>\n<style>";
    html += kReportCss;
    html += "</style>\n";
    if (facts) {
        html += "<style>";
        html += kFactCss;
        html += "</style>\n";
    }
    html += "</head>\n<body>\n";
}

// With the flag set the count is a lower bound: 65536 names give "more than 65536 other names".
std::string OtherNamesText(const OtherPupils& others) {
    return (others.moreNames ? "more than " : "") + std::to_string(others.names) +
           (others.names == 1 && !others.moreNames ? " other name" : " other names");
}

// What the page leaves out of a large log, said where the reader starts.
struct Shortfall {
    // Counts rows of the pupils shown one by one; drills of other names are not listed on the
    // page.
    std::int64_t drillsListed = 0;
    std::size_t chartsLeftOut = 0;
    std::size_t factsLeftOut = 0;
};

// Needs the final shortfall, so it can be called only after facts, charts and rows have been
// chosen.
void AppendHeader(std::string& html, const ReportData& data, const Shortfall& shortfall,
                  const std::string& sourceName) {
    const ClassFigures& f = data.figures;
    html += "<header>\n<h1>Numbo progress report</h1>\n<p class=\"sub\">From <code>" + EscapeHtml(sourceName) +
            "</code>";
    // The first and last day mean nothing in an empty log, so the dates are left out then.
    if (f.all.drills > 0) {
        html += " \xC2\xB7 " + IsoDate(DateOfDay(f.firstDay));
        if (f.lastDay != f.firstDay) html += " to " + IsoDate(DateOfDay(f.lastDay));
    }
    html += " \xC2\xB7 " + std::to_string(f.pupils.size()) + (f.pupils.size() == 1 ? " pupil" : " pupils");
    if (f.others.all.drills > 0) html += " and " + OtherNamesText(f.others);
    html += " \xC2\xB7 " + std::to_string(f.all.drills) + (f.all.drills == 1 ? " drill" : " drills");
    if (f.all.unfinished > 0) html += " (" + std::to_string(f.all.unfinished) + " unfinished)";
    if (data.skippedCount > 0) {
        // The link's target is the section AppendSkipped writes, under the same condition on
        // skippedCount.
        html += " \xC2\xB7 <a href=\"#skipped\">" + std::to_string(data.skippedCount) +
                (data.skippedCount == 1 ? " line" : " lines") + " not read</a>";
    }
    html += "</p>\n";

    // Rows are listed for these drills only. Compared with all drills instead, a log with 1000
    // drills, 40 of them under other names, would be said to be cut short even with all 960
    // listed.
    const std::int64_t pupilDrills = f.all.drills - f.others.all.drills;
    if (f.others.all.drills > 0) {
        html += "<p class=\"note\">The log holds more names than this page shows one by one: the first " +
                std::to_string(f.pupils.size()) + " names are shown; the " + std::to_string(f.others.all.drills) +
                " drills of " + OtherNamesText(f.others) +
                " are counted in the class figures only, and the CSV file lists them.</p>\n";
    }
    if (shortfall.drillsListed < pupilDrills) {
        html += "<p class=\"note\">This page lists the latest " + std::to_string(shortfall.drillsListed) + " of " +
                std::to_string(pupilDrills) +
                " drills; the figures count them all, and the CSV file lists them "
                "all.</p>\n";
    }
    if (f.dayWidth > 1) {
        html += "<p class=\"note\">The log spans too many days to count each one: the charts and trends count " +
                PeriodsName(f.dayWidth) + ".</p>\n";
    }
    if (shortfall.chartsLeftOut > 0) {
        html += "<p class=\"note\">The charts of " + std::to_string(shortfall.chartsLeftOut) +
                (shortfall.chartsLeftOut == 1 ? " pupil are" : " pupils are") +
                " left out to keep this page small.</p>\n";
    }
    if (shortfall.factsLeftOut > 0) {
        html += "<p class=\"note\">The facts of " + std::to_string(shortfall.factsLeftOut) +
                (shortfall.factsLeftOut == 1 ? " pupil are" : " pupils are") +
                " left out to keep this page small; the CSV file of the facts lists them.</p>\n";
    }
    html += "</header>\n";
}

void AppendOverview(std::string& html, const ClassFigures& f) {
    html += "<section class=\"overview\">\n<h2>Class overview</h2>\n";
    // Returns before the tables, so it has to close the section itself.
    if (f.all.drills == 0) {
        html += "<p>No drills in the log yet.</p>\n</section>\n";
        return;
    }
    html +=
        "<table class=\"class\">\n<thead><tr><th>Pupil</th><th class=\"n\">Drills</th><th class=\"n\">Problems</th>"
        "<th class=\"n\">Errors</th><th class=\"n\">Accuracy</th><th class=\"n\">Time per problem</th>"
        "<th class=\"n\">Last drill</th><th>Trend</th></tr></thead>\n<tbody>\n";
    for (std::size_t i = 0; i < f.pupils.size(); ++i) {
        const PupilFigures& p = f.pupils[i];
        // The index i also numbers the pupil sections, which ReportHtml writes in this same order.
        html += "<tr><td><a href=\"#" + Anchor(i) + "\">" + PupilName(p.name) + "</a></td>" + DrillsCell(p.all) +
                Cell(std::to_string(p.all.problems)) + Cell(std::to_string(p.all.errors)) + AccuracyCell(p.all) +
                PaceCell(p.all) + Cell(IsoDate(DateOfDay(DayOfMoment(p.lastStart)))) + "<td>" +
                TrendSvg(p, f.dayWidth) + "</td></tr>\n";
    }
    // Other names have one shared tally and no section, so this row has no link, last drill or
    // trend. It is needed for the rows to add up to the class line below, which includes these
    // drills.
    if (f.others.all.drills > 0) {
        const Tally& t = f.others.all;
        html += "<tr><td>Other names (" + OtherNamesText(f.others) + ")</td>" + DrillsCell(t) +
                Cell(std::to_string(t.problems)) + Cell(std::to_string(t.errors)) + AccuracyCell(t) + PaceCell(t) +
                "<td></td><td></td></tr>\n";
    }
    html += "</tbody>\n<tfoot><tr><td>Class</td>" + DrillsCell(f.all) + Cell(std::to_string(f.all.problems)) +
            Cell(std::to_string(f.all.errors)) + AccuracyCell(f.all) + PaceCell(f.all) +
            "<td></td><td></td></tr>"
            "</tfoot>\n</table>\n";

    html += "<h3>Accuracy by operation</h3>\n<table class=\"byop\">\n<thead><tr><th>Pupil</th>";
    for (const char* name : kOperationNames) html += "<th class=\"n\">" + EscapeHtml(name) + "</th>";
    html += "</tr></thead>\n<tbody>\n";
    // Other names have no row here, as their drills are not tallied by operation.
    for (std::size_t i = 0; i < f.pupils.size(); ++i) {
        html += "<tr><td><a href=\"#" + Anchor(i) + "\">" + PupilName(f.pupils[i].name) + "</a></td>";
        for (const Tally& t : f.pupils[i].byOperation) html += AccuracyCell(t);
        html += "</tr>\n";
    }
    html += "</tbody>\n</table>\n<p class=\"note\">Accuracy is the share of right answers: every error is answered "
            "again, so it is problems \xC3\xB7 (problems + errors); below " +
            PercentText(kLowAccuracy) +
            " it is marked. Time per problem counts the finished drills. The trend shows the accuracy of each of the "
            "last " +
            std::to_string(kTrendDays) + " " + PeriodsName(f.dayWidth) + " with drills.</p>\n</section>\n";
}

// Makes two line charts, one line per operation, with one point for each period that has a value.
// The x value is the DayNumber of the period's first day, so gaps between drills show at their
// true length.
std::string ChartsHtml(const PupilFigures& p, std::int64_t width) {
    std::vector<ChartSeries> accuracy, pace;
    std::string legend;
    // The largest value over all seven operations sets the pace chart's axis, so one scale serves
    // all its lines.
    double slowest = 0;
    for (int op = 1; op <= 7; ++op) {
        const auto& days = p.daysByOperation[op - 1];
        const OperationStyle& style = StyleOfOperation(op);
        ChartSeries a{style.colour, style.dashed, {}};
        ChartSeries s{style.colour, style.dashed, {}};
        for (const DayTally& d : days) {
            const std::string prefix = std::string(kOperationNames[op - 1]) + ", " + PeriodText(d.day, width) + ": ";
            // The two values are tested apart because one can exist without the other: a period
            // with errors but no problem has an accuracy of 0 and no pace.
            if (const auto v = Accuracy(d.tally)) {
                a.points.push_back({static_cast<double>(d.day), *v,
                                    prefix + PercentText(*v) + " (" + std::to_string(d.tally.problems) +
                                        " problems, " + std::to_string(d.tally.errors) + " errors)"});
            }
            if (const auto v = SecondsPerProblem(d.tally)) {
                slowest = std::max(slowest, *v);
                s.points.push_back({static_cast<double>(d.day), *v,
                                    prefix + SecondsText(*v) + " per problem (" +
                                        std::to_string(d.tally.timedProblems) + " problems in " +
                                        DurationText(d.tally.timedSeconds) + ")"});
            }
        }
        // An operation without a point gets no legend entry either. Otherwise both series are
        // kept, even if one is empty.
        if (a.points.empty() && s.points.empty()) continue;
        legend += "<span>" + LegendSwatchSvg(style.colour, style.dashed) + EscapeHtml(kOperationNames[op - 1]) +
                  "</span>";
        accuracy.push_back(std::move(a));
        pace.push_back(std::move(s));
    }
    // Reached by a pupil whose drills are all unfinished or without answers: there are periods,
    // but no value to draw.
    if (accuracy.empty()) return "<p class=\"note\">No finished drill with answers yet, so no charts.</p>\n";
    const std::string per = width > 1 ? "period of " + std::to_string(width) + " days" : "day";
    // p.days has entries here, because FigureCounter puts each drill of an operation into the
    // pupil's overall periods as well. Both charts share this axis, so the same day stands at the
    // same place in each.
    const Axis days = DayAxis(p.days.front().day, p.days.back().day);
    std::string html = "<div class=\"legend\">" + legend + "</div>\n<div class=\"charts\">\n";
    html += "<figure><figcaption>Accuracy by " + per + "</figcaption>" +
            LineChartSvg("Accuracy by " + per + " and operation", days, PercentAxis(), accuracy) + "</figure>\n";
    html += "<figure><figcaption>Seconds per problem by " + per + "</figcaption>" +
            LineChartSvg("Seconds per problem by " + per + " and operation", days, CountAxis(slowest, "s"), pace) +
            "</figure>\n</div>\n";
    return html;
}

// ReportHtml calls this twice for a listed drill, first to measure the row and then to write it.
// The row must therefore depend on the drill alone, or the budget would count a different size
// from the one written.
void AppendDrillRow(std::string& html, const DrillFacts& d) {
    html += "<tr><td>";
    html += IsoDate(d.startDate);
    html += "</td><td class=\"n\">";
    html += ClockText(d.startTime);
    html += "</td>";
    if (d.finished) {
        html += "<td class=\"n\">";
        html += ClockText(d.finishTime);
        // A drill from 23:50 to 00:05 would otherwise seem to end before it began.
        if (DayOfMoment(d.Finish()) > DayOfMoment(d.Start())) html += " <span class=\"later\">next day</span>";
        html += "</td>";
    } else {
        html += "<td class=\"n unfinished\">unfinished</td>";
    }
    html += "<td>";
    html += kOperationNames[d.operation - 1];  // plain letters and a slash: nothing to escape
    html += "</td><td class=\"n\">";
    html += d.settings ? SettingsText(*d.settings) : std::string("<span class=\"none\">mixed</span>");
    html += "</td>";
    if (!d.finished) {
        // One dash for each column after Settings: problems, errors, accuracy, time and time per
        // problem. A column added to kDrillsHead there needs one more here.
        for (int i = 0; i < 5; ++i) html += NoneCell();
        html += "</tr>\n";
        return;
    }
    // A tally of this one drill lets the row use the same rules as the tables: a finished drill
    // with no problems shows a dash for its pace.
    Tally t;
    t.Add(d);
    html += "<td class=\"n\">";
    AppendNumber(html, d.problems);
    html += "</td><td class=\"n\">";
    AppendNumber(html, d.errors);
    html += "</td>";
    html += AccuracyCell(t);
    html += Cell(DurationText(d.elapsedSeconds));
    html += PaceCell(t);
    html += "</tr>\n";
}

// A pupil's section up to the charts: the name and the table by operation.
std::string SectionHead(const PupilFigures& p, std::size_t index) {
    std::string html = "<section class=\"pupil\" id=\"" + Anchor(index) + "\">\n<h2>" + PupilName(p.name) + "</h2>\n";
    html += "<table class=\"ops\">\n<thead><tr><th>Drill</th><th class=\"n\">Drills</th><th class=\"n\">Problems</th>"
            "<th class=\"n\">Errors</th><th class=\"n\">Accuracy</th><th class=\"n\">Time per problem</th></tr>"
            "</thead>\n<tbody>\n";
    for (int op = 1; op <= 7; ++op) {
        const Tally& t = p.byOperation[op - 1];
        // Operations the pupil never drilled get no row, unlike in the overview's table, where
        // each column must be filled.
        if (t.drills == 0) continue;
        html += "<tr><td>" + EscapeHtml(kOperationNames[op - 1]) + "</td>" + DrillsCell(t) +
                Cell(std::to_string(t.problems)) + Cell(std::to_string(t.errors)) + AccuracyCell(t) + PaceCell(t) +
                "</tr>\n";
    }
    html += "</tbody>\n<tfoot><tr><td>All</td>" + DrillsCell(p.all) + Cell(std::to_string(p.all.problems)) +
            Cell(std::to_string(p.all.errors)) + AccuracyCell(p.all) + PaceCell(p.all) + "</tr></tfoot>\n</table>\n";
    return html;
}

// An array rather than a pointer, because ReportHtml takes its size with sizeof for the budget.
constexpr char kDrillsHead[] =
    "<h3>Drills</h3>\n<table class=\"drills\">\n<thead><tr><th>Date</th><th class=\"n\">Start</th>"
    "<th class=\"n\">Finish</th><th>Drill</th><th class=\"n\" title=\"range 1 low/high, range 2 low/high, "
    "total, order, timer, sound\">Settings</th><th class=\"n\">Problems</th><th class=\"n\">Errors</th>"
    "<th class=\"n\">Accuracy</th><th class=\"n\">Time</th><th class=\"n\">Per problem</th></tr></thead>\n"
    "<tbody>\n";
// Also ends the pupil's section that SectionHead opened.
constexpr char kDrillsFoot[] = "</tbody>\n</table>\n</section>\n";

// A section's drill list: the rows kept for it, with a note when the pupil
// has more drills than that.
void AppendDrillList(std::string& html, const PupilFigures& p, const std::vector<const DrillFacts*>& rows) {
    const std::int64_t listed = static_cast<std::int64_t>(rows.size());
    // The pupil has drills, but all are older than the rows that fitted. This branch writes its
    // own end of the section, since kDrillsFoot is not reached.
    if (listed == 0 && p.all.drills > 0) {
        html += "<h3>Drills</h3>\n<p class=\"note\">None of the " + std::to_string(p.all.drills) +
                " drills is among the latest this page lists; the CSV file lists them all.</p>\n</section>\n";
        return;
    }
    // p.all counts each drill of the pupil, so 20 rows out of 300 give "the latest 20 of 300".
    if (listed < p.all.drills) {
        html += "<p class=\"note\">The list below shows the latest " + std::to_string(listed) + " of " +
                std::to_string(p.all.drills) + " drills; the CSV file lists them all.</p>\n";
    }
    html += kDrillsHead;
    for (const DrillFacts* row : rows) AppendDrillRow(html, *row);
    html += kDrillsFoot;
}

// Skipped lines come in three grades: those kept with reason and text fill the table, those kept
// by number alone follow in a sentence, and the rest are only counted.
void AppendSkipped(std::string& html, const ReportData& data) {
    if (data.skippedCount == 0) return;
    html += "<section class=\"skipped\" id=\"skipped\">\n<h2>Lines not read</h2>\n<p class=\"note\">" +
            std::to_string(data.skippedCount) + " of " + std::to_string(data.lineCount) +
            " lines did not have the form of a start or finish line and were left out.</p>\n"
            "<table>\n<thead><tr><th class=\"n\">Line</th><th>Why</th><th>Text</th></tr></thead>\n<tbody>\n";
    for (const SkippedLine& s : data.skipped) {
        // Cut before the conversion, as in PupilName, so that no character is split.
        const std::string text = s.text.size() > 160 ? s.text.substr(0, 160) + "..." : s.text;
        html += "<tr>" + Cell(std::to_string(s.number)) + "<td>" + EscapeHtml(s.reason) + "</td><td class=\"text\">" +
                EscapeHtml(pc::cp437::ToUtf8(text)) + "</td></tr>\n";
    }
    html += "</tbody>\n</table>\n";
    if (!data.skippedNumbers.empty()) {
        html += "<p>Further lines not read: ";
        for (std::size_t i = 0; i < data.skippedNumbers.size(); ++i) {
            if (i > 0) html += ", ";
            html += std::to_string(data.skippedNumbers[i]);
        }
        // With 1000 lines skipped, 100 of them in the table and 500 named by number, this leaves
        // "and 400 more".
        const std::int64_t unnamed = data.skippedCount - static_cast<std::int64_t>(data.skipped.size()) -
                                     static_cast<std::int64_t>(data.skippedNumbers.size());
        if (unnamed > 0) html += ", and " + std::to_string(unnamed) + " more";
        html += ".</p>\n";
    }
    html += "</section>\n";
}

// The facts' parts of the page: one per pupil of the log (empty when the
// pupil has no answers), and sections of their own for names that are only
// in Answers; each taken while it fits in `room` bytes.
struct FactSections {
    // Has the same indices as ClassFigures::pupils.
    std::vector<std::string> ofPupil;
    std::vector<std::string> others;
    std::size_t bytes = 0;
    std::size_t leftOut = 0;
};

FactSections PlaceFacts(const FactData& facts, const ClassFigures& f, std::size_t room) {
    FactSections placed;
    placed.ofPupil.resize(f.pupils.size());
    // Every byte placed counts, the notes in place of facts left out too.
    auto take = [&](std::string part) {
        // The notes can push placed.bytes past room, and the sizes are unsigned. With room 1000
        // and 1040 placed, the min makes this 1000 - 1000 = 0 and the part is left out; a plain
        // subtraction would wrap round to a huge number and let everything in.
        if (part.size() > room - std::min(room, placed.bytes)) {
            ++placed.leftOut;
            // A part left out does not end the placing: a smaller one after it may still fit.
            part = "<p class=\"note\">Facts left out to keep this page small.</p>\n";
        }
        placed.bytes += part.size();
        return part;
    };
    // Both lists are sorted by name.
    std::size_t i = 0;
    // One pass over both lists, with i only moving forward, so a list in another order would miss
    // matches. If the log has A and C and the facts have A, B and C, then B stops at C, does not
    // match and gets a section of its own, and C still finds its place.
    for (const PupilFacts& p : facts.pupils) {
        while (i < f.pupils.size() && f.pupils[i].name < p.name) ++i;
        if (i < f.pupils.size() && f.pupils[i].name == p.name) {
            placed.ofPupil[i] = take(PupilFactsHtml(p));
        } else {
            std::string section = "<section class=\"pupil\">\n<h2>" + PupilName(p.name) +
                                  "</h2>\n<p class=\"note\">In Answers only: no drill of this name in the log.</p>\n";
            // Counted before take, so the facts inside are measured against the room left beside
            // their own heading.
            placed.bytes += section.size() + std::strlen("</section>\n");
            section += take(PupilFactsHtml(p));
            section += "</section>\n";
            placed.others.push_back(std::move(section));
        }
    }
    return placed;
}

}  // namespace

// A null facts gives a page without any part of the facts. Each index below, in heads, charts,
// rows and the placed facts, is a place in f.pupils.
std::string ReportHtml(const ReportData& data, const std::string& sourceName, const FactData* facts) {
    const ClassFigures& f = data.figures;
    const std::size_t pupils = f.pupils.size();

    // The parts every page has, each pupil's section head among them.
    std::string overview;
    AppendOverview(overview, f);
    if (facts) overview += ClassFactsHtml(*facts);
    std::vector<std::string> heads(pupils);
    for (std::size_t i = 0; i < pupils; ++i) heads[i] = SectionHead(f.pupils[i], i);
    std::string tail;
    AppendSkipped(tail, data);
    tail += "<footer>Made by numbo-report from the drill log. Settings: range 1 low/high, range 2 low/high, total, "
            "order, timer, sound.</footer>\n</body>\n</html>\n";
    PageBudget budget(data.limits.pageBytes);
    // The header can't be measured yet, as its text depends on what is left out, so a fixed
    // allowance stands in for it.
    budget.Count(std::char_traits<char>::length(kReportCss) + PageBudget::kHeaderBytes + overview.size() +
                 tail.size());
    for (const std::string& head : heads) {
        // Set aside for each pupil, with or without rows in the end. sizeof includes the closing
        // zero byte, so each of the two counts one byte more than is written.
        budget.Count(head.size() + sizeof kDrillsHead + sizeof kDrillsFoot + PageBudget::kSectionNoteBytes);
    }

    // Then the facts of Answers, then the charts, pupil by pupil while they
    // fit beside the drill lists' share, then as many of the latest drills as fit.
    Shortfall shortfall;
    FactSections factSections = facts ? PlaceFacts(*facts, f, budget.Room(PageBudget::kDrillRowsBytes))
                                      : FactSections{};
    budget.Count(factSections.bytes);
    shortfall.factsLeftOut = factSections.leftOut;
    std::vector<std::string> charts(pupils);
    for (std::size_t i = 0; i < pupils; ++i) {
        std::string chart = ChartsHtml(f.pupils[i], f.dayWidth);
        // A pupil whose charts are too large doesn't stop the loop, so charts of later pupils may
        // still get in.
        if (budget.TakeCharts(chart.size())) {
            charts[i] = std::move(chart);
        } else {
            ++shortfall.chartsLeftOut;
            charts[i] = "<p class=\"note\">Charts left out to keep this page small.</p>\n";
        }
    }
    // Rows are measured here and made again below, rather than held twice.
    std::vector<std::vector<const DrillFacts*>> rows(pupils);
    std::string row;
    for (auto it = data.latest.rbegin(); it != data.latest.rend(); ++it) {
        row.clear();
        AppendDrillRow(row, it->drill);
        // Stops at the first row that doesn't fit, even if a shorter one would follow. Going on
        // would leave gaps, and the notes promise the latest drills without any.
        if (!budget.Take(row.size())) break;
        // it->pupil must be a place in the sorted list, not the index FigureCounter::Add returned.
        // The pointers lead into data.latest, which stays unchanged until the page is done.
        rows[it->pupil].push_back(&it->drill);
        ++shortfall.drillsListed;
    }
    // The rows were gathered from the newest back; this returns them to the order of data.latest.
    for (auto& list : rows) std::reverse(list.begin(), list.end());

    std::string html;
    // Reserving up front avoids copying a large page as it grows. The amount is only an estimate,
    // and the string still grows if it falls short.
    html.reserve(std::min(budget.Used(), budget.Limit()) + 4096);
    AppendHead(html, facts != nullptr);
    AppendHeader(html, data, shortfall, sourceName);
    html += overview;
    // Assigning a new string gives the memory back, where clear() would usually keep it. The parts
    // are released as they are copied, so the page and all its parts are not held in full at once.
    overview = std::string();
    for (std::size_t i = 0; i < pupils; ++i) {
        html += heads[i];
        if (facts) html += factSections.ofPupil[i];
        html += charts[i];
        // Must come last for each pupil, as it closes the section that heads[i] opened.
        AppendDrillList(html, f.pupils[i], rows[i]);
        heads[i] = charts[i] = std::string();
        rows[i] = {};
    }
    // Names found only in Answers come after all the log's pupils, in sections already complete.
    for (const std::string& section : factSections.others) html += section;
    html += tail;
    return html;
}

}  // namespace report
