/*
 * Makes the page from a log, in one go or step by step. PageStream::Next tells its stage from its
 * members: without data_ the log is being read, with data_ but not read_ it is the turn of
 * Answers, and after that page_ is handed out from sent_ onwards.
 */
#include "report/page_stream.h"

#include "report/html_report.h"

namespace report {

std::string ReportPage(int fd, const std::string& sourceName, const ReportLimits& limits) {
    LogSource source(fd);
    return ReportHtml(ReadReport(source, limits), sourceName);
}

void PageStream::WithAnswers(int answersFd, std::int64_t fluentMs, const FactLimits& limits) {
    facts_.emplace(LogSource(answersFd), fluentMs, limits);
    // From here on the log's drills also reach the counter inside facts_, which needs them before
    // it is finished.
    tee_.facts = &facts_->counter;
}

void PageStream::WithAnswers(std::string_view text, std::int64_t fluentMs, const FactLimits& limits) {
    facts_.emplace(LogSource(text), fluentMs, limits);
    tee_.facts = &facts_->counter;
}

void PageStream::MakePage() {
    if (!facts_) {
        page_ = ReportHtml(*data_, sourceName_);
    } else {
        const FactData facts = facts_->counter.Finish(facts_->reader.LineCount(), facts_->reader.Unreadable());
        // The log is fully read, so tee_ no longer uses its pointer into facts_.
        facts_.reset();
        page_ = ReportHtml(*data_, sourceName_, &facts);
    }
    data_.reset();
    read_ = true;
}

bool PageStream::Next(std::string& chunk) {
    chunk.clear();
    if (!read_) {
        if (!data_) {
            const std::string_view piece = source_.Next(LogSource::kBlockBytes);
            if (!piece.empty()) {
                reader_.Feed(piece);
                return true;
            }
            reader_.Finish();
            data_ = gatherer_.Finish(reader_.LineCount());
        }
        if (facts_) {
            const std::string_view piece = facts_->source.Next(LogSource::kBlockBytes);
            if (!piece.empty()) {
                facts_->reader.Feed(piece);
                return true;
            }
            facts_->reader.Finish();
        }
        MakePage();
    }
    if (sent_ >= page_.size()) {
        // Frees the page; sent_ stays, so later calls return false too.
        page_ = std::string();
        return false;
    }
    chunk.assign(page_, sent_, kChunkBytes);
    sent_ += chunk.size();
    return true;
}

}  // namespace report
