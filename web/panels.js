// The teacher's page's own questions when it works with numbo-server, shown
// over the picture: the password form, and what to do when the list could
// not be saved. They show the storage's state (storage.js): `login` and
// `saveWaiting`; the teacher's answers go back through `storage`.
import { download } from './download.js';
import { loginTexts, saveWaitingTexts } from './texts.js';

// Why the password is asked for while the editor runs (its session ended).
const SESSION_ENDED = new Set(['session-ended-editing', 'session-ended-saving']);

// Panels of `document` (pages without them show nothing). show(state)
// renders the storage's state; isOpen() whether one is on show (keys then
// stay out of the program). `listOnShow()`: the program's list as bytes of
// numbo.cfg (null when it has none), for "Download the list" of a save
// whose storage holds no copy of it.
export function createPanels(document, storage, { listOnShow = () => null } = {}) {
  const $ = (id) => document.getElementById(id);
  const form = $('login');
  const trouble = $('trouble');
  let login = null; // the login state on show
  let waiting = null; // the saveWaiting state on show

  if (form) {
    // A click or tap anywhere on the form gives its field the keys.
    form.addEventListener('click', (event) => {
      if (!event.target.closest('input, button')) $('password').focus();
    });
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      const password = $('password').value;
      if (!login || !password) return;
      $('login-button').disabled = true;
      $('login-problem').textContent = '';
      storage.submitPassword(password);
    });
  }
  if (trouble) {
    $('trouble-retry').addEventListener('click', () => storage.retrySave());
    $('trouble-download').addEventListener('click', () => {
      const bytes = waiting && (waiting.bytes || listOnShow());
      if (bytes) download(document, 'numbo.cfg', bytes);
    });
  }

  // A new ask empties the field and gives it the focus. A session that ended
  // while the teacher works in the editor is an alert (a screen reader says
  // it at once), so that the teacher knows why the keys now go to the form.
  function showLogin(next) {
    if (!form || next === login) return;
    login = next;
    if (!login) {
      form.hidden = true;
      return;
    }
    const texts = loginTexts(login);
    const text = $('login-text');
    if (SESSION_ENDED.has(login.reason)) text.setAttribute('role', 'alert');
    else text.removeAttribute('role');
    text.textContent = texts.text;
    $('login-problem').textContent = texts.problem;
    $('login-button').disabled = false;
    const field = $('password');
    field.value = '';
    form.hidden = false;
    field.focus();
  }

  function showWaiting(next) {
    if (!trouble || next === waiting) return;
    waiting = next;
    if (!waiting) {
      trouble.hidden = true;
      return;
    }
    const texts = saveWaitingTexts(waiting);
    $('trouble-title').textContent = texts.title;
    $('trouble-text').textContent = texts.text;
    trouble.hidden = false;
    $('trouble-retry').focus();
  }

  return {
    show(state) {
      showLogin(state.login);
      showWaiting(state.saveWaiting);
    },
    isOpen: () => Boolean((form && !form.hidden) || (trouble && !trouble.hidden)),
  };
}
