// The teacher's report of the classroom folder's "Progress", as answers that
// stream: the CSV file (every drill, made as the log is read, a piece at a
// time as the client takes it) and the page (made whole first, at most
// 10 MB, then sent a piece at a time). Whatever the log's size, an answer
// holds a block of the log and a piece or two, or a page.
#pragma once

#include "server/http_types.h"
#include "server/pools.h"

namespace server {

// The answer, its body to be made on the report pool (the CSV file) or its
// strand of pages (the page, one made at a time). Opens "Progress" here: call
// it on the report pool, not on a connection's thread. A "Progress" that is
// missing, or is not a plain file (a link, a pipe), reads as an empty log.
Response ReportAnswer(int folder, bool csv, Pools& pools);

}  // namespace server
