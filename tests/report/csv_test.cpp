/*
 * Checks how drills from a progress log become CSV, from single fields up to whole files. Small
 * log texts built with the sample log helpers go through ParseLog and DrillsCsv, and the result is
 * compared byte for byte, CR LF row ends included. One test also sends the raw log through
 * CsvStream, which has to give the same text piece by piece.
 */
#include <gtest/gtest.h>

#include "report/csv_export.h"
#include "report/log_parser.h"
#include "sample_log.h"

namespace {

using report_test::FinishLines;
using report_test::StartLine;

// A comma, a double quote, CR or LF puts the field in quotes, and inner quotes are doubled: a lone
// quote becomes four, two around it and two for itself. Spaces and colons need none.
TEST(CsvField, QuotesOnlyWhatNeedsIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"ANNA", "ANNA"},
        {"", ""},
        {"BEN : 4B", "BEN : 4B"},
        {"SMITH, JO", "\"SMITH, JO\""},
        {"JO \"JJ\"", "\"JO \"\"JJ\"\"\""},
        {"A\r\nB", "\"A\r\nB\""},
        {"A\nB", "\"A\nB\""},
        {"\"", "\"\"\"\""},
    };
    for (const auto& [text, field] : cases) EXPECT_EQ(report::CsvField(text), field) << text;
}

// Spreadsheets run a field that starts with = + - @ TAB or CR as a formula;
// a leading apostrophe makes them show it as text.
TEST(CsvField, TextThatASpreadsheetWouldRunIsMarkedAsText) {
    // The apostrophe goes on before the quoting, so it lands inside the quotes: =A1,B1 gives
    // "'=A1,B1". A leading TAB is marked but not quoted, while a leading CR gets both.
    const std::pair<const char*, const char*> cases[] = {
        {"=1+2", "'=1+2"},
        {"+1", "'+1"},
        {"-5", "'-5"},
        {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"\tTAB", "'\tTAB"},
        {"\rCR", "\"'\rCR\""},
        {"=A1,B1", "\"'=A1,B1\""},
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"=", "'="},
        // Only the first character counts.
        {"A=B", "A=B"},
        {"ANNA-MARIA", "ANNA-MARIA"},
        {" =1", " =1"},
        {"'=1", "'=1"},
    };
    for (const auto& [text, field] : cases) EXPECT_EQ(report::CsvField(text), field) << text;
}

TEST(DrillsCsv, NamesAreMarkedAsTextAndNumbersStayNumbers) {
    // Only the first drill has finish lines; the others must leave four empty columns and "no".
    // Settings that start with a minus stay unmarked, unlike the pupil -5.
    const std::string log =
        StartLine({"=HYPERLINK(\"http://x\",\"y\")", "Addition", "-5/9/-3/9/20/0/5/2", "9:00:00", "1992/01/15"}) +
        FinishLines(20, "9:02:00", 3, "2:00") +
        StartLine({"-5", "Subtraction", "0/9/0/9/20/0/5/2", "9:10:00", "1992/01/15"}) +
        StartLine({"@A1", "All Mixed Up", " No profile ", "9:20:00", "1992/01/15"}) +
        StartLine({"+CLARA", "Division", "-32768/-1/-1/-1/-1/-1/-1/-1", "9:30:00", "1992/01/15"});
    const std::string expected =
        std::string(report::kCsvHeader) +
        "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",Addition,-5/9/-3/9/20/0/5/2,1992-01-15 09:00:00,"
        "1992-01-15 09:02:00,20,3,120,yes\r\n"
        "'-5,Subtraction,0/9/0/9/20/0/5/2,1992-01-15 09:10:00,,,,,no\r\n"
        "'@A1,All Mixed Up,,1992-01-15 09:20:00,,,,,no\r\n"
        "'+CLARA,Division,-32768/-1/-1/-1/-1/-1/-1/-1,1992-01-15 09:30:00,,,,,no\r\n";
    EXPECT_EQ(report::DrillsCsv(report::ParseLog(log)), expected);
    report::CsvStream stream(log);
    std::string csv;
    // The same string is passed each time, so Next must replace its contents; appending would
    // repeat earlier rows.
    for (std::string chunk; stream.Next(chunk);) csv += chunk;
    EXPECT_EQ(csv, expected);
}

TEST(DrillsCsv, OneRowPerDrill) {
    // The third drill runs past midnight on a leap day: 23:58:30 to 0:01:10 is 90 + 70 = 160
    // seconds, and the finish is dated 1 March. Its name is split after \x8E because D and A would
    // otherwise be read as more hex digits.
    const report::ProgressLog log = report::ParseLog(
        StartLine({"ANNA", "Addition", "0/9/0/9/100/0/5/2", "9:05:07", "1992/01/15"}) +
        FinishLines(20, "9:12:30", 3, "7:23") +
        StartLine({"O'NEIL, \"JO\"", "Add/Sub Mixed", " No profile ", "10:00:00", "1992/01/15"}) +
        FinishLines(0, "10:00:00", 0, "0 sec") +
        StartLine({"\x8E"
                   "DA",
                   "Division", "-1/81/1/9/10/0/5/0", "23:58:30", "1992/02/29"}) +
        FinishLines(12, "0:01:10", 2, "2:40") +
        StartLine({"BEN : 4B", "All Mixed Up", " No profile ", "8:00:00", "1992/03/02"}));
    EXPECT_EQ(report::DrillsCsv(log),
              "Pupil,Operation,Settings,Start,Finish,Problems,Errors,Elapsed seconds,Finished\r\n"
              "ANNA,Addition,0/9/0/9/100/0/5/2,1992-01-15 09:05:07,1992-01-15 09:12:30,20,3,443,yes\r\n"
              "\"O'NEIL, \"\"JO\"\"\",Add/Sub Mixed,,1992-01-15 10:00:00,1992-01-15 10:00:00,0,0,0,yes\r\n"
              "\xC3\x84"
              "DA,Division,-1/81/1/9/10/0/5/0,1992-02-29 23:58:30,1992-03-01 00:01:10,12,2,160,yes\r\n"
              "BEN : 4B,All Mixed Up,,1992-03-02 08:00:00,,,,,no\r\n");
}

TEST(DrillsCsv, HeaderOnlyForNoDrills) {
    // The header is spelled out here, not taken from kCsvHeader, so a changed column name fails
    // the test.
    EXPECT_EQ(report::DrillsCsv(report::ParseLog("nothing here\r\n")),
              "Pupil,Operation,Settings,Start,Finish,Problems,Errors,Elapsed seconds,Finished\r\n");
}

}  // namespace
