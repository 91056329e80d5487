#include "report/csv_export.h"

#include "cp437/cp437.h"
#include "report/moment_text.h"

namespace report {

namespace {

// Input read per piece: a piece's rows are at most some six times its size
// (names of letters that take three bytes in UTF-8, quotes doubled).
constexpr std::size_t kPieceBytes = 4096;
// A call ends its chunk once this much is there or a block of the log was read.
constexpr std::size_t kChunkBytes = 32 * 1024;

}  // namespace

const char* const kCsvHeader = "Pupil,Operation,Settings,Start,Finish,Problems,Errors,Elapsed seconds,Finished\r\n";

std::string CsvField(std::string_view text) {
    const bool formula = !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
    const std::string field = formula ? "'" + std::string(text) : std::string(text);
    if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
    std::string quoted = "\"";
    for (const char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

void AppendCsvRow(std::string& csv, const Drill& d) {
    csv += CsvField(pc::cp437::ToUtf8(d.pupil));
    csv += ',';
    csv += CsvField(kOperationNames[d.operation - 1]);
    csv += ',';
    // Settings, times and counts are written here from numbers, never taken
    // from the log's text: they stay as they are.
    if (d.settings) csv += SettingsText(*d.settings);
    csv += ',';
    csv += IsoDateTime(d.Start());
    csv += ',';
    if (d.finished) {
        csv += IsoDateTime(d.Finish());
        csv += ',';
        AppendNumber(csv, d.problems);
        csv += ',';
        AppendNumber(csv, d.errors);
        csv += ',';
        AppendNumber(csv, d.elapsedSeconds);
        csv += ",yes\r\n";
    } else {
        csv += ",,,,no\r\n";
    }
}

bool CsvStream::Next(std::string& chunk) {
    chunk.clear();
    if (ended_) return false;
    chunk_ = &chunk;
    if (!started_) {
        chunk += kCsvHeader;
        started_ = true;
    }
    for (std::size_t read = 0; read < LogSource::kBlockBytes && chunk.size() < kChunkBytes;) {
        const std::string_view piece = source_.Next(kPieceBytes);
        if (piece.empty()) {
            reader_.Finish();
            ended_ = true;
            break;
        }
        reader_.Feed(piece);
        read += piece.size();
    }
    chunk_ = nullptr;
    return true;
}

std::string DrillsCsv(const ProgressLog& log) {
    std::string csv = kCsvHeader;
    for (const Drill& d : log.drills) AppendCsvRow(csv, d);
    return csv;
}

}  // namespace report
