/*
 * Draws line charts, sparklines and legend samples as SVG text. A caller builds its axes first,
 * with DayAxis, PercentAxis or CountAxis, and hands them with the series to LineChartSvg, which
 * turns values into positions through Scale and writes them through Num. No state is kept between
 * calls, and labels pass through EscapeHtml on their way into the markup.
 */
#include "report/svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "report/html_text.h"
#include "report/log_model.h"
#include "report/moment_text.h"

namespace report {

namespace {

constexpr double kWidth = 520;
constexpr double kHeight = 210;
constexpr double kLeft = 50;
constexpr double kRight = 14;
constexpr double kTop = 10;
constexpr double kBottom = 28;
// Points keep this distance from the y axis and the right edge, so dots on
// the first and last day show whole.
constexpr double kInset = 10;
// Beyond this many points a line shows its shape better without dots.
constexpr std::size_t kMaxDots = 90;

// A coordinate to a tenth of a unit.
std::string Num(double v) {
    // Rounding comes first, so the sign is decided on the rounded value: -0.04 becomes 0 and gets
    // no minus, while -0.5 becomes -5 tenths and reads -0.5.
    const long long tenths = std::llround(v * 10);
    std::string text;
    if (tenths < 0) text += '-';
    AppendNumber(text, std::llabs(tenths) / 10);
    if (tenths % 10 != 0) {
        text += '.';
        text += static_cast<char>('0' + std::llabs(tenths) % 10);
    }
    return text;
}

// Maps v from the axis to the range from..to, which may run backwards: LineChartSvg passes the
// bottom y first because SVG counts y downwards, so 25 % lands at 182 - 0.25 * 172 = 139. An axis
// without length puts everything in the middle.
double Scale(double v, const Axis& axis, double from, double to) {
    const double span = axis.max - axis.min;
    double t = span > 0 ? (v - axis.min) / span : 0.5;
    t = std::clamp(t, 0.0, 1.0);
    return from + t * (to - from);
}

}  // namespace

Axis DayAxis(long long firstDay, long long lastDay) {
    Axis axis;
    if (lastDay <= firstDay) {
        // A single day would give an axis of no length; one more day on either side puts its tick
        // in the middle.
        axis.min = static_cast<double>(firstDay) - 1;
        axis.max = static_cast<double>(firstDay) + 1;
        axis.ticks.push_back({static_cast<double>(firstDay), IsoDate(DateOfDay(firstDay))});
        return axis;
    }
    axis.min = static_cast<double>(firstDay);
    axis.max = static_cast<double>(lastDay);
    const long long span = lastDay - firstDay;
    const int count = static_cast<int>(std::min<long long>(span, 3));
    long long previous = firstDay - 1;
    for (int i = 0; i <= count; ++i) {
        // Multiplying before dividing keeps the ticks spread and the last one exactly on lastDay:
        // a span of 10 days gives days 0, 3, 6 and 10.
        const long long day = firstDay + span * i / count;
        if (day == previous) continue;
        previous = day;
        axis.ticks.push_back({static_cast<double>(day), IsoDate(DateOfDay(day))});
    }
    return axis;
}

Axis PercentAxis() {
    Axis axis;
    for (int p = 0; p <= 100; p += 25) axis.ticks.push_back({p / 100.0, std::to_string(p) + " %"});
    return axis;
}

Axis CountAxis(double largest, const std::string& unit) {
    // A step of 1, 2 or 5 times a power of ten that gives at most five steps.
    double step = 1;
    if (largest > 0) {
        // For 37 the power of ten is 1, as 37 / 5 = 7.4. Steps of 1, 2 and 5 are too many, 10
        // gives 3.7, so the axis runs to 40 in four steps. The factor 10 fits at the latest, since
        // largest / 5 is below ten times the power.
        const double magnitude = std::pow(10.0, std::floor(std::log10(largest / 5)));
        for (const double f : {1.0, 2.0, 5.0, 10.0}) {
            step = f * magnitude;
            if (largest / step <= 5) break;
        }
    }
    // The small subtraction keeps a rounding error just above a whole number from adding a step. A
    // largest of 0 still gets one step, so the axis has a length.
    const int steps = std::max(1, static_cast<int>(std::ceil(largest / step - 1e-9)));
    Axis axis;
    axis.max = steps * step;
    // As many decimals as the step needs (0.05 needs two), so that no two
    // ticks read alike.
    const int decimals = step >= 1 ? 0 : std::min(9, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
    for (int i = 0; i <= steps; ++i) {
        const double v = i * step;
        char text[48];
        std::snprintf(text, sizeof text, "%.*f %s", decimals, v, unit.c_str());
        axis.ticks.push_back({v, text});
    }
    return axis;
}

std::string LineChartSvg(const std::string& label, const Axis& x, const Axis& y,
                         const std::vector<ChartSeries>& series) {
    const double x0 = kLeft, x1 = kWidth - kRight, y0 = kHeight - kBottom, y1 = kTop;
    std::string svg = "<svg class=\"chart\" viewBox=\"0 0 " + Num(kWidth) + " " + Num(kHeight) +
                      "\" role=\"img\" aria-label=\"" + EscapeHtml(label) + "\">";
    svg += "<g class=\"grid\">";
    for (const auto& [v, text] : y.ticks) {
        const std::string py = Num(Scale(v, y, y0, y1));
        svg += "<line x1=\"" + Num(x0) + "\" y1=\"" + py + "\" x2=\"" + Num(x1) + "\" y2=\"" + py + "\"/>";
        svg += "<text x=\"" + Num(x0 - 6) + "\" y=\"" + py + "\" dy=\"4\" text-anchor=\"end\">" + EscapeHtml(text) +
               "</text>";
    }
    const double px0 = x0 + kInset, px1 = x1 - kInset;
    for (const auto& [v, text] : x.ticks) {
        const double px = Scale(v, x, px0, px1);
        // The last tick can lie at 496, where a centred date would run past the right edge at 520;
        // beyond 480 the text ends at its tick instead.
        const char* anchor = px > kWidth - 40 ? "end" : "middle";
        svg += "<line class=\"tick\" x1=\"" + Num(px) + "\" y1=\"" + Num(y0) + "\" x2=\"" + Num(px) + "\" y2=\"" +
               Num(y0 + 4) + "\"/>";
        svg += "<text x=\"" + Num(px) + "\" y=\"" + Num(kHeight - 7) + "\" text-anchor=\"" + anchor + "\">" +
               EscapeHtml(text) + "</text>";
    }
    svg += "</g>";
    for (const ChartSeries& s : series) {
        if (s.points.empty()) continue;
        svg += "<g fill=\"" + s.colour + "\" stroke=\"" + s.colour + "\">";
        // A lone point has no line, so its dot is all that shows it.
        if (s.points.size() > 1) {
            svg += "<polyline fill=\"none\" stroke-width=\"2\"";
            if (s.dashed) svg += " stroke-dasharray=\"6 4\"";
            svg += " points=\"";
            for (const ChartPoint& p : s.points) {
                svg += Num(Scale(p.x, x, px0, px1)) + "," + Num(Scale(p.y, y, y0, y1)) + " ";
            }
            // Each point left a blank behind it; the last blank becomes the closing quote. This
            // needs at least one point, which the size check above ensures.
            svg.back() = '"';
            svg += "/>";
        }
        if (s.points.size() <= kMaxDots) {
            for (const ChartPoint& p : s.points) {
                svg += "<circle cx=\"" + Num(Scale(p.x, x, px0, px1)) + "\" cy=\"" + Num(Scale(p.y, y, y0, y1)) +
                       "\" r=\"3\"><title>" + EscapeHtml(p.label) + "</title></circle>";
            }
        }
        svg += "</g>";
    }
    return svg + "</svg>";
}

std::string SparklineSvg(const std::string& label, const std::vector<double>& values) {
    constexpr double w = 96, h = 22, pad = 3;
    std::string svg =
        "<svg class=\"spark\" viewBox=\"0 0 96 22\" width=\"96\" height=\"22\" role=\"img\" aria-label=\"" +
        EscapeHtml(label) + "\"><title>" + EscapeHtml(label) + "</title>";
    auto px = [&](std::size_t i) {
        // Values are spread evenly by index: three lie at 3, 48 and 93. A single one sits in the
        // middle, which also avoids dividing by zero.
        return values.size() < 2 ? w / 2 : pad + (w - 2 * pad) * static_cast<double>(i) / (values.size() - 1);
    };
    auto py = [&](double v) { return h - pad - (h - 2 * pad) * std::clamp(v, 0.0, 1.0); };
    if (values.size() > 1) {
        svg += "<polyline fill=\"none\" points=\"";
        for (std::size_t i = 0; i < values.size(); ++i) svg += Num(px(i)) + "," + Num(py(values[i])) + " ";
        svg.back() = '"';
        svg += "/>";
    }
    if (!values.empty()) {
        svg += "<circle cx=\"" + Num(px(values.size() - 1)) + "\" cy=\"" + Num(py(values.back())) + "\" r=\"2.5\"/>";
    }
    return svg + "</svg>";
}

std::string LegendSwatchSvg(const std::string& colour, bool dashed) {
    std::string svg =
        "<svg width=\"26\" height=\"10\" aria-hidden=\"true\"><line x1=\"1\" y1=\"5\" x2=\"25\" y2=\"5\" "
        "stroke=\"" +
        colour + "\" stroke-width=\"2.5\"";
    // The same dash pattern as in LineChartSvg; the two must change together for the legend to
    // match.
    if (dashed) svg += " stroke-dasharray=\"6 4\"";
    return svg + "/></svg>";
}

}  // namespace report
