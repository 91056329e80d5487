// Key presses and text on their way into the program: a press goes straight
// into the keyboard buffer, as a key of the PC does, unless presses wait in
// the queue (key_queue.js): then it waits behind them, so that what was
// typed keeps its order. Text that arrives at once and every press made
// while the program loads wait in the queue; each time the program looks at
// an empty keyboard buffer it takes one.
import { createKeyQueue } from './key_queue.js';
import { KeyAnswer } from './protocol.js';

// `run`: the host's { program, stage } ('loading', 'running', 'ended');
// `wake()`: a key arrived for a waiting program; `onActivity()`: the person
// pressed or typed (the speaker may start).
export function createProgramKeys(run, { wake, onActivity }) {
  const queue = createKeyQueue();
  let looked = false; // the program looked at an empty keyboard buffer since a key last went in

  // Calls an exported C function with string arguments on the stack. The
  // program sleeps meanwhile (ASYNCIFY): the call runs below its stack and
  // gives it back whole. (ccall would take the sleeping program for a call
  // of its own that went asynchronous.)
  function callWithStrings(exported, strings, ...numbers) {
    const { program } = run;
    const top = program.stackSave();
    try {
      const pointers = strings.map((text) => {
        const size = program.lengthBytesUTF8(text) + 1;
        const at = program.stackAlloc(size);
        program.stringToUTF8(text, at, size);
        return at;
      });
      return exported(...pointers, ...numbers);
    } finally {
      program.stackRestore(top);
    }
  }

  // One press of the queue into the keyboard buffer; whether it went in.
  function deliver(entry) {
    const { program } = run;
    const answer = entry.text !== undefined
      ? callWithStrings(program._numbo_web_text, [entry.text])
      : callWithStrings(program._numbo_web_key, [entry.key, entry.code], entry.modifiers, 1);
    return (answer & KeyAnswer.Typed) !== 0;
  }

  return {
    // The program looks at an empty keyboard buffer: the next press of the
    // queue goes in. Answers 1 when one did.
    takeQueued() {
      if (run.stage !== 'running') return 0;
      const took = queue.takeOne(deliver);
      looked = !took;
      return took ? 1 : 0;
    },

    // One key press (a DOM key and code, Modifier bits); answers the
    // program's KeyAnswer bits. While the program loads, every press waits
    // (answer 0: the browser does with it what it does); once it has ended,
    // none.
    press(key, code, modifiers) {
      onActivity();
      if (run.stage === 'loading') {
        queue.press(key, code, modifiers);
        return 0;
      }
      if (run.stage !== 'running') return 0;
      const { program } = run;
      if (queue.isEmpty()) {
        const answer = callWithStrings(program._numbo_web_key, [key, code], modifiers, 1);
        if (answer & KeyAnswer.Typed) {
          looked = false;
          wake();
        }
        return answer;
      }
      const answer = callWithStrings(program._numbo_web_key, [key, code], modifiers, 0);
      if (answer & KeyAnswer.Typed) {
        queue.press(key, code, modifiers);
        wake();
      }
      return answer;
    },

    // Text that arrived at once: a key press a character, each when the
    // program looks for one.
    type(text) {
      onActivity();
      if (run.stage === 'ended' || !text) return;
      queue.text(text);
      if (run.stage === 'running') wake();
    },

    // Presses waiting in the queue are dropped.
    forget: () => queue.clear(),
    isEmpty: () => queue.isEmpty(),
    // The program is at the keyboard for its next key (it waits for one, or
    // polls while its timer bar runs), and none waits in the queue: a press
    // now is the one it reads.
    atKeyboard: () => looked && queue.isEmpty(),
  };
}
