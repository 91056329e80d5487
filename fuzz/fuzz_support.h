// Shared by the fuzz targets: a private scratch folder as the current
// directory, a headless PC with a short key script, and a way to fail loudly.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/key_script.h"

namespace fuzz {

// While it lives, a private folder under $TMPDIR (or /tmp), made on first
// use, is the current directory; the folder before it is restored afterwards,
// so libFuzzer's own relative paths (corpus, artifacts) keep working.
class InScratchFolder {
public:
    InScratchFolder() {
        static int scratch = -1;
        if (scratch < 0) {
            const char* base = std::getenv("TMPDIR");
            std::string pattern = std::string(base && *base ? base : "/tmp") + "/numbo-fuzz-XXXXXX";
            if (!mkdtemp(pattern.data()) || (scratch = open(pattern.c_str(), O_RDONLY | O_DIRECTORY)) < 0) {
                std::perror("numbo fuzz: scratch folder");
                std::abort();
            }
            // Gone when the fuzzer ends normally; kept after a crash.
            static std::string path = pattern;
            std::atexit([] {
                std::error_code ignored;
                std::filesystem::remove_all(path, ignored);
            });
        }
        previous_ = open(".", O_RDONLY | O_DIRECTORY);
        if (previous_ < 0 || fchdir(scratch) != 0) {
            std::perror("numbo fuzz: entering the scratch folder");
            std::abort();
        }
    }
    ~InScratchFolder() {
        if (fchdir(previous_) != 0) std::abort();
        close(previous_);
    }
    InScratchFolder(const InScratchFolder&) = delete;
    InScratchFolder& operator=(const InScratchFolder&) = delete;

private:
    int previous_ = -1;
};

inline void WriteFile(const char* name, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) {
        std::perror(name);
        std::abort();
    }
}

inline std::string ReadFile(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<pc::headless::ScriptCommand> Script(std::string_view text) {
    return pc::headless::ParseKeyScript(text, "fuzz");
}

// A property the code must keep was broken: report it and crash, so that
// libFuzzer keeps the input.
[[noreturn]] inline void Broken(const char* what) {
    std::fprintf(stderr, "numbo fuzz: %s\n", what);
    std::abort();
}

}  // namespace fuzz
