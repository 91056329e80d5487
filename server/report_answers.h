// The teacher's report of the classroom folder's "Progress" and "Answers",
// as answers that stream: the CSV file of the drills (made as the log is
// read, a piece at a time as the client takes it), the CSV file of the facts
// (Answers read a block a step, then its rows a piece at a time) and the page
// (the log and Answers read a block a step, the page made whole, at most
// 10 MB, then sent a piece at a time). Whatever the files' sizes, an answer
// holds a block of a file, the counted facts and a piece or two, or a page.
#pragma once

#include "server/http_types.h"
#include "server/pools.h"

namespace server {

enum class ReportKind {
    kPage,       // /report: the page, with the facts of Answers
    kDrillsCsv,  // /report.csv: a row for every drill of Progress
    kFactsCsv,   // /facts.csv: a row for every pupil and fact of Answers
};

// The page's link to the facts' CSV file, put first in its body.
extern const char* const kFactsCsvLink;

// The answer, its body to be made on the report pool (the CSV files) or its
// strand of pages (the page, one made at a time). Opens the files here:
// call it on the report pool, not on a connection's thread. A "Progress" or
// "Answers" that is missing, or is not a plain file (a link, a pipe), reads
// as an empty one.
Response ReportAnswer(int folder, ReportKind kind, Pools& pools);

}  // namespace server
