// Line charts and sparklines as inline SVG text, so the report needs no
// script and no other file.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace report {

struct Axis {
    double min = 0;
    double max = 1;
    std::vector<std::pair<double, std::string>> ticks;  // position, label
};

Axis DayAxis(long long firstDay, long long lastDay);      // dates as labels
Axis PercentAxis();                                       // 0 % to 100 %
Axis CountAxis(double largest, const std::string& unit);  // 0 to a round number above `largest`

struct ChartPoint {
    double x = 0;
    double y = 0;
    std::string label;  // shown as the point's tooltip; plain UTF-8 text
};

struct ChartSeries {
    std::string colour;  // CSS colour
    bool dashed = false;
    std::vector<ChartPoint> points;  // in order of x
};

// `label` names the chart for screen readers. Points beyond the axes are clamped.
std::string LineChartSvg(const std::string& label, const Axis& x, const Axis& y,
                         const std::vector<ChartSeries>& series);

// A small line of values between 0 and 1, newest last.
std::string SparklineSvg(const std::string& label, const std::vector<double>& values);

// A short sample of a series' line for a legend.
std::string LegendSwatchSvg(const std::string& colour, bool dashed);

}  // namespace report
