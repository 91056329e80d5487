// The report page: one self-contained HTML file with inline styles and SVG
// charts, made to be read on screen and printed on A4.
//
// Whatever the log's size, the page stays within ReportLimits::pageBytes
// (10 MB): every pupil's figures, then charts and the latest drills as far as
// they fit (page_budget.h), with a note on what is left out. Making it holds
// the page and the bounded ReportData, never the log; page_stream.h makes it
// from the log itself.
#pragma once

#include <string>

#include "report/fact_table.h"
#include "report/report_data.h"

namespace report {

// `sourceName` is the log's file name as shown to the reader (UTF-8). With
// `facts` (from Answers) the page also has the class's most missed facts and
// each pupil's grids and facts to practise, as far as they fit.
std::string ReportHtml(const ReportData& data, const std::string& sourceName, const FactData* facts = nullptr);

}  // namespace report
