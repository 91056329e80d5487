#include "report/program.h"

#include <sys/stat.h>

#include <stdexcept>

#include "report/arguments.h"
#include "report/csv_export.h"
#include "report/figures.h"
#include "platform/files.h"
#include "report/files.h"
#include "report/html_report.h"
#include "report/log_parser.h"

namespace report {

namespace {

constexpr char kProgram[] = "numbo-report: ";

// True when both names lead to the same existing file.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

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

    const std::string input = pc::files::Resolve(o.input.empty() ? "Progress" : o.input);
    const std::string html = o.html.empty() ? FolderOf(input) + "report.html" : o.html;
    // The log is the teacher's only record: never write over it, nor beside
    // it under a name that differs only in letter case.
    for (const std::string& target : {html, o.csv}) {
        if (!target.empty() && (target == input || SameFile(pc::files::Resolve(target), input))) {
            err << kProgram << "will not write over the log '" << input << "'\n";
            return 2;
        }
    }
    if (!o.csv.empty() && (o.csv == html || SameFile(o.csv, html))) {
        err << kProgram << "the report and the CSV file must be different files\n";
        return 2;
    }

    try {
        const ProgressLog log = ParseLog(ReadWholeFile(input));
        const ClassFigures figures = ComputeFigures(log);
        ReplaceFile(html, ReportHtml(log, figures, BaseName(input)));
        if (!o.csv.empty()) ReplaceFile(o.csv, DrillsCsv(log));
        if (!log.skipped.empty()) {
            err << kProgram << log.skipped.size() << (log.skipped.size() == 1 ? " line" : " lines") << " of '"
                << input << "' could not be read; the report lists them\n";
        }
    } catch (const std::exception& e) {
        err << kProgram << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace report
