#include "report/html_report.h"

#include <algorithm>

#include "platform/cp437.h"
#include "report/html_text.h"
#include "report/moment_text.h"
#include "report/report_style.h"
#include "report/svg_chart.h"

namespace report {

namespace {

// Accuracy below this is marked, so weak operations stand out in a table.
constexpr double kLowAccuracy = 0.8;
// The overview's trend line shows this many of the latest days with drills.
constexpr std::size_t kTrendDays = 30;
// Skipped lines listed with their text; the rest by number only.
constexpr std::size_t kSkippedWithText = 500;

std::string Cell(const std::string& text) { return "<td class=\"n\">" + text + "</td>"; }
std::string NoneCell() { return "<td class=\"n none\">\xE2\x80\x94</td>"; }  // an em dash

std::string AccuracyCell(const Tally& t) {
    const auto a = Accuracy(t);
    if (!a) return NoneCell();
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

std::string PupilName(const std::string& name) { return EscapeHtml(pc::cp437::ToUtf8(name)); }
std::string Anchor(std::size_t index) { return "pupil-" + std::to_string(index + 1); }

std::string TrendSvg(const PupilFigures& pupil) {
    std::vector<double> values;
    for (const DayTally& d : pupil.days) {
        if (const auto a = Accuracy(d.tally)) values.push_back(*a);
    }
    if (values.size() > kTrendDays) values.erase(values.begin(), values.end() - kTrendDays);
    if (values.empty()) return "<span class=\"none\">\xE2\x80\x94</span>";
    std::string label = "Accuracy on the last " + std::to_string(values.size()) + " days with drills: " +
                        PercentText(values.front());
    if (values.size() > 1) label += " to " + PercentText(values.back());
    return SparklineSvg(label, values);
}

void AppendHead(std::string& html) {
    html += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
            "img-src data:\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<title>Numbo progress report</title>\n<style>";
    html += kReportCss;
    html += "</style>\n</head>\n<body>\n";
}

void AppendHeader(std::string& html, const ProgressLog& log, const ClassFigures& f, const std::string& sourceName) {
    html += "<header>\n<h1>Numbo progress report</h1>\n<p class=\"sub\">From <code>" + EscapeHtml(sourceName) +
            "</code>";
    if (!log.drills.empty()) {
        html += " \xC2\xB7 " + IsoDate(DateOfDay(f.firstDay));
        if (f.lastDay != f.firstDay) html += " to " + IsoDate(DateOfDay(f.lastDay));
    }
    html += " \xC2\xB7 " + std::to_string(f.pupils.size()) + (f.pupils.size() == 1 ? " pupil" : " pupils");
    html += " \xC2\xB7 " + std::to_string(f.all.drills) + (f.all.drills == 1 ? " drill" : " drills");
    if (f.all.unfinished > 0) html += " (" + std::to_string(f.all.unfinished) + " unfinished)";
    if (!log.skipped.empty()) {
        html += " \xC2\xB7 <a href=\"#skipped\">" + std::to_string(log.skipped.size()) +
                (log.skipped.size() == 1 ? " line" : " lines") + " not read</a>";
    }
    html += "</p>\n</header>\n";
}

void AppendOverview(std::string& html, const ClassFigures& f) {
    html += "<section class=\"overview\">\n<h2>Class overview</h2>\n";
    if (f.pupils.empty()) {
        html += "<p>No drills in the log yet.</p>\n</section>\n";
        return;
    }
    html += "<table class=\"class\">\n<thead><tr><th>Pupil</th><th class=\"n\">Drills</th><th class=\"n\">Problems</th>"
            "<th class=\"n\">Errors</th><th class=\"n\">Accuracy</th><th class=\"n\">Time per problem</th>"
            "<th class=\"n\">Last drill</th><th>Trend</th></tr></thead>\n<tbody>\n";
    for (std::size_t i = 0; i < f.pupils.size(); ++i) {
        const PupilFigures& p = f.pupils[i];
        html += "<tr><td><a href=\"#" + Anchor(i) + "\">" + PupilName(p.name) + "</a></td>" + DrillsCell(p.all) +
                Cell(std::to_string(p.all.problems)) + Cell(std::to_string(p.all.errors)) + AccuracyCell(p.all) +
                PaceCell(p.all) + Cell(IsoDate(DateOfDay(DayOfMoment(p.lastStart)))) + "<td>" + TrendSvg(p) +
                "</td></tr>\n";
    }
    html += "</tbody>\n<tfoot><tr><td>Class</td>" + DrillsCell(f.all) + Cell(std::to_string(f.all.problems)) +
            Cell(std::to_string(f.all.errors)) + AccuracyCell(f.all) + PaceCell(f.all) + "<td></td><td></td></tr>"
            "</tfoot>\n</table>\n";

    html += "<h3>Accuracy by operation</h3>\n<table class=\"byop\">\n<thead><tr><th>Pupil</th>";
    for (const char* name : kOperationNames) html += "<th class=\"n\">" + EscapeHtml(name) + "</th>";
    html += "</tr></thead>\n<tbody>\n";
    for (std::size_t i = 0; i < f.pupils.size(); ++i) {
        html += "<tr><td><a href=\"#" + Anchor(i) + "\">" + PupilName(f.pupils[i].name) + "</a></td>";
        for (const Tally& t : f.pupils[i].byOperation) html += AccuracyCell(t);
        html += "</tr>\n";
    }
    html += "</tbody>\n</table>\n<p class=\"note\">Accuracy is the share of right answers: every error is answered "
            "again, so it is problems \xC3\xB7 (problems + errors); below " + PercentText(kLowAccuracy) +
            " it is marked. Time per problem counts the finished drills. The trend shows the accuracy of each of the "
            "last " + std::to_string(kTrendDays) + " days with drills.</p>\n</section>\n";
}

void AppendCharts(std::string& html, const PupilFigures& p) {
    std::vector<ChartSeries> accuracy, pace;
    std::string legend;
    double slowest = 0;
    for (int op = 1; op <= 7; ++op) {
        const auto& days = p.daysByOperation[op - 1];
        const OperationStyle& style = StyleOfOperation(op);
        ChartSeries a{style.colour, style.dashed, {}};
        ChartSeries s{style.colour, style.dashed, {}};
        for (const DayTally& d : days) {
            const std::string prefix = std::string(kOperationNames[op - 1]) + ", " + IsoDate(DateOfDay(d.day)) + ": ";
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
        if (a.points.empty() && s.points.empty()) continue;
        legend += "<span>" + LegendSwatchSvg(style.colour, style.dashed) + EscapeHtml(kOperationNames[op - 1]) +
                  "</span>";
        accuracy.push_back(std::move(a));
        pace.push_back(std::move(s));
    }
    if (accuracy.empty()) {
        html += "<p class=\"note\">No finished drill with answers yet, so no charts.</p>\n";
        return;
    }
    const Axis days = DayAxis(p.days.front().day, p.days.back().day);
    html += "<div class=\"legend\">" + legend + "</div>\n<div class=\"charts\">\n";
    html += "<figure><figcaption>Accuracy by day</figcaption>" +
            LineChartSvg("Accuracy by day and operation", days, PercentAxis(), accuracy) + "</figure>\n";
    html += "<figure><figcaption>Seconds per problem by day</figcaption>" +
            LineChartSvg("Seconds per problem by day and operation", days, CountAxis(slowest, "s"), pace) +
            "</figure>\n</div>\n";
}

void AppendDrillRow(std::string& html, const Drill& d) {
    html += "<tr><td>" + IsoDate(d.startDate) + "</td><td class=\"n\">" + ClockText(d.startTime) + "</td>";
    if (d.finished) {
        html += "<td class=\"n\">" + ClockText(d.finishTime);
        const std::int64_t days = DayOfMoment(d.Finish()) - DayOfMoment(d.Start());
        if (days > 0) html += " <span class=\"later\">next day</span>";
        html += "</td>";
    } else {
        html += "<td class=\"n unfinished\">unfinished</td>";
    }
    html += "<td>" + EscapeHtml(kOperationNames[d.operation - 1]) + "</td><td class=\"n\">" +
            (d.settings ? SettingsText(*d.settings) : std::string("<span class=\"none\">mixed</span>")) + "</td>";
    if (!d.finished) {
        html += NoneCell() + NoneCell() + NoneCell() + NoneCell() + NoneCell() + "</tr>\n";
        return;
    }
    Tally t;
    t.Add(d);
    html += Cell(std::to_string(d.problems)) + Cell(std::to_string(d.errors)) + AccuracyCell(t) +
            Cell(DurationText(d.elapsedSeconds)) + PaceCell(t) + "</tr>\n";
}

void AppendPupil(std::string& html, const ProgressLog& log, const PupilFigures& p, std::size_t index) {
    html += "<section class=\"pupil\" id=\"" + Anchor(index) + "\">\n<h2>" + PupilName(p.name) + "</h2>\n";
    html += "<table class=\"ops\">\n<thead><tr><th>Drill</th><th class=\"n\">Drills</th><th class=\"n\">Problems</th>"
            "<th class=\"n\">Errors</th><th class=\"n\">Accuracy</th><th class=\"n\">Time per problem</th></tr>"
            "</thead>\n<tbody>\n";
    for (int op = 1; op <= 7; ++op) {
        const Tally& t = p.byOperation[op - 1];
        if (t.drills == 0) continue;
        html += "<tr><td>" + EscapeHtml(kOperationNames[op - 1]) + "</td>" + DrillsCell(t) +
                Cell(std::to_string(t.problems)) + Cell(std::to_string(t.errors)) + AccuracyCell(t) + PaceCell(t) +
                "</tr>\n";
    }
    html += "</tbody>\n<tfoot><tr><td>All</td>" + DrillsCell(p.all) + Cell(std::to_string(p.all.problems)) +
            Cell(std::to_string(p.all.errors)) + AccuracyCell(p.all) + PaceCell(p.all) + "</tr></tfoot>\n</table>\n";
    AppendCharts(html, p);

    html += "<h3>Drills</h3>\n<table class=\"drills\">\n<thead><tr><th>Date</th><th class=\"n\">Start</th>"
            "<th class=\"n\">Finish</th><th>Drill</th><th class=\"n\" title=\"range 1 low/high, range 2 low/high, "
            "total, order, timer, sound\">Settings</th><th class=\"n\">Problems</th><th class=\"n\">Errors</th>"
            "<th class=\"n\">Accuracy</th><th class=\"n\">Time</th><th class=\"n\">Per problem</th></tr></thead>\n"
            "<tbody>\n";
    for (const std::size_t i : p.drills) AppendDrillRow(html, log.drills[i]);
    html += "</tbody>\n</table>\n</section>\n";
}

void AppendSkipped(std::string& html, const ProgressLog& log) {
    if (log.skipped.empty()) return;
    html += "<section class=\"skipped\" id=\"skipped\">\n<h2>Lines not read</h2>\n<p class=\"note\">" +
            std::to_string(log.skipped.size()) + " of " + std::to_string(log.lineCount) +
            " lines did not have the form of a start or finish line and were left out.</p>\n"
            "<table>\n<thead><tr><th class=\"n\">Line</th><th>Why</th><th>Text</th></tr></thead>\n<tbody>\n";
    const std::size_t shown = std::min(log.skipped.size(), kSkippedWithText);
    for (std::size_t i = 0; i < shown; ++i) {
        const SkippedLine& s = log.skipped[i];
        const std::string text = s.text.size() > 160 ? s.text.substr(0, 160) + "..." : s.text;
        html += "<tr>" + Cell(std::to_string(s.number)) + "<td>" + EscapeHtml(s.reason) + "</td><td class=\"text\">" +
                EscapeHtml(pc::cp437::ToUtf8(text)) + "</td></tr>\n";
    }
    html += "</tbody>\n</table>\n";
    if (shown < log.skipped.size()) {
        html += "<p>Further lines not read: ";
        for (std::size_t i = shown; i < log.skipped.size(); ++i) {
            if (i > shown) html += ", ";
            html += std::to_string(log.skipped[i].number);
        }
        html += ".</p>\n";
    }
    html += "</section>\n";
}

}  // namespace

std::string ReportHtml(const ProgressLog& log, const ClassFigures& figures, const std::string& sourceName) {
    std::string html;
    html.reserve(8192 + log.drills.size() * 420);
    AppendHead(html);
    AppendHeader(html, log, figures, sourceName);
    AppendOverview(html, figures);
    for (std::size_t i = 0; i < figures.pupils.size(); ++i) AppendPupil(html, log, figures.pupils[i], i);
    AppendSkipped(html, log);
    html += "<footer>Made by numbo-report from the drill log. Settings: range 1 low/high, range 2 low/high, total, "
            "order, timer, sound.</footer>\n</body>\n</html>\n";
    return html;
}

}  // namespace report
