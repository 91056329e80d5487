// F1 help: numbered entries of the help file shown where each entry says.
#pragma once

#include <cstdint>
#include <string_view>

#include "toolkit/screen.h"

namespace toolkit {

void ShowHelp(std::string_view fileName, std::int16_t entry, AttributeWord textAttribute,
              AttributeWord frameAttribute);

}  // namespace toolkit
