// Recolouring the 16 elements of the current colour scheme.
#pragma once

namespace toolkit {

void EditColourScheme();

}  // namespace toolkit
