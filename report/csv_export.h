// One row per drill for spreadsheets: RFC 4180 (CR LF rows, quoted fields
// where needed), UTF-8, with a header row. Every drill of the log, however
// long: the rows are made as the log is read, never all at once.
#pragma once

#include <string>
#include <string_view>

#include "report/log_model.h"
#include "report/log_parser.h"
#include "report/log_source.h"

namespace report {

// A text field: quoted when it holds , " CR or LF. A text that a spreadsheet
// would take for a formula (it starts with = + - @ TAB or CR) gets a leading
// apostrophe, which spreadsheets read as "this is text". Pupils' names come
// from the log, where any client may append a line.
std::string CsvField(std::string_view text);

extern const char* const kCsvHeader;  // the header row, with its CR LF

// Appends the drill's row.
void AppendCsvRow(std::string& csv, const Drill& drill);

// The CSV file of a log, handed out in pieces, for a server that writes it to
// a slow client while it serves others:
//
//     CsvStream csv(fd);
//     for (std::string chunk; csv.Next(chunk);) if (!chunk.empty()) Send(chunk);
//
// Each call reads at most 64 KB of the log and gives the rows made of it (the
// first call also the header row): `chunk` may come back empty where the log
// has no drills. False once the log has ended and all was handed out. The
// stream holds one block of the log, one line and the chunk, whatever the
// log's size. `fd` is read from its offset to its end, stays the caller's and
// must stay open until then. Throws std::system_error when a read fails.
class CsvStream {
public:
    explicit CsvStream(int fd) : source_(fd), rows_(this), reader_(rows_) {}
    explicit CsvStream(std::string_view text) : source_(text), rows_(this), reader_(rows_) {}
    explicit CsvStream(std::string&&) = delete;  // the text must outlive the stream
    CsvStream(const CsvStream&) = delete;
    CsvStream& operator=(const CsvStream&) = delete;

    bool Next(std::string& chunk);

private:
    struct Rows : LogSink {
        explicit Rows(CsvStream* stream) : stream(stream) {}
        void OnDrill(const Drill& drill) override { AppendCsvRow(*stream->chunk_, drill); }
        void OnSkipped(const SkippedLine&) override {}
        CsvStream* stream;
    };

    LogSource source_;
    Rows rows_;
    LogReader reader_;
    std::string* chunk_ = nullptr;
    bool started_ = false;
    bool ended_ = false;
};

// The whole CSV file of a log held in memory, for small texts.
std::string DrillsCsv(const ProgressLog& log);

}  // namespace report
