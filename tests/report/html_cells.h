// Reading the report page back in tests: the cells of a table row as text.
#pragma once

#include <string>
#include <vector>

namespace report_test {

inline std::string StripTags(const std::string& html) {
    std::string text;
    bool inTag = false;
    for (char c : html) {
        if (c == '<') inTag = true;
        else if (c == '>') inTag = false;
        else if (!inTag) text += c;
    }
    return text;
}

// The text of each cell of the first table row that holds `marker`; empty
// when there is none.
inline std::vector<std::string> RowCells(const std::string& html, const std::string& marker) {
    const auto at = html.find(marker);
    if (at == std::string::npos) return {};
    const auto begin = html.rfind("<tr>", at);
    const auto end = html.find("</tr>", at);
    if (begin == std::string::npos || end == std::string::npos) return {};
    const std::string row = html.substr(begin, end - begin);
    std::vector<std::string> cells;
    for (auto cell = row.find("<td"); cell != std::string::npos; cell = row.find("<td", cell + 1)) {
        const auto open = row.find('>', cell);
        const auto close = row.find("</td>", open);
        cells.push_back(StripTags(row.substr(open + 1, close - open - 1)));
    }
    return cells;
}

inline std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace report_test
