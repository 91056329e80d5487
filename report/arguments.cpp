/*
 * Reads the command line from left to right in one pass and stops at the first mistake. Each
 * argument is either an option, which may also consume the argument after it, or the single log
 * file name. Help and version only set flags, so a mistake later in the line is still reported.
 * Callers look at the error before they use the options.
 */
#include "report/arguments.h"

namespace report {

const char* const kUsage =
    "Usage: numbo-report [PROGRESS_FILE] [-o REPORT.html] [--csv DRILLS.csv]\n"
    "Turns the drill log of numbo-drill into a report page for the teacher:\n"
    "a class overview, charts per pupil and the list of drills.\n"
    "\n"
    "  PROGRESS_FILE        the drill log (default: Progress in the current folder,\n"
    "                       found whatever the letter case of its name)\n"
    "  -o, --output FILE    the HTML report (default: report.html beside the log)\n"
    "      --csv FILE       also write one row per drill for spreadsheets\n"
    "  -h, --help           show this help and exit\n"
    "      --version        show the version and exit\n"
    "\n"
    "Exit status: 0 when the report was written, 1 when a file could not be read\n"
    "or written, 2 for a wrong command line.\n";

const char* const kVersion = "numbo-report 1.0\n";

ParsedArguments ParseArguments(const std::vector<std::string>& args) {
    ParsedArguments parsed;
    Options& o = parsed.options;
    bool optionsEnded = false;
    bool haveInput = false;
    // Returns a copy of the result, with the options read so far still filled in.
    auto fail = [&](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An option's value, given as the next argument or after "=".
        auto value = [&](const std::string& name, std::string& into) -> bool {
            const std::string withEquals = name + "=";
            if (arg.rfind(withEquals, 0) == 0) {
                into = arg.substr(withEquals.size());
            } else if (i + 1 < args.size()) {
                // Moving i on keeps the loop from reading the value again as an argument. The
                // reference arg still names the option, which the error messages rely on.
                into = args[++i];
            } else {
                return false;
            }
            return true;
        };

        // After "--", a name such as "-x" counts as a file. An empty argument must be caught here,
        // before the option tests, to get its own message.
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
            o.version = true;
        } else if (arg == "-o" || arg == "--output" || arg.rfind("--output=", 0) == 0) {
            // The short form "-o" never matches "--output=", so its value is the next argument.
            // When the option is repeated, the last value wins.
            if (!value("--output", o.html) || o.html.empty()) return fail("option '" + arg + "' needs a file name");
        } else if (arg.rfind("-o", 0) == 0) {
            // The exact "-o" was handled above, so at least one character is left: "-oout.html"
            // gives "out.html".
            o.html = arg.substr(2);
        } else if (arg == "--csv" || arg.rfind("--csv=", 0) == 0) {
            if (!value("--csv", o.csv) || o.csv.empty()) return fail("option '" + arg + "' needs a file name");
        } else {
            return fail("unknown option '" + arg + "'");
        }
    }
    return parsed;
}

}  // namespace report
