/*
 * Checks the command line twice: ParseArguments is called directly, and numbo-report is run as a
 * program in a fresh scratch folder and judged by its exit status, its two output streams and the
 * files it leaves. Status 0 means a report was made, even from a log with damaged lines; 1 means a
 * file could not be read or written; 2 means a wrong command line, which includes an output that
 * would land on the log or on the other output.
 */
#include <gtest/gtest.h>

#include "report/arguments.h"
#include "report/csv_export.h"
#include "report/log_parser.h"
#include "sample_log.h"
#include "scratch_dir.h"

namespace {

using report_test::ScratchDir;

const std::string kLog = report_test::StartLine({"ANNA", "Addition", "0/9/0/9/10/0/5/2", "9:00:00", "1992/01/15"}) +
                         report_test::FinishLines(10, "9:01:00", 1, "1:00");

TEST(Arguments, Forms) {
    struct Case {
        std::vector<std::string> args;
        // Empty means not given. With no input named, the program looks for Progress in the
        // current folder.
        std::string input, html, csv, error;
    };
    const Case cases[] = {
        {{}, "", "", "", ""},
        {{"log.txt", "-o", "r.html", "--csv", "d.csv"}, "log.txt", "r.html", "d.csv", ""},
        {{"--output=r.html", "--csv=d.csv"}, "", "r.html", "d.csv", ""},
        {{"-or.html", "log"}, "log", "r.html", "", ""},
        {{"--", "-odd name"}, "-odd name", "", "", ""},
        {{"--bogus"}, "", "", "", "unknown option '--bogus'"},
        {{"-o"}, "", "", "", "option '-o' needs a file name"},
        {{"--csv"}, "", "", "", "option '--csv' needs a file name"},
        {{"--csv="}, "", "", "", "option '--csv=' needs a file name"},
        {{"a", "b"}, "", "", "", "only one log file can be read, got 'a' and 'b'"},
    };
    for (const Case& c : cases) {
        const report::ParsedArguments p = report::ParseArguments(c.args);
        EXPECT_EQ(p.error, c.error);
        // After a wrong command line only the error counts; the options are not compared.
        if (!c.error.empty()) continue;
        EXPECT_EQ(p.options.input, c.input);
        EXPECT_EQ(p.options.html, c.html);
        EXPECT_EQ(p.options.csv, c.csv);
    }
    EXPECT_TRUE(report::ParseArguments({"--help"}).options.help);
    EXPECT_TRUE(report::ParseArguments({"-h"}).options.help);
    EXPECT_TRUE(report::ParseArguments({"--version"}).options.version);
}

TEST(NumboReport, HelpVersionAndWrongCommandLines) {
    ScratchDir dir;
    const auto help = dir.Report("--help");
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the very start, so this asks whether the text begins
    // with the usage line.
    EXPECT_EQ(help.out.rfind("Usage: numbo-report [PROGRESS_FILE]", 0), 0u) << help.out;
    EXPECT_EQ(dir.Report("--version").out, "numbo-report 1.0\n");
    for (const char* args : {"--bogus", "-o", "a b", "--csv"}) {
        const auto r = dir.Report(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.err.rfind("numbo-report: ", 0), 0u) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    EXPECT_FALSE(dir.Exists("report.html"));
}

TEST(NumboReport, FindsProgressInAnyLetterCaseAndWritesBesideIt) {
    ScratchDir dir;
    dir.Write("PROGRESS", kLog);
    const auto r = dir.Report("--csv drills.csv");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.empty());
    EXPECT_TRUE(r.err.empty());
    EXPECT_NE(dir.Read("report.html").find(">ANNA</a>"), std::string::npos);
    EXPECT_NE(dir.Read("drills.csv").find("ANNA,Addition"), std::string::npos);

    // A log elsewhere: the report goes to its folder, not the current one.
    dir.Write("class4/progress", kLog);
    // The file is class4/progress, so letter case is ignored in a named folder too. Without -o the
    // report lands beside the log; with -o the name counts from the current folder.
    ASSERT_EQ(dir.Report("class4/Progress").status, 0);
    EXPECT_TRUE(dir.Exists("class4/report.html"));
    ASSERT_EQ(dir.Report("class4/progress -o out.html").status, 0);
    EXPECT_TRUE(dir.Exists("out.html"));
}

TEST(NumboReport, FileErrors) {
    ScratchDir dir;
    auto r = dir.Report("");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "numbo-report: cannot read 'Progress': No such file or directory\n");

    dir.Write("Progress/x", "");  // a folder named Progress
    r = dir.Report("");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Is a directory"), std::string::npos) << r.err;

    dir.Write("log", kLog);
    r = dir.Report("log -o no/such/folder/report.html");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write 'no/such/folder/report.html'"), std::string::npos) << r.err;
}

TEST(NumboReport, TheCsvFileHoldsEveryDrillOfALongLog) {
    ScratchDir dir;
    const std::string log = report_test::LongLog(8000);  // many blocks of the log
    dir.Write("Progress", log);
    const auto r = dir.Report("--csv drills.csv");
    ASSERT_EQ(r.status, 0) << r.err;
    // The program's file must equal, byte for byte, the CSV made from the same log in memory.
    EXPECT_EQ(dir.Read("drills.csv"), report::DrillsCsv(report::ParseLog(log)));
    // Drills 0, 11, 22 and so on up to 7997 have no finish line: 7997 / 11 + 1 = 728.
    EXPECT_NE(dir.Read("report.html").find("8000 drills (728 unfinished)"), std::string::npos);
}

// A file that cannot be written leaves nothing behind: neither a half
// written file nor a temporary one.
TEST(NumboReport, AFailedWriteLeavesNoFile) {
    ScratchDir dir;
    dir.Write("Progress", kLog);
    // Here the report cannot be written and the CSV must not stay behind; in the next run it is
    // the other way round.
    auto r = dir.Report("-o no/such/report.html --csv drills.csv");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write 'no/such/report.html'"), std::string::npos) << r.err;
    r = dir.Report("--csv no/such/drills.csv");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write 'no/such/drills.csv'"), std::string::npos) << r.err;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.dir())) {
        files.push_back(entry.path().filename().string());
    }
    // Run has removed its own output files by now, so the log must be the only entry.
    EXPECT_EQ(files, std::vector<std::string>{"Progress"});
}

TEST(NumboReport, NeverWritesOverTheLog) {
    ScratchDir dir;
    dir.Write("Progress", kLog);
    // The refusal also covers the log reached by another path, as ./Progress, or spelled in
    // another letter case, as PROGRESS. The report and the CSV may not share one name either.
    for (const char* args : {"-o Progress", "-o ./Progress", "--csv Progress", "-o PROGRESS", "-o same --csv same"}) {
        const auto r = dir.Report(args);
        EXPECT_EQ(r.status, 2) << args;
    }
    EXPECT_EQ(dir.Read("Progress"), kLog);
}

TEST(NumboReport, DamagedLinesAreNotFatal) {
    ScratchDir dir;
    // One bad line before the drill and one after it make the count of 2; the blank line at the
    // end of kLog is not counted.
    dir.Write("Progress", "garbage\r\n" + kLog + "more garbage\r\n");
    const auto r = dir.Report("");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "numbo-report: 2 lines of 'Progress' could not be read; the report lists them\n");
    EXPECT_NE(dir.Read("report.html").find("Lines not read"), std::string::npos);
}

}  // namespace
