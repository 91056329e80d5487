/*
 * Holds the page's style sheet as one string and a fixed table of line styles for the seven
 * operations. The two meet in the charts: the style sheet colours grids, axis text and sparklines
 * through CSS classes, while a series in a line chart carries its colour and dashes in its own
 * markup. A class renamed here must be renamed in the code that writes the markup too.
 */
#include "report/report_style.h"

#include <array>

namespace report {

// The colours are named once in :root and reused through var(). Table cells do not wrap, except
// td.text, which may break anywhere so that a long unbroken text cannot widen the table. The
// narrow one-column rule for charts is limited to screens, so paper keeps two columns. In print,
// each pupil section starts a page, table heads repeat on following pages, and print-color-adjust
// keeps the row shading and colours that browsers may otherwise drop.
const char* const kReportCss = R"css(
:root { --ink: #1f2933; --muted: #616e7c; --rule: #d9dee3; --soft: #f4f5f2; --accent: #2f5d7c; --low: #a3520b; }
* { box-sizing: border-box; }
html { background: #fbfbf9; }
body { margin: 0 auto; max-width: 62rem; padding: 2rem 1.5rem 3rem; color: var(--ink);
  font: 15px/1.45 "Noto Sans", "DejaVu Sans", "Segoe UI", Helvetica, Arial, sans-serif; }
h1 { font-size: 1.7rem; font-weight: 600; margin: 0 0 .2rem; color: var(--accent); }
h2 { font-size: 1.25rem; font-weight: 600; margin: 2.2rem 0 .4rem; padding-bottom: .25rem; border-bottom: 2px solid var(--accent); }
h3 { font-size: 1rem; font-weight: 600; margin: 1.4rem 0 .4rem; }
p { margin: .3rem 0; }
.sub, .note { color: var(--muted); }
.note { font-size: .85rem; }
a { color: var(--accent); text-decoration: none; }
a:hover { text-decoration: underline; }
table { border-collapse: collapse; width: 100%; font-size: .9rem; margin: .4rem 0; }
th, td { padding: .28rem .5rem; border-bottom: 1px solid var(--rule); text-align: left; vertical-align: middle; white-space: nowrap; }
th { font-weight: 600; color: var(--muted); font-size: .8rem; border-bottom: 1.5px solid var(--muted); }
td.n, th.n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
tbody tr:nth-child(even) { background: var(--soft); }
tfoot td { font-weight: 600; border-top: 1.5px solid var(--muted); border-bottom: none; }
td.low { color: var(--low); font-weight: 600; }
td.none, span.none { color: #9aa5b1; }
.unfinished { color: var(--low); font-style: italic; }
.later { color: var(--muted); font-size: .8rem; }
.summary { display: flex; flex-wrap: wrap; gap: .3rem 1.6rem; margin: .4rem 0 .6rem; }
.summary b { font-weight: 600; }
.charts { display: grid; grid-template-columns: 1fr 1fr; gap: 0 1.5rem; }
figure { margin: .6rem 0; break-inside: avoid; }
figcaption { font-size: .85rem; font-weight: 600; color: var(--muted); margin-bottom: .2rem; }
svg.chart { width: 100%; height: auto; display: block; }
svg.chart .grid line { stroke: var(--rule); stroke-width: 1; }
svg.chart .grid line.tick { stroke: var(--muted); }
svg.chart text { font-size: 13px; fill: var(--muted); font-family: inherit; }
svg.spark { display: block; }
svg.spark polyline { stroke: var(--accent); stroke-width: 1.5; }
svg.spark circle { fill: var(--accent); }
.legend { display: flex; flex-wrap: wrap; gap: .2rem 1.2rem; font-size: .8rem; color: var(--muted); margin: 0 0 .4rem; }
.legend span { display: inline-flex; align-items: center; gap: .35rem; }
code { font-family: "DejaVu Sans Mono", Consolas, monospace; font-size: .85em; }
td.text { white-space: normal; font-family: "DejaVu Sans Mono", Consolas, monospace; font-size: .8rem; word-break: break-all; }
footer { margin-top: 2.5rem; font-size: .8rem; color: var(--muted); }
@media screen and (max-width: 760px) { .charts { grid-template-columns: 1fr; } }
@page { size: A4; margin: 14mm 12mm; }
@media print {
  html { background: none; }
  body { max-width: none; padding: 0; font-size: 10pt; }
  h2 { margin-top: 0; }
  section.pupil, section.skipped { break-before: page; }
  table { font-size: 8.5pt; }
  th, td { padding: .18rem .4rem; }
  figure { margin: .2rem 0; }
  tr { break-inside: avoid; }
  thead { display: table-header-group; }
  a { color: inherit; }
  * { print-color-adjust: exact; -webkit-print-color-adjust: exact; }
}
)css";

// The returned reference points into a static table, so it stays valid for the whole run.
const OperationStyle& StyleOfOperation(int operation) {
    static constexpr std::array<OperationStyle, 7> kStyles = {{
        {"#0072b2", false},  // Addition
        {"#d55e00", false},  // Subtraction
        {"#009e73", false},  // Multiplication
        {"#cc79a7", false},  // Division
        {"#56b4e9", true},   // Add/Sub Mixed
        {"#e69f00", true},   // Mult/Div Mixed
        {"#555555", true},   // All Mixed Up
    }};
    // Operations count from 1 and the table from 0: operation 5 reads index 4, the first dashed
    // style. The remainder keeps a larger number inside the table, so 8 comes round to the first
    // style again.
    return kStyles[static_cast<std::size_t>(operation - 1) % kStyles.size()];
}

}  // namespace report
