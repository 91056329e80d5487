/*
 * Runs the numbo-report command from its arguments to its exit code. It first settles the file
 * names and refuses targets that clash with the log, the answers or each other, returning 2 before
 * any output is opened. Then one pass over the log feeds the page data, the fact counter and the
 * CSV rows together, after which Answers is read and the files are written. Exceptions from that
 * second part become a message and exit code 1.
 */
#include "report/program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "folder/descriptor.h"
#include "folder/names.h"
#include "report/answers_file.h"
#include "report/arguments.h"
#include "report/csv_export.h"
#include "report/fact_table.h"
#include "report/facts_csv.h"
#include "report/files.h"
#include "report/html_report.h"
#include "report/log_parser.h"
#include "report/log_source.h"
#include "report/report_data.h"

namespace report {

namespace {

constexpr char kProgram[] = "numbo-report: ";

// A name of the command line as the classroom programs find it: without
// regard to letter case, in the current folder.
std::string FindHere(const std::string& name) {
    const folder::Opened here = folder::OpenFolder(AT_FDCWD, ".");
    // A folder that may be entered but not listed: names are found as spelled.
    return folder::FindName(here.fd.IsOpen() ? here.fd.get() : AT_FDCWD, name);
}

// True when both names lead to the same existing file.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    // Device and inode numbers together identify a file, so links and different spellings of a
    // path are seen through. A name that does not exist yet makes stat fail and counts as
    // different.
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Keeps the slash so that a file name can be appended directly: "logs/Progress" gives "logs/". A
// bare name gives an empty string, which puts the report in the current folder.
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::runtime_error CannotRead(const std::string& path, int error) {
    return std::runtime_error("cannot read '" + path + "': " + std::strerror(error));
}

// The log, open for reading; closed when it goes.
struct OpenLog {
    explicit OpenLog(const std::string& path) : fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd < 0) throw CannotRead(path, errno);
        struct stat st {};
        // A folder can be opened for reading and would fail only at the first read, so it is
        // turned away here with the matching error.
        if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            // The destructor does not run when the constructor throws, so the descriptor has to be
            // closed by hand.
            close(fd);
            throw CannotRead(path, EISDIR);
        }
    }
    ~OpenLog() { close(fd); }
    OpenLog(const OpenLog&) = delete;
    OpenLog& operator=(const OpenLog&) = delete;
    int fd;
};

// One reading of the log for both files: the page's data is gathered and the
// CSV file's rows are written as they come, a block at a time.
struct PageAndCsv : LogSink {
    ReportGatherer page;
    std::optional<OutputFile> csv;
    // Rows wait here between two calls of WriteRows, which empties the string even without a CSV
    // file. Called after each block, it keeps the rows of the whole log from piling up in memory.
    std::string rows;
    FactCounter* facts = nullptr;  // takes the pupils' ranges from the drills

    void OnDrill(const Drill& drill) override {
        page.OnDrill(drill);
        if (facts) facts->OnDrill(drill);
        if (csv) AppendCsvRow(rows, drill);
    }
    void OnSkipped(const SkippedLine& line) override { page.OnSkipped(line); }
    void WriteRows() {
        if (csv) csv->Write(rows);
        rows.clear();
    }
};

}  // namespace

