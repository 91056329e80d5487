#include "server/report_answers.h"

#include <boost/asio/post.hpp>

#include <optional>
#include <string_view>
#include <utility>

#include "folder/descriptor.h"
#include "folder/names.h"
#include "folder/read.h"
#include "report/csv_export.h"
#include "report/html_report.h"
#include "report/log_source.h"
#include "report/page_stream.h"
#include "report/report_data.h"
#include "server/classroom_files.h"

namespace server {

namespace {

// Every drill as a CSV row, a block of the log a step.
class CsvBody : public BodyStream {
public:
    CsvBody(folder::Descriptor log, Pools& pools) : log_(std::move(log)), csv_(log_.get()), pools_(pools) {}

    void Post(std::function<void()> job) override { boost::asio::post(pools_.reports, std::move(job)); }
    bool Next(std::string& chunk, const std::atomic<bool>&) override { return csv_.Next(chunk); }

private:
    folder::Descriptor log_;  // before the stream, which reads it
    report::CsvStream csv_;
    Pools& pools_;
};

// The page: its first step reads the whole log (stopping when the client has
// gone) and makes the page, the next ones hand it out.
class PageBody : public BodyStream {
public:
    PageBody(folder::Descriptor log, Pools& pools)
        : log_(std::move(log)), page_(log_.get(), kProgressFileName), pools_(pools) {}

    void Post(std::function<void()> job) override { boost::asio::post(pools_.pages, std::move(job)); }
    bool Next(std::string& chunk, const std::atomic<bool>& gone) override {
        // Reading the log gives empty pieces; the page comes at its end. The
        // steps run in one job so that only one page is in the making at a
        // time on the strand.
        for (;;) {
            const bool more = page_.Next(chunk);
            if (!more || !chunk.empty() || gone.load()) return more;
        }
    }

private:
    folder::Descriptor log_;
    report::PageStream page_;
    Pools& pools_;
};

}  // namespace

Response ReportAnswer(int folder, bool csv, Pools& pools) {
    Response r;
    if (csv) {
        r.Set("Content-Type", "text/csv; charset=utf-8");
        r.Set("Content-Disposition", "attachment; filename=\"numbo-drills.csv\"");
    } else {
        r.Set("Content-Type", "text/html; charset=utf-8");
    }
    folder::Opened log = folder::OpenPlainFile(folder, folder::FindName(folder, kProgressFileName));
    if (log.error) {
        // Nothing to read: the report of an empty log, small and made at once.
        if (csv) {
            r.body = report::kCsvHeader;
        } else {
            report::LogSource nothing{std::string_view()};
            r.body = report::ReportHtml(report::ReadReport(nothing), kProgressFileName);
        }
        return r;
    }
    if (csv) {
        r.stream = std::make_shared<CsvBody>(std::move(log.fd), pools);
    } else {
        r.stream = std::make_shared<PageBody>(std::move(log.fd), pools);
    }
    return r;
}

}  // namespace server
