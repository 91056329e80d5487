// Reading the log in pieces: the reading must not depend on where the pieces
// end, long lines must not grow what is held, and the CSV stream must give
// every drill.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <system_error>

#include "report/answers_parser.h"
#include "report/csv_export.h"
#include "report/fact_table.h"
#include "report/facts_csv.h"
#include "report/html_report.h"
#include "report/log_parser.h"
#include "report/log_source.h"
#include "report/page_stream.h"
#include "sample_log.h"
#include "scratch_dir.h"

namespace {

using report_test::FinishLines;
using report_test::StartLine;

// Everything a reader hands on, as text, to compare readings.
struct Recorder : report::LogSink {
    std::string events;
    void OnDrill(const report::Drill& d) override {
        events += "drill " + std::to_string(d.startLine) + " ";
        report::AppendCsvRow(events, d);
    }
    void OnSkipped(const report::SkippedLine& s) override {
        events += "skipped " + std::to_string(s.number) + " " + s.reason + ": " + s.text + "\n";
    }
};

std::string ReadInPieces(const std::string& text, const std::vector<std::size_t>& cuts) {
    Recorder recorder;
    report::LogReader reader(recorder);
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        reader.Feed(std::string_view(text).substr(from, cut - from));
        from = cut;
    }
    reader.Feed(std::string_view(text).substr(from));
    reader.Finish();
    return recorder.events + "lines " + std::to_string(reader.LineCount());
}

// Every kind of line: drills, a cut-off drill, noise between a start and its
// finish, a stray finish line, a line too long, LF alone, CR LF, and a last
// line without a line end.
std::string MixedLog() {
    return report_test::ClassroomLog() +
           "   finished  10 problems at 9:21:00 with   0   repeats   ELAPSED TIME= 1:00\r\n" +
           StartLine({"DORA", "Addition", "0/9/0/9/10/0/5/2", "9:00:00", "1992/02/04"}) + "DORA " +
           std::string(report::kMaxLineBytes, 'x') + "\r\n" + FinishLines(10, "9:01:00", 1, "1:00") +
           "EVE : Division [1/81/1/9/10/0/5/2] at 9:00:00 on 1992/02/04\n" + "noise\n" +
           "FAY : All Mixed Up [ No profile ] at 9:00:00 on 1992/02/04";
}

TEST(LogReader, ThePiecesDoNotChangeTheReading) {
    const std::string log = MixedLog();
    const std::string whole = ReadInPieces(log, {});
    ASSERT_NE(whole.find("skipped 110 longer than 1024 characters: DORA xxx"), std::string::npos) << whole;
    // The long line comes between a start line and its finish line, as noise does.
    ASSERT_NE(whole.find("drill 109 DORA,Addition,0/9/0/9/10/0/5/2,1992-02-04 09:00:00,1992-02-04 09:01:00,"
                         "10,1,60,yes"),
              std::string::npos)
        << whole;
    ASSERT_NE(whole.find("drill 115 FAY,All Mixed Up,,1992-02-04 09:00:00,,,,,no\r\nlines 115"), std::string::npos);
    const report::ProgressLog parsed = report::ParseLog(log);
    EXPECT_EQ(parsed.drills.size(), 39u);
    EXPECT_EQ(parsed.skipped.size(), 4u);

    for (std::size_t cut = 1; cut < log.size(); ++cut) {
        ASSERT_EQ(ReadInPieces(log, {cut}), whole) << "split at " << cut;
    }
    std::vector<std::size_t> everyByte(log.size() - 1);
    for (std::size_t i = 0; i < everyByte.size(); ++i) everyByte[i] = i + 1;
    EXPECT_EQ(ReadInPieces(log, everyByte), whole);
}

