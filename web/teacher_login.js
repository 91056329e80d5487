// The teacher's password, asked on the page's form until numbo-server takes
// it (POST api/login). One form at a time: a save and a renewal of the lock
// that both find the session over share it.

// `ctx`: the storage's { request, state }. The state's `login` names why the
// password is wanted and what the last try gave; each new ask is a new
// object, so the page shows an empty form.
export function createTeacherLogin({ request, state }) {
  let passwordWaiter = null;
  let loggingIn = null;

  async function askUntilLoggedIn(reason) {
    let problem = null;
    for (;;) {
      const password = await new Promise((resolve) => {
        passwordWaiter = resolve;
        state.set({ login: { reason, problem } });
      });
      const answer = await request('api/login', { method: 'POST', body: password });
      const code = answer ? answer.status : 0;
      if (code === 204) break;
      if (code === 401) problem = { key: 'wrong-password' };
      else if (code === 429) problem = { key: 'too-many-tries' };
      else if (code === 503) problem = { key: 'no-password-set' };
      else if (code === 0) problem = { key: 'server-silent' };
      else problem = { key: 'server-answered', code };
    }
    state.set({ login: null });
  }

  return {
    // Resolves once the server took a password; `reason` for the form.
    logIn(reason) {
      if (!loggingIn) {
        loggingIn = askUntilLoggedIn(reason).finally(() => {
          loggingIn = null;
        });
      }
      return loggingIn;
    },

    // The teacher's password from the page's form.
    submitPassword(password) {
      if (!passwordWaiter || !password) return;
      const waiter = passwordWaiter;
      passwordWaiter = null;
      waiter(password);
    },
  };
}
