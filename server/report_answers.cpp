#include "server/report_answers.h"

#include <boost/asio/post.hpp>

#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "folder/descriptor.h"
#include "folder/names.h"
#include "folder/read.h"
#include "report/csv_export.h"
#include "report/facts_csv.h"
#include "report/html_report.h"
#include "report/log_source.h"
#include "report/page_stream.h"
#include "report/report_data.h"
#include "server/classroom_files.h"

namespace server {

const char* const kFactsCsvLink =
    "<p class=\"note\">The facts as a spreadsheet file: <a href=\"facts.csv\">facts.csv</a> (a row for every "
    "pupil and fact); the drills: <a href=\"report.csv\">report.csv</a>.</p>\n";

namespace {

constexpr char kAnswersFileName[] = "Answers";

// A file of the folder, open for reading; an empty descriptor when it is
// missing or not a plain file (a link, a pipe), which then reads as empty.
folder::Descriptor OpenReportFile(int folder, const char* name) {
    folder::Opened opened = folder::OpenPlainFile(folder, folder::FindName(folder, name));
    return opened.error ? folder::Descriptor() : std::move(opened.fd);
}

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

// Every pupil's facts as CSV rows: Answers a block a step, then the rows.
class FactsCsvBody : public BodyStream {
public:
    FactsCsvBody(folder::Descriptor answers, Pools& pools) : answers_(std::move(answers)), pools_(pools) {
        if (answers_.IsOpen()) {
            csv_.emplace(answers_.get());
        } else {
            csv_.emplace(std::string_view());
        }
    }

    void Post(std::function<void()> job) override { boost::asio::post(pools_.reports, std::move(job)); }
    bool Next(std::string& chunk, const std::atomic<bool>&) override { return csv_->Next(chunk); }

private:
    folder::Descriptor answers_;  // before the stream, which reads it
    std::optional<report::FactsCsvStream> csv_;
    Pools& pools_;
};

// The page: its first step reads the whole log and Answers (stopping when
// the client has gone) and makes the page, the next ones hand it out. Room
// is kept in the page's bound for the link put first in its body.
class PageBody : public BodyStream {
public:
    PageBody(folder::Descriptor log, folder::Descriptor answers, Pools& pools)
        : log_(std::move(log)), answers_(std::move(answers)), pools_(pools) {
        report::ReportLimits limits;
        limits.pageBytes -= std::strlen(kFactsCsvLink);
        if (log_.IsOpen()) {
            page_.emplace(log_.get(), kProgressFileName, limits);
        } else {
            page_.emplace(std::string_view(), kProgressFileName, limits);
        }
        if (answers_.IsOpen()) {
            page_->WithAnswers(answers_.get());
        } else {
            page_->WithAnswers(std::string_view());
        }
    }

    void Post(std::function<void()> job) override { boost::asio::post(pools_.pages, std::move(job)); }
    bool Next(std::string& chunk, const std::atomic<bool>& gone) override {
        // Reading the files gives empty pieces; the page comes at their end.
        // The steps run in one job so that only one page is in the making at
        // a time on the strand.
        for (;;) {
            const bool more = page_->Next(chunk);
            if (!more || !chunk.empty() || gone.load()) {
                if (!linked_ && !chunk.empty()) AddLink(chunk);
                return more;
            }
        }
    }

private:
    // The first piece holds the page's head and the start of its body.
    void AddLink(std::string& chunk) {
        linked_ = true;
        constexpr std::string_view kBody = "<body>\n";
        const std::size_t at = chunk.find(kBody);
        if (at != std::string::npos) chunk.insert(at + kBody.size(), kFactsCsvLink);
    }

    folder::Descriptor log_;  // before the stream, which reads them
    folder::Descriptor answers_;
    std::optional<report::PageStream> page_;
    bool linked_ = false;
    Pools& pools_;
};

}  // namespace

Response ReportAnswer(int folder, ReportKind kind, Pools& pools) {
    Response r;
    switch (kind) {
        case ReportKind::kPage: r.Set("Content-Type", "text/html; charset=utf-8"); break;
        case ReportKind::kDrillsCsv:
            r.Set("Content-Type", "text/csv; charset=utf-8");
            r.Set("Content-Disposition", "attachment; filename=\"numbo-drills.csv\"");
            break;
        case ReportKind::kFactsCsv:
            r.Set("Content-Type", "text/csv; charset=utf-8");
            r.Set("Content-Disposition", "attachment; filename=\"numbo-facts.csv\"");
            r.stream = std::make_shared<FactsCsvBody>(OpenReportFile(folder, kAnswersFileName), pools);
            return r;
    }
    folder::Descriptor log = OpenReportFile(folder, kProgressFileName);
    if (kind == ReportKind::kDrillsCsv) {
        // Nothing to read: the header alone, at once.
        if (!log.IsOpen()) {
            r.body = report::kCsvHeader;
        } else {
            r.stream = std::make_shared<CsvBody>(std::move(log), pools);
        }
        return r;
    }
    r.stream = std::make_shared<PageBody>(std::move(log), OpenReportFile(folder, kAnswersFileName), pools);
    return r;
}

}  // namespace server