TEST(LogReader, ALongLineIsCutWhereverItsPiecesEnd) {
    // A line of a megabyte, as a hostile client could leave: it is held only
    // up to the limit, and the lines around it are read as usual.
    const std::string before = StartLine({"ANNA", "Addition", "0/9/0/9/10/0/5/2", "9:00:00", "1992/01/15"});
    const std::string log = before + std::string(1 << 20, '=') + "\r\n" + FinishLines(10, "9:01:00", 1, "1:00");
    for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{4096}, std::size_t{7}}) {
        struct Check : Recorder {
            void OnSkipped(const report::SkippedLine& s) override {
                EXPECT_EQ(s.text.size(), report::kMaxLineBytes);
                EXPECT_EQ(s.number, 2);
            }
        } check;
        report::LogReader reader(check);
        for (std::size_t at = 0; at < log.size(); at += piece) reader.Feed(std::string_view(log).substr(at, piece));
        reader.Finish();
        EXPECT_EQ(check.events,
                  "drill 1 ANNA,Addition,0/9/0/9/10/0/5/2,1992-01-15 09:00:00,1992-01-15 09:01:00,10,1,60,yes\r\n")
            << piece;
    }
    // Without a line end at all, the end of the log ends it.
    EXPECT_EQ(ReadInPieces(std::string(5000, 'y'), {100, 2000}),
              "skipped 1 longer than 1024 characters: " + std::string(1024, 'y') + "\nlines 1");
}

std::string DrainCsv(report::CsvStream& stream, std::size_t* largestChunk = nullptr) {
    std::string csv;
    std::size_t calls = 0;
    for (std::string chunk; stream.Next(chunk); ++calls) {
        csv += chunk;
        if (largestChunk) *largestChunk = std::max(*largestChunk, chunk.size());
        if (calls > 100000) ADD_FAILURE() << "the stream does not end";
    }
    std::string after = "left over";
    EXPECT_FALSE(stream.Next(after)) << "an ended stream stays ended";
    EXPECT_TRUE(after.empty());
    return csv;
}

