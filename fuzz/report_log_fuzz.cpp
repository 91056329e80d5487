// libFuzzer target: any bytes as "Progress", through the parser and on to
// the report and CSV, which must hold together for whatever the parser lets
// through, and must not depend on how the bytes are cut into pieces.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "report/csv_export.h"
#include "report/figures.h"
#include "report/html_report.h"
#include "report/log_parser.h"
#include "report/log_source.h"
#include "report/report_data.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const report::ProgressLog log = report::ParseLog(text);

    std::int64_t previous = 0;
    for (const report::SkippedLine& s : log.skipped) {
        Check(s.number > previous && s.number <= log.lineCount);
        previous = s.number;
    }
    for (const report::Drill& d : log.drills) {
        Check(d.operation >= 1 && d.operation <= 7);
        Check(d.settings.has_value() == (d.operation <= 4));
        Check(!d.pupil.empty());
        Check(d.startLine >= 1 && d.startLine <= log.lineCount);
        Check(d.elapsedSeconds >= 0 && d.elapsedSeconds < 86400);
        Check(d.problems >= 0 && d.errors >= 0);
    }

    const report::ClassFigures figures = report::ComputeFigures(log);
    std::int64_t drills = figures.others.all.drills;
    for (const report::PupilFigures& p : figures.pupils) {
        drills += p.all.drills;
        for (std::size_t i = 1; i < p.days.size(); ++i) Check(p.days[i - 1].day < p.days[i].day);
        if (const auto a = report::Accuracy(p.all)) Check(*a >= 0 && *a <= 1);
        if (const auto s = report::SecondsPerProblem(p.all)) Check(*s >= 0 && *s < 86400);
    }
    Check(drills == static_cast<std::int64_t>(log.drills.size()));

    report::LogSource source(text);
    const report::ReportData shown = report::ReadReport(source);
    Check(shown.lineCount == log.lineCount);
    const std::string html = report::ReportHtml(shown, "Progress");
    // Every text from the log is escaped, so no markup can come from it.
    Check(html.find("<script") == std::string::npos);
    Check(html.size() <= shown.limits.pageBytes);
    const std::string csv = report::DrillsCsv(log);
    Check(csv.size() >= 2 && csv.compare(csv.size() - 2, 2, "\r\n") == 0);

    // Read in pieces of the size the first byte says, the CSV is the same.
    struct Rows : report::LogSink {
        std::string csv = report::kCsvHeader;
        void OnDrill(const report::Drill& d) override { report::AppendCsvRow(csv, d); }
        void OnSkipped(const report::SkippedLine&) override {}
    } rows;
    report::LogReader reader(rows);
    const std::size_t piece = size > 0 ? 1 + data[0] % 64 : 1;
    for (std::size_t at = 0; at < text.size(); at += piece) reader.Feed(text.substr(at, piece));
    reader.Finish();
    Check(rows.csv == csv);
    return 0;
}
