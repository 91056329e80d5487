/*
 * Turns the command line into Options, or into an error text for the first argument that is wrong.
 * ParseArguments goes through the arguments once from left to right, and its value helper may
 * consume the following argument as an option's value. Help and version are only noted as flags,
 * so a mistake after them is still reported. Empty file names in the result mean that no such
 * option was given, which is why an explicitly empty value is mostly refused.
 */
#include "report/arguments.h"

#include <cstdlib>

namespace report {

// The defaults named in this text are set elsewhere, such as the 3 seconds in Options, so a
// changed default must be changed here as well.
const char* const kUsage = "Usage: numbo-report [PROGRESS_FILE] [-o REPORT.html] [--csv DRILLS.csv]\n"
                           "                    [--answers ANSWERS] [--facts-csv FACTS.csv] [--fluent-seconds S]\n"
                           "Turns the drill log of numbo-drill into a report page for the teacher:\n"
                           "a class overview, charts per pupil and the list of drills; with the\n"
                           "answers file, each pupil's grid of facts and facts to practise.\n"
                           "\n"
                           "  PROGRESS_FILE        the drill log (default: Progress in the current folder,\n"
                           "                       found whatever the letter case of its name)\n"
                           "  -o, --output FILE    the HTML report (default: report.html beside the log)\n"
                           "      --csv FILE       also write one row per drill for spreadsheets\n"
                           "      --answers FILE   the answers file (default: Answers beside the log,\n"
                           "                       when there is one)\n"
                           "      --facts-csv FILE also write one row per pupil and fact\n"
                           "      --fluent-seconds S\n"
                           "                       a right first answer within S seconds is fluent\n"
                           "                       (default 3)\n"
                           "  -h, --help           show this help and exit\n"
                           "      --version        show the version and exit\n"
                           "\n"
                           "Exit status: 0 when the report was written, 1 when a file could not be read\n"
                           "or written, 2 for a wrong command line.\n";

const char* const kVersion = "numbo-report 1.0\n";

namespace {

// "3", "2.5": digits with at most one decimal point, 0.1 to 600.
bool FluentSeconds(const std::string& text, double* seconds) {
    // Signs, exponents and blanks are refused below, so strtod sees only digits and one point.
    if (text.empty() || text.size() > 12) return false;
    bool point = false, digit = false;
    for (const char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digit = true;
        } else {
            return false;
        }
    }
    // A lone "." passes the loop but holds no number. ".5" and "5." are both accepted.
    if (!digit) return false;
    const double v = std::strtod(text.c_str(), nullptr);
    // Both limits are allowed values. On any refusal *seconds keeps what it had, so the default
    // survives.
    if (v < 0.1 || v > 600) return false;
    *seconds = v;
    return true;
}

}  // namespace

ParsedArguments ParseArguments(const std::vector<std::string>& args) {
    ParsedArguments parsed;
    Options& o = parsed.options;
    bool optionsEnded = false;
    bool haveInput = false;
    // Returns a copy of parsed with the message set; options read before the mistake are still in
    // it.
    auto fail = [&](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An option's value, given as the next argument or after "=".
        auto value = [&](const std::string& name, std::string& into) -> bool {
            // Only the long name is tried with "=", so for "-o" the value comes from the next
            // argument.
            const std::string withEquals = name + "=";
            if (arg.rfind(withEquals, 0) == 0) {
                into = arg.substr(withEquals.size());
            } else if (i + 1 < args.size()) {
                // Advancing i makes the main loop skip the value. It is taken even if it starts
                // with "-", while arg still refers to the option itself, so error messages name
                // the option.
                into = args[++i];
            } else {
                return false;
            }
            return true;
        };

        // The test for empty comes before arg[0] is looked at, and sends an empty argument to the
        // file name check below. After "--" everything is a file name: "-- -x.log" reads "-x.log".
        if (optionsEnded || arg.empty() || arg[0] != '-') {
            if (haveInput) return fail("only one log file can be read, got '" + o.input + "' and '" + arg + "'");
            o.input = arg;
            haveInput = true;
            if (arg.empty()) return fail("the log file name is empty");
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            o.help = true;
        } else if (arg == "--version") {
            // The exact "-o" must be matched before the prefix test that follows, which would
            // otherwise take it with an empty name. In "--output=" the "=" is part of the test, so
            // "--outputs" ends as an unknown option.
            o.version = true;
        } else if (arg == "-o" || arg == "--output" || arg.rfind("--output=", 0) == 0) {
            if (!value("--output", o.html) || o.html.empty()) return fail("option '" + arg + "' needs a file name");
        } else if (arg.rfind("-o", 0) == 0) {
            // The name is attached to the option: "-opage.html" gives "page.html".
            o.html = arg.substr(2);
        } else if (arg == "--csv" || arg.rfind("--csv=", 0) == 0) {
            // Covers both a missing value and an empty one, as in "--csv=". When an option is
            // repeated, the last value wins.
            if (!value("--csv", o.csv) || o.csv.empty()) return fail("option '" + arg + "' needs a file name");
        } else if (arg == "--answers" || arg.rfind("--answers=", 0) == 0) {
            if (!value("--answers", o.answers) || o.answers.empty()) {
                return fail("option '" + arg + "' needs a file name");
            }
        } else if (arg == "--facts-csv" || arg.rfind("--facts-csv=", 0) == 0) {
            if (!value("--facts-csv", o.factsCsv) || o.factsCsv.empty()) {
                return fail("option '" + arg + "' needs a file name");
            }
        } else if (arg == "--fluent-seconds" || arg.rfind("--fluent-seconds=", 0) == 0) {
            std::string text;
            if (!value("--fluent-seconds", text) || !FluentSeconds(text, &o.fluentSeconds)) {
                // When no value followed, text is still empty and the message ends in got ''.
                return fail("option '--fluent-seconds' needs a number of seconds from 0.1 to 600, got '" + text +
                            "'");
            }
        } else {
            // A lone "-" also ends here, since it starts with a dash and matches no option.
            return fail("unknown option '" + arg + "'");
        }
    }
    return parsed;
}

}  // namespace report
