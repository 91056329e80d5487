#include "report/csv_export.h"

#include "platform/cp437.h"
#include "report/moment_text.h"

namespace report {

std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string DrillsCsv(const ProgressLog& log) {
    std::string csv = "Pupil,Operation,Settings,Start,Finish,Problems,Errors,Elapsed seconds,Finished\r\n";
    csv.reserve(log.drills.size() * 96 + csv.size());
    for (const Drill& d : log.drills) {
        csv += CsvField(pc::cp437::ToUtf8(d.pupil));
        csv += ',';
        csv += CsvField(kOperationNames[d.operation - 1]);
        csv += ',';
        if (d.settings) csv += SettingsText(*d.settings);
        csv += ',';
        csv += IsoDateTime(d.Start());
        csv += ',';
        if (d.finished) {
            csv += IsoDateTime(d.Finish());
            csv += ',' + std::to_string(d.problems) + ',' + std::to_string(d.errors) + ',' +
                   std::to_string(d.elapsedSeconds) + ",yes\r\n";
        } else {
            csv += ",,,,no\r\n";
        }
    }
    return csv;
}

}  // namespace report
