// The PC's speaker as a Web Audio square wave. Browsers allow sound only
// after the first key or touch: the speaker is made then (not before: the
// browser would refuse it and say so in the console), and kept suspended
// while it is silent. A speaker that cannot start or stop stays silent
// without a word: the drill goes on without it.

const VOLUME = 0.06; // of full scale: clearly audible, not loud

// A promise of the speaker whose failure is no one's business.
function settle(promise) {
  if (promise && typeof promise.catch === 'function') promise.catch(() => {});
}

// `env`: the page's window (AudioContext, navigator.userActivation).
export function createSpeaker(env) {
  let audio = null;
  return {
    // The person pressed a key or touched the page: the speaker is made, once.
    start() {
      if (audio || typeof env.AudioContext !== 'function') return;
      const activation = env.navigator && env.navigator.userActivation;
      if (activation && !activation.hasBeenActive) return;
      try {
        const context = new env.AudioContext();
        const oscillator = context.createOscillator();
        oscillator.type = 'square';
        const gain = context.createGain();
        gain.gain.value = 0;
        oscillator.connect(gain).connect(context.destination);
        oscillator.start();
        audio = { context, oscillator, gain };
        settle(context.suspend());
      } catch (e) {
        audio = null;
      }
    },

    // The program's calls: a tone of `hz` (0: silence), and quiet while it
    // waits for a key.
    tone(hz) {
      if (!audio) return;
      const now = audio.context.currentTime;
      if (hz > 0) {
        if (audio.context.state !== 'running') settle(audio.context.resume());
        audio.oscillator.frequency.setValueAtTime(hz, now);
        audio.gain.gain.setValueAtTime(VOLUME, now);
      } else {
        audio.gain.gain.setValueAtTime(0, now);
      }
    },

    quiet() {
      if (audio && audio.context.state === 'running') settle(audio.context.suspend());
    },
  };
}
