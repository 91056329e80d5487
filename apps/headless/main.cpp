// numbo-headless: runs numbo-drill or numbo-setup on the virtual PC, with keys
// from a script, snapshots of the screen and a log of the speaker.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/headless/programs.h"
#include "calendar/calendar.h"
#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/key_script.h"
#include "platform/runtime.h"

namespace {

// Exit status when the command line, the key script or one of the folders cannot be used; once the
// program has run, main returns what pc::Run gave.
constexpr int kUsageError = 2;

void Usage() {
    std::fputs("usage: numbo-headless drill|setup [--dir DIR] [--keys FILE] [--out DIR]\n"
               "                      [--start \"YYYY-MM-DD HH:MM:SS\"] [--graphics ok|no-driver|no-init]\n"
               "                      [--snap-waits MS] [--max-ms N] [--png-text WxH]\n",
               stderr);
}

// The number must fill the whole text: for "12x" from_chars stops before the x, so the answer is
// false although value already holds 12. Leading spaces and a plus sign fail too, and a number too
// large for T gives an error code.
template <typename T>
bool ParseNumber(const std::string& text, T& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// "WxH", each from 1 to 8192: the window size text snapshots are drawn for.
bool ParseSize(const std::string& text, int& width, int& height) {
    // Split at the first x: "800x600" gives 800 and 600, while "800x600x2" fails because the
    // second number leaves "x2" over.
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    return ParseNumber(text.substr(0, x), width) && ParseNumber(text.substr(x + 1), height) && width >= 1 &&
           height >= 1 && width <= 8192 && height <= 8192;
}

bool ParseStart(const std::string& text, pc::headless::Options& options) {
    int year, month, day, hour, minute, second;
    char tail;
    // Six fields read means that nothing follows the seconds. A character after them fills tail
    // and makes the count 7, and a text that ends early gives fewer than 6. The widths are upper
    // bounds, so "2026-1-5 9:05:00" is taken as well.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second, &tail) !=
        6) {
        return false;
    }
    if (year < 1980 || year > 2099 || !calendar::IsDate({year, month, day}) || hour > 23 || minute > 59 ||
        second > 59 || hour < 0 || minute < 0 || second < 0) {
        return false;
    }
    // The weekday is worked out from the date, since the option does not carry it. Options are
    // written after the checks, so a refused text leaves the earlier start in place.
    options.startDate = pc::Date{year, month, day, calendar::DayOfWeek(calendar::DayNumber({year, month, day}))};
    options.startTime = pc::TimeOfDay{hour, minute, second, 0};
    return true;
}

// Makes the folder and its missing parents. For "a/b/c" with nothing there, mkdir fails, the call
// goes down to "a", and "b" and "c" are made on the way back up.
bool MakeDirectory(const std::string& path) {
    if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) {
        // The name may belong to a plain file, for which mkdir also reports EEXIST, so the kind is
        // looked up before the folder counts as made.
        struct stat st;
        return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    // Create missing parents one by one.
    const auto slash = path.find_last_of('/');
    // There is no parent left to make: a bare name, or one directly under the root, has already
    // failed by itself.
    if (slash == std::string::npos || slash == 0) return false;
    return MakeDirectory(path.substr(0, slash)) && mkdir(path.c_str(), 0777) == 0;
}

// The output folder as an absolute path, so that it stays right after the
// program's folder becomes the current directory.
std::string AbsolutePath(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char buffer[4096];
    if (!getcwd(buffer, sizeof buffer)) return path;
    return std::string(buffer) + "/" + path;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        Usage();
        return kUsageError;
    }
    const std::string programName = argv[1];
    // An unknown name gives an empty function, which tests as false; it is reported before the
    // options are looked at.
    const auto program = headless::FindProgram(programName);
    if (!program) {
        std::fprintf(stderr, "numbo-headless: unknown program '%s'\n", programName.c_str());
        Usage();
        return kUsageError;
    }

    std::string dir, keysFile;
    pc::headless::Options options;
    pc::gfx::Availability graphics = pc::gfx::Availability::Ok;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        // Each option takes one value, so the loop moves on by two words. When an option is
        // repeated, the later value replaces the earlier one.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "numbo-headless: %s needs a value\n", option.c_str());
            Usage();
            return kUsageError;
        }
        const std::string value = argv[++i];
        bool ok = true;
        if (option == "--dir") {
            dir = value;
        } else if (option == "--keys") {
            keysFile = value;
        } else if (option == "--out") {
            options.outDir = value;
            ok = !value.empty();
        } else if (option == "--start") {
            ok = ParseStart(value, options);
        } else if (option == "--graphics") {
            if (value == "ok") {
                graphics = pc::gfx::Availability::Ok;
            } else if (value == "no-driver") {
                graphics = pc::gfx::Availability::NoDriver;
            } else if (value == "no-init") {
                graphics = pc::gfx::Availability::NoInit;
            } else {
                ok = false;
            }
        } else if (option == "--snap-waits") {
            ok = ParseNumber(value, options.snapWaitsMs) && options.snapWaitsMs > 0;
        } else if (option == "--png-text") {
            ok = ParseSize(value, options.textPngWidth, options.textPngHeight);
        } else if (option == "--max-ms") {
            ok = ParseNumber(value, options.maxMs) && options.maxMs >= 0;
        } else {
            std::fprintf(stderr, "numbo-headless: unknown option '%s'\n", option.c_str());
            Usage();
            return kUsageError;
        }
        if (!ok) {
            std::fprintf(stderr, "numbo-headless: bad value '%s' for %s\n", value.c_str(), option.c_str());
            Usage();
            return kUsageError;
        }
    }

    std::vector<pc::headless::ScriptCommand> script;
    if (!keysFile.empty()) {
        // The script is read before the chdir below, so its path counts from the folder the runner
        // was started in, as the paths of --out and --dir do.
        std::ifstream in(keysFile, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "numbo-headless: cannot read key script %s\n", keysFile.c_str());
            return kUsageError;
        }
        std::ostringstream text;
        text << in.rdbuf();
        try {
            script = pc::headless::ParseKeyScript(text.str(), keysFile);
        } catch (const pc::headless::ScriptError& e) {
            std::fprintf(stderr, "%s\n", e.Message().c_str());
            return kUsageError;
        }
    }

    if (!options.outDir.empty()) {
        // This must come before the chdir: a relative path made absolute afterwards would point
        // into the program's folder.
        options.outDir = AbsolutePath(options.outDir);
        if (!MakeDirectory(options.outDir)) {
            std::fprintf(stderr, "numbo-headless: cannot create output folder %s\n", options.outDir.c_str());
            return kUsageError;
        }
    }
    if (!dir.empty() && chdir(dir.c_str()) != 0) {
        std::fprintf(stderr, "numbo-headless: cannot enter folder %s: %s\n", dir.c_str(), std::strerror(errno));
        return kUsageError;
    }

    // The backend is attached before the program runs and detached before main returns, because it
    // is a local object that is destroyed at the end of main.
    pc::headless::HeadlessBackend backend(std::move(script), options);
    pc::Attach(&backend);
    pc::gfx::SetAvailability(graphics);
    const int code = pc::Run(program);
    backend.Finish();  // `final` and sound.log, unless already written
    pc::Attach(nullptr);
    return code;
}
