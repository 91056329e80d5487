// The report in a real browser: Debian's chromium, headless. Skipped where
// chromium is not installed. The page forbids every outside load in its
// Content-Security-Policy, so any attempt at one shows up as a console
// message, as script errors do.
#include <gtest/gtest.h>

#include "html_cells.h"
#include "sample_log.h"
#include "scratch_dir.h"

namespace {

using report_test::Quote;
using report_test::ScratchDir;
namespace fs = std::filesystem;

constexpr char kChromium[] = "/usr/bin/chromium";

struct Browser {
    int status = -1;
    std::string dom;
    std::vector<std::string> console;  // the page's console messages
};

// Opens `page` in headless chromium; `mode` is "--dump-dom" or "--screenshot=FILE".
Browser Open(const ScratchDir& dir, const fs::path& page, const std::string& mode) {
    const std::string profile = (dir / "chromium-profile").string();
    const auto r = dir.Run("timeout 120 " + std::string(kChromium) +
                           " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
                           " --disable-background-networking --disable-component-update --disable-sync"
                           " --user-data-dir=" +
                           Quote(profile) +
                           " --enable-logging=stderr --v=0"
                           " --window-size=1200,1600 " +
                           Quote(mode) + " " + Quote("file://" + page.string()));
    Browser b;
    b.status = r.status;
    b.dom = r.out;
    std::istringstream err(r.err);
    for (std::string line; std::getline(err, line);) {
        if (line.find(":CONSOLE") != std::string::npos) b.console.push_back(line);
    }
    return b;
}

class Chromium : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kChromium)) GTEST_SKIP() << "no " << kChromium;
    }
    ScratchDir dir;
};

TEST_F(Chromium, ReportOpensWithoutConsoleMessages) {
    dir.Write("Progress", report_test::ClassroomLog());
    ASSERT_EQ(dir.Report("").status, 0);

    const Browser dom = Open(dir, dir / "report.html", "--dump-dom");
    ASSERT_EQ(dom.status, 0);
    EXPECT_TRUE(dom.console.empty()) << dom.console.front();
    EXPECT_NE(dom.dom.find("<h2>Class overview</h2>"), std::string::npos);
    EXPECT_EQ(report_test::Count(dom.dom, "<svg class=\"chart\""), 6u);

    // The screenshot stays in the test's working folder for a person to look at.
    const fs::path shot = fs::current_path() / "report-screenshot.png";
    fs::remove(shot);
    const Browser page = Open(dir, dir / "report.html", "--screenshot=" + shot.string());
    ASSERT_EQ(page.status, 0);
    EXPECT_TRUE(page.console.empty()) << page.console.front();
    ASSERT_TRUE(fs::exists(shot));
    const std::string png = [&] {
        std::ifstream in(shot, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }();
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1A\n");
    EXPECT_GT(png.size(), 20000u) << "a blank page compresses to far less";
}

// The check above can fail: outside loads and scripts that the report's
// policy blocks, and script errors, all reach the console.
TEST_F(Chromium, ConsoleMessagesAreCaught) {
    dir.Write("blocked.html",
              "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\" "
              "content=\"default-src 'none'; style-src 'unsafe-inline'; img-src data:\"><title>t</title></head>"
              "<body><img src=\"file:///nowhere.png\"><script>document.title = 'ran';</script></body></html>");
    const Browser blocked = Open(dir, dir / "blocked.html", "--dump-dom");
    ASSERT_EQ(blocked.status, 0);
    ASSERT_EQ(blocked.console.size(), 2u);
    EXPECT_NE(blocked.console[0].find("Loading the image"), std::string::npos) << blocked.console[0];
    EXPECT_NE(blocked.console[1].find("Executing inline script violates"), std::string::npos) << blocked.console[1];

    dir.Write("error.html", "<!DOCTYPE html><html><head><title>t</title></head><body>"
                            "<script>nosuchfunction();</script></body></html>");
    const Browser error = Open(dir, dir / "error.html", "--dump-dom");
    ASSERT_EQ(error.status, 0);
    ASSERT_EQ(error.console.size(), 1u);
    EXPECT_NE(error.console[0].find("Uncaught ReferenceError"), std::string::npos) << error.console[0];
}

}  // namespace
