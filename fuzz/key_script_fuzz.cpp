// Fuzzes the key-script parser of numbo-headless: any text either parses into
// well-formed commands or is refused with a ScriptError naming a line of it.
// A parsed script is then played to a program that reads keys until the
// script runs out, which must end with exit 90 or 91, or with 0 when the
// script closes the window (the program has no close handler), and nothing
// else.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"

namespace {

bool SnapNameOk(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return std::all_of(name.begin(), name.end(), [](char ch) {
        return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' ||
               ch == '_' || ch == '.';
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    std::vector<pc::headless::ScriptCommand> script;
    try {
        script = pc::headless::ParseKeyScript(text, "fuzz");
    } catch (const pc::headless::ScriptError& e) {
        if (e.line < 1 || e.line > lines || e.reason.empty()) fuzz::Broken("ScriptError without a line or reason");
        return 0;
    }

    int line = 0;
    bool closes = false;
    for (const auto& c : script) {
        if (c.line < line || c.line < 1 || c.line > lines) fuzz::Broken("command lines out of order");
        line = c.line;
        switch (c.kind) {
            case pc::headless::ScriptCommand::Kind::Press:
                if (!(c.bytes.size() == 1 || (c.bytes.size() == 2 && c.bytes[0] == 0))) fuzz::Broken("bad key");
                break;
            case pc::headless::ScriptCommand::Kind::Wait:
                if (c.waitMs < 0 || c.ahead) fuzz::Broken("bad wait");
                break;
            case pc::headless::ScriptCommand::Kind::Snap:
                if (!SnapNameOk(c.name) || c.ahead) fuzz::Broken("bad snapshot name");
                break;
            case pc::headless::ScriptCommand::Kind::Close:
                if (c.ahead) fuzz::Broken("bad close");
                closes = true;
                break;
        }
    }

    pc::headless::HeadlessBackend backend(std::move(script), {});
    pc::Attach(&backend);
    const int code = pc::Run([] {
        for (;;) pc::kbd::ReadKey();
    });
    if (code != pc::headless::kExitScriptEnded && code != pc::headless::kExitTimeLimit && !(closes && code == 0)) {
        fuzz::Broken("playing the script ended with another code");
    }
    pc::Attach(nullptr);
    return 0;
}
