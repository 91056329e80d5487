// The PC speaker and the millisecond wait.
#pragma once

namespace pc {

// Starts a tone of `hz`; a request of 18 Hz or less leaves the speaker unchanged.
void Sound(int hz);
void NoSound();
int CurrentTone();  // 0 when silent
void Delay(int ms);

}  // namespace pc
