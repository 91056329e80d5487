// A piece of state that others watch: the storage layers keep theirs here,
// and the page renders it.

// `initial`: the state's fields. set(changes) merges them in and tells every
// watcher; watch(listener) calls listener(state) at once and after each set.
export function createState(initial) {
  let state = Object.freeze({ ...initial });
  const listeners = [];
  return {
    get: () => state,
    set(changes) {
      state = Object.freeze({ ...state, ...changes });
      for (const listener of listeners) listener(state);
    },
    watch(listener) {
      listeners.push(listener);
      listener(state);
    },
  };
}
