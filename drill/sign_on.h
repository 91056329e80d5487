// Sign-on: the pupil's name, looked up in "numbo.cfg".
#pragma once

namespace drill {

// Asks the name and puts the pupil's profile and colours into force (or the
// defaults after a warning). Esc sets the operation number to 0.
void SignOn();

}  // namespace drill
