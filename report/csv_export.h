// One row per drill for spreadsheets: RFC 4180 (CR LF rows, quoted fields
// where needed), UTF-8, with a header row.
#pragma once

#include <string>
#include <string_view>

#include "report/log_model.h"

namespace report {

std::string CsvField(std::string_view text);  // quoted when it holds , " CR or LF
std::string DrillsCsv(const ProgressLog& log);

}  // namespace report
