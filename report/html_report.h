// The report page: one self-contained HTML file with inline styles and SVG
// charts, made to be read on screen and printed on A4.
#pragma once

#include <string>

#include "report/figures.h"
#include "report/log_model.h"

namespace report {

// `sourceName` is the log's file name as shown to the reader (UTF-8).
std::string ReportHtml(const ProgressLog& log, const ClassFigures& figures, const std::string& sourceName);

}  // namespace report
