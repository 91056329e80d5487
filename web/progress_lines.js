// A log as numbo-server takes it (Progress, Answers): whole lines only. The
// program may write a line in pieces (a drill's start line, then its end),
// so a piece without its line end waits here for the rest before the line
// goes to the outbox.
const LF = 10;

// `keep(bytes)`: keeps whole lines for the server (an outbox's add or
// addAnswers); resolves once they are kept.
export function createLineFile(keep) {
  let tail = new Uint8Array(0); // bytes after the last whole line
  return {
    // Bytes added to the file; resolves once the whole lines are kept.
    add(bytes) {
      const all = new Uint8Array(tail.length + bytes.length);
      all.set(tail);
      all.set(bytes, tail.length);
      const end = all.lastIndexOf(LF) + 1;
      tail = all.slice(end);
      return end > 0 ? keep(all.slice(0, end)) : Promise.resolve();
    },
    // The file was written anew: what waited belonged to the old file.
    restart(bytes) {
      tail = new Uint8Array(0);
      return this.add(bytes);
    },
  };
}

// Progress's lines, to `outbox` (outbox.js's: add(bytes) keeps whole lines).
export function createProgressLines(outbox) {
  return createLineFile((bytes) => outbox.add(bytes));
}

// Answers's lines, to `outbox` (outbox.js's addAnswers).
export function createAnswerLines(outbox) {
  return createLineFile((bytes) => outbox.addAnswers(bytes));
}
