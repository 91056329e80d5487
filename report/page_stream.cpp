#include "report/page_stream.h"

#include "report/html_report.h"

namespace report {

std::string ReportPage(int fd, const std::string& sourceName, const ReportLimits& limits) {
    LogSource source(fd);
    return ReportHtml(ReadReport(source, limits), sourceName);
}

bool PageStream::Next(std::string& chunk) {
    chunk.clear();
    if (!read_) {
        const std::string_view piece = source_.Next(LogSource::kBlockBytes);
        if (!piece.empty()) {
            reader_.Feed(piece);
            return true;
        }
        reader_.Finish();
        page_ = ReportHtml(gatherer_.Finish(reader_.LineCount()), sourceName_);
        read_ = true;
    }
    if (sent_ >= page_.size()) {
        page_ = std::string();
        return false;
    }
    chunk.assign(page_, sent_, kChunkBytes);
    sent_ += chunk.size();
    return true;
}

}  // namespace report
