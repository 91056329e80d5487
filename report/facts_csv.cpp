/*
 * Writes facts as CSV rows, either all at once from finished figures or in steps straight from
 * Answers. Both ways share AppendFactRows. In the stream, Next first feeds blocks through the
 * reader into the counter, then finishes both and gives the header, then cuts the rows into
 * chunks.
 */
#include "report/facts_csv.h"

#include <algorithm>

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
        // Without a median the field stays empty; the comma comes with the next field.
        if (f.medianCentiseconds) csv += SecondsOfCentiseconds(*f.medianCentiseconds);
        csv += f.state == FactState::kFluent ? ",yes\r\n" : ",no\r\n";
    }
}

std::string FactsCsv(const FactData& facts) {
    std::string csv = kFactsCsvHeader;
    for (const PupilFacts& p : facts.pupils) AppendFactRows(csv, p);
    return csv;
}

// True with an empty chunk means there is more to come; only false ends the stream.
bool FactsCsvStream::Next(std::string& chunk) {
    chunk.clear();
    if (!facts_) {
        const std::string_view piece = source_.Next(LogSource::kBlockBytes);
        if (!piece.empty()) {
            reader_.Feed(piece);
            return true;
        }
        reader_.Finish();
        // Filling facts_ switches later calls from reading to rows.
        facts_ = counter_.Finish(reader_.LineCount(), reader_.Unreadable());
        chunk = kFactsCsvHeader;
        return true;
    }
    // A pupil's facts may be many: they go a slice at a time.
    PupilFacts slice;
    // A chunk may span pupils: 600 and 700 facts go out as 600 + 400, then 300.
    for (std::size_t room = kFactsPerChunk; room > 0 && pupil_ < facts_->pupils.size();) {
        const PupilFacts& pupil = facts_->pupils[pupil_];
        const std::size_t count = std::min(room, pupil.facts.size() - fact_);
        slice.name = pupil.name;
        slice.facts.assign(pupil.facts.begin() + static_cast<std::ptrdiff_t>(fact_),
                           pupil.facts.begin() + static_cast<std::ptrdiff_t>(fact_ + count));
        AppendFactRows(chunk, slice);
        room -= count;
        fact_ += count;
        // Also steps past a pupil without facts, which uses no room.
        if (fact_ == pupil.facts.size()) {
            ++pupil_;
            fact_ = 0;
        }
    }
    return !chunk.empty();
}

}  // namespace report
