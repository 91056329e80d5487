// Power-on reset of the machine parts that keep hidden state; used by Attach.
#pragma once

namespace pc::detail {

void ResetSpeaker();  // speaker off, without a request to the backend
void ResetGraphics();
void ForgetFolder();  // the program's folder is the current directory again at its next look
void HideGraphics();  // a text mode was set: the text screen is shown  // graphics closed, driver and hardware
                      // available

}  // namespace pc::detail