int RunReport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const ParsedArguments parsed = ParseArguments(args);
    if (!parsed.error.empty()) {
        err << kProgram << parsed.error << "\nTry 'numbo-report --help' for more.\n";
        return 2;
    }
    const Options& o = parsed.options;
    if (o.help) {
        out << kUsage;
        return 0;
    }
    if (o.version) {
        out << kVersion;
        return 0;
    }

    const std::string input = FindHere(o.input.empty() ? "Progress" : o.input);
    const std::string html = o.html.empty() ? FolderOf(input) + "report.html" : o.html;
    // The log is the teacher's only record: never write over it, nor beside
    // it under a name that differs only in letter case.
    for (const std::string& target : {html, o.csv}) {
        // The plain comparison also works when the log does not exist, where SameFile is false.
        // FindHere turns the target into the name already present, so "PROGRESS" is recognised as
        // the log "Progress".
        if (!target.empty() && (target == input || SameFile(FindHere(target), input))) {
            err << kProgram << "will not write over the log '" << input << "'\n";
            return 2;
        }
    }
    if (!o.csv.empty() && (o.csv == html || SameFile(o.csv, html))) {
        err << kProgram << "the report and the CSV file must be different files\n";
        return 2;
    }
    const std::string answers = o.answers.empty() ? AnswersBeside(input) : o.answers;
    // An answers file named on the command line counts as present even if it is missing, so that
    // it is not passed over in silence. One merely expected beside the log is used only if it
    // exists.
    const bool withAnswers = !o.answers.empty() || AnswersExist(answers);
    for (const std::string& target : {html, o.csv, o.factsCsv}) {
        if (!target.empty() && withAnswers && (target == answers || SameFile(FindHere(target), answers))) {
            err << kProgram << "will not write over the answers file '" << answers << "'\n";
            return 2;
        }
    }
    if (!o.factsCsv.empty() &&
        (o.factsCsv == input || SameFile(FindHere(o.factsCsv), input) || o.factsCsv == html ||
         SameFile(o.factsCsv, html) || o.factsCsv == o.csv || (!o.csv.empty() && SameFile(o.factsCsv, o.csv)))) {
        err << kProgram << "the CSV file of the facts must be a file of its own\n";
        return 2;
    }

    try {
        const OpenLog log(input);
        PageAndCsv files;
        // Rounded, not cut off, because a decimal fraction times 1000 can land just below the
        // whole number of milliseconds.
        FactCounter facts(std::llround(o.fluentSeconds * 1000));
        files.facts = &facts;
        if (!o.csv.empty()) {
            files.csv.emplace(o.csv);
            // The header goes into the same buffer as the rows and so leaves with the first
            // WriteRows, even when the log holds no drill.
            files.rows = kCsvHeader;
        }
        LogReader reader(files);
        LogSource source(log.fd);
        try {
            // An empty piece marks the end of the log. The rows are written before the next piece
            // is fetched.
            for (std::string_view piece; !(piece = source.Next(LogSource::kBlockBytes)).empty();) {
                reader.Feed(piece);
                files.WriteRows();
            }
        } catch (const std::system_error& e) {
            throw CannotRead(input, e.code().value());
        }
        reader.Finish();
        // Finish may have handed on one last drill, whose row would otherwise stay in the buffer.
        files.WriteRows();
        const ReportData data = files.page.Finish(reader.LineCount());
        // Must come after the log is read, since the drills give the counter the pupils' ranges.
        // Without answers the counter is finished with zero counts, which still gives the facts
        // CSV file its data.
        const FactData factData = withAnswers ? ReadAnswersFile(answers, facts) : facts.Finish(0, 0);
        ReplaceFile(html, ReportHtml(data, BaseName(input), withAnswers ? &factData : nullptr));
        // Reached only once the page has been written, so a failure while reading or making the
        // page leaves the CSV file uncommitted.
        if (files.csv) files.csv->Commit();
        if (!o.factsCsv.empty()) ReplaceFile(o.factsCsv, FactsCsv(factData));
        // Lines that could not be read are only reported: the files are written by now and the
        // exit code stays 0.
        if (factData.unreadable > 0) {
            err << kProgram << factData.unreadable << (factData.unreadable == 1 ? " line" : " lines") << " of '"
                << answers << "' could not be read and " << (factData.unreadable == 1 ? "was" : "were")
                << " left out\n";
        }
        if (data.skippedCount > 0) {
            err << kProgram << data.skippedCount << (data.skippedCount == 1 ? " line" : " lines") << " of '" << input
                << "' could not be read; the report lists them\n";
        }
    } catch (const std::exception& e) {
        err << kProgram << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace report
