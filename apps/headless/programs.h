// The programs the headless runner can run, by name.
#pragma once

#include <functional>
#include <string_view>

namespace headless {

// The program body for "drill" or "setup"; empty when there is none by that name.
std::function<void()> FindProgram(std::string_view name);

}  // namespace headless
