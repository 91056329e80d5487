// libFuzzer target: any bytes as "Answers", through the reader and the facts
// on to the page and the CSV file of the facts, which must hold together for
// whatever the reader lets through and not depend on how the bytes are cut
// into pieces.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "report/answers_parser.h"
#include "report/fact_grid.h"
#include "report/fact_table.h"
#include "report/facts_csv.h"
#include "report/html_report.h"
#include "report/log_source.h"
#include "report/report_data.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

report::FactData Count(std::string_view text, std::size_t cut) {
    report::FactCounter counter(3000);
    report::AnswersReader reader(counter);
    reader.Feed(text.substr(0, cut));
    reader.Feed(text.substr(cut));
    reader.Finish();
    return counter.Finish(reader.LineCount(), reader.Unreadable());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const report::FactData whole = Count(text, size);
    const report::FactData cut = Count(text, size == 0 ? 0 : data[0] % size);
    Check(whole.lines == cut.lines && whole.unreadable == cut.unreadable && whole.answers == cut.answers);
    const std::string csv = report::FactsCsv(whole);
    Check(csv == report::FactsCsv(cut));

    for (const report::PupilFacts& p : whole.pupils) {
        Check(!p.name.empty());
        for (const report::FactFigures& f : p.facts) {
            Check(f.operation >= 1 && f.operation <= 4);
            Check(f.asked == f.rightFirstTime + f.missed && f.asked > 0);
            Check(f.timedOut <= f.missed);
            Check(f.medianCentiseconds.has_value() == (f.rightFirstTime > 0));
            Check(f.state != report::FactState::kNotAsked);
        }
        Check(report::FactsToPractise(p).size() <= 10);
        const std::string html = report::PupilFactsHtml(p);
        Check(html.find("<script") == std::string::npos);
    }

    report::LogSource nothing{std::string_view()};
    const report::ReportData empty = report::ReadReport(nothing);
    const std::string page = report::ReportHtml(empty, "Progress", &whole);
    // Every text from Answers is escaped, so no markup can come from it.
    Check(page.find("<script") == std::string::npos);
    Check(page.size() <= empty.limits.pageBytes);
    return 0;
}