TEST(CsvStream, GivesEveryDrillInBoundedChunks) {
    const std::string log = report_test::LongLog(6000);  // several blocks of the log, many chunks
    const std::string expected = report::DrillsCsv(report::ParseLog(log));
    ASSERT_GT(expected.size(), 300000u);

    report::CsvStream fromText(log);
    std::size_t largest = 0;
    EXPECT_EQ(DrainCsv(fromText, &largest), expected);
    EXPECT_LE(largest, 64u * 1024) << "a chunk holds a few pieces' rows, not the log's";

    report_test::ScratchDir dir;
    dir.Write("Progress", log);
    const int fd = open((dir / "Progress").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    report::CsvStream fromFile(fd);
    EXPECT_EQ(DrainCsv(fromFile), expected);
    close(fd);

    report::CsvStream empty{std::string_view()};
    EXPECT_EQ(DrainCsv(empty), report::kCsvHeader);
}

TEST(Streams, AReadErrorIsThrown) {
    report_test::ScratchDir dir;
    const int folder = open(dir.dir().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    std::string chunk;
    report::CsvStream csv(folder);
    EXPECT_THROW(csv.Next(chunk), std::system_error);
    report::PageStream page(folder, "Progress");
    EXPECT_THROW(page.Next(chunk), std::system_error);
    close(folder);
}

TEST(PageStream, HandsOutThePageInChunks) {
    const std::string log = report_test::LongLog(3000);
    report::LogSource source(log);
    const std::string expected = report::ReportHtml(report::ReadReport(source), "Progress");

    report_test::ScratchDir dir;
    dir.Write("Progress", log);
    const int fd = open((dir / "Progress").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    report::PageStream stream(fd, "Progress");
    std::string page;
    std::size_t emptyChunks = 0;
    for (std::string chunk; stream.Next(chunk);) {
        EXPECT_LE(chunk.size(), report::PageStream::kChunkBytes);
        emptyChunks += chunk.empty();
        page += chunk;
    }
    close(fd);
    EXPECT_EQ(page, expected);
    // One call for each block of the log read, so a server can serve others
    // between them.
    EXPECT_EQ(emptyChunks, (log.size() + report::LogSource::kBlockBytes - 1) / report::LogSource::kBlockBytes);
}

// Answers of the long log's pupils, several blocks of it: every pupil asked
// facts of all four operations, some missed.
std::string LongAnswers() {
    static const char kSigns[] = "+-x/";
    std::string answers;
    for (int i = 0; answers.size() < 3 * report::LogSource::kBlockBytes; ++i) {
        const int first = i % 10, second = i / 10 % 10 + (i % 4 == 3 ? 1 : 0);
        answers += "1992-01-15\t09:00:00\tPUPIL " + std::to_string(i % 37) + "\t" + std::to_string(i % 4 + 1) + "\t" +
                   std::to_string(first) + kSigns[i % 4] + std::to_string(second) + "\t1\t" +
                   (i % 5 == 0 ? "9\twrong" : "1\tright") + "\t" + std::to_string(800 + i % 5000) + "\t1\r\n";
    }
    return answers + "not an answer line\r\n";
}

// What numbo-report makes of the log and Answers: the drills give the pupils'
// ranges, then Answers is counted.
report::FactData FactsOf(const std::string& log, const std::string& answers) {
    struct Ranges : report::LogSink {
        report::FactCounter counter;
        void OnDrill(const report::Drill& d) override { counter.OnDrill(d); }
        void OnSkipped(const report::SkippedLine&) override {}
    } ranges;
    report::LogReader logReader(ranges);
    logReader.Feed(log);
    logReader.Finish();
    report::AnswersReader reader(ranges.counter);
    reader.Feed(answers);
    reader.Finish();
    return ranges.counter.Finish(reader.LineCount(), reader.Unreadable());
}

// The page with the facts of Answers, and their CSV file, made in steps as a
// server makes them: the same as made at once, a block of a file a step.
TEST(PageStream, WithAnswersMakesThePageAndTheFactsAsMadeAtOnce) {
    const std::string log = report_test::LongLog(3000);
    const std::string answers = LongAnswers();
    const report::FactData facts = FactsOf(log, answers);
    ASSERT_GT(facts.pupils.size(), 30u);
    ASSERT_EQ(facts.unreadable, 1);
    report::LogSource source(log);
    const std::string expected = report::ReportHtml(report::ReadReport(source), "Progress", &facts);
    ASSERT_NE(expected.find("class=\"grid\""), std::string::npos) << "no grid drawn: a weak fixture";

    report_test::ScratchDir dir;
    dir.Write("Progress", log);
    dir.Write("Answers", answers);
    const int fd = open((dir / "Progress").c_str(), O_RDONLY);
    const int answersFd = open((dir / "Answers").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_GE(answersFd, 0);
    const auto blocks = [](const std::string& text) {
        return (text.size() + report::LogSource::kBlockBytes - 1) / report::LogSource::kBlockBytes;
    };
    {
        report::PageStream stream(fd, "Progress");
        stream.WithAnswers(answersFd);
        std::string page;
        std::size_t emptyChunks = 0;
        for (std::string chunk; stream.Next(chunk);) {
            EXPECT_LE(chunk.size(), report::PageStream::kChunkBytes);
            emptyChunks += chunk.empty();
            page += chunk;
        }
        EXPECT_EQ(page, expected);
        EXPECT_EQ(emptyChunks, blocks(log) + blocks(answers));
    }
    // Answers that reads as empty: the facts section says so.
    report::PageStream noAnswers(std::string_view(log), "Progress");
    noAnswers.WithAnswers(std::string_view());
    std::string page;
    for (std::string chunk; noAnswers.Next(chunk);) page += chunk;
    EXPECT_NE(page.find("No answers recorded yet."), std::string::npos);

    ASSERT_EQ(lseek(answersFd, 0, SEEK_SET), 0);
    report::FactsCsvStream csv(answersFd);
    std::string rows;
    std::size_t emptyChunks = 0, most = 0;
    for (std::string chunk; csv.Next(chunk);) {
        emptyChunks += chunk.empty();
        most = std::max<std::size_t>(most, static_cast<std::size_t>(std::count(chunk.begin(), chunk.end(), '\n')));
        rows += chunk;
    }
    close(fd);
    close(answersFd);
    EXPECT_EQ(rows, report::FactsCsv(facts));
    EXPECT_EQ(emptyChunks, blocks(answers));
    EXPECT_LE(most, report::FactsCsvStream::kFactsPerChunk + 1);
}

}  // namespace
