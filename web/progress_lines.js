// Progress as numbo-server takes it: whole lines only. The program writes a
// line in pieces (a drill's start line, then its end), so a piece without
// its line end waits here for the rest before the line goes to the outbox.
const LF = 10;

// `outbox`: outbox.js's (add(bytes) keeps whole lines for the server).
export function createProgressLines(outbox) {
  let tail = new Uint8Array(0); // bytes after the last whole line
  return {
    // Bytes added to Progress; resolves once the whole lines are kept.
    add(bytes) {
      const all = new Uint8Array(tail.length + bytes.length);
      all.set(tail);
      all.set(bytes, tail.length);
      const end = all.lastIndexOf(LF) + 1;
      tail = all.slice(end);
      return end > 0 ? outbox.add(all.slice(0, end)) : Promise.resolve();
    },
    // Progress was written anew: what waited belonged to the old file.
    restart(bytes) {
      tail = new Uint8Array(0);
      return this.add(bytes);
    },
  };
}
