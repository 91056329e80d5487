#include "report/facts_csv.h"

#include "cp437/cp437.h"
#include "report/csv_export.h"
#include "report/moment_text.h"

namespace report {

const char* const kFactsCsvHeader =
    "Pupil,Drill,Problem,Asked,Right first time,Missed,Timed out,Median seconds,Fluent\r\n";

void AppendFactRows(std::string& csv, const PupilFacts& pupil) {
    const std::string name = CsvField(pc::cp437::ToUtf8(pupil.name));
    for (const FactFigures& f : pupil.facts) {
        csv += name;
        csv += ',';
        AppendNumber(csv, f.operation);
        csv += ',';
        // A problem with a negative first operand would start like a formula.
        csv += CsvField(ProblemText(f.operation, f.first, f.second));
        csv += ',';
        AppendNumber(csv, f.asked);
        csv += ',';
        AppendNumber(csv, f.rightFirstTime);
        csv += ',';
        AppendNumber(csv, f.missed);
        csv += ',';
        AppendNumber(csv, f.timedOut);
        csv += ',';
        if (f.medianCentiseconds) csv += SecondsOfCentiseconds(*f.medianCentiseconds);
        csv += f.state == FactState::kFluent ? ",yes\r\n" : ",no\r\n";
    }
}

std::string FactsCsv(const FactData& facts) {
    std::string csv = kFactsCsvHeader;
    for (const PupilFacts& p : facts.pupils) AppendFactRows(csv, p);
    return csv;
}

}  // namespace report
