// live.html's script: the teacher's live view of the class, from the server's
// events (GET api/live, text/event-stream). The browser's EventSource
// connects again by itself after a dropped stream; without the teacher's
// session the page asks for the password first.
import { createLiveClass, rowTexts } from './live_view.js';
import { REQUEST_MS, fetchWithin } from './net.js';
import { createPanels } from './panels.js';
import { createState } from './state.js';
import { createTeacherLogin } from './teacher_login.js';

const $ = (id) => document.getElementById(id);
const COLUMNS = ['name', 'drill', 'done', 'errors', 'missed', 'since', 'state'];
const LABELS = ['Pupil', 'Drill', 'Done', 'Errors', 'Last missed', 'Last answer', 'Help'];
// Said items stay in the live region this long (a screen reader has said
// them by then).
const SAID_MS = 10000;

const request = (url, options) => fetchWithin(window, url, options);
const state = createState({ login: null });
const login = createTeacherLogin({ request, state });
const panels = createPanels(document, { submitPassword: login.submitPassword, retrySave() {} });
state.watch((s) => panels.show(s));

const live = createLiveClass();
const rows = new Map(); // pupil id -> its <tr>
let source = null;

function setStatus(text) {
  $('live-status').textContent = text;
}

function say(lines) {
  for (const line of lines) {
    const item = document.createElement('p');
    item.textContent = line;
    $('announce').appendChild(item);
    setTimeout(() => item.remove(), SAID_MS);
  }
}

function rowOf(id) {
  let tr = rows.get(id);
  if (!tr) {
    tr = document.createElement('tr');
    COLUMNS.forEach((column, i) => {
      const cell = document.createElement(i === 0 ? 'th' : 'td');
      if (i === 0) cell.scope = 'row';
      cell.dataset.label = LABELS[i];
      cell.className = column;
      tr.appendChild(cell);
    });
    rows.set(id, tr);
  }
  return tr;
}

// Cells are written only when their words change, so that a screen reader
// in the table is not disturbed by rows that stay as they were.
function render() {
  const now = Date.now();
  const body = $('rows');
  const shown = new Set();
  for (const pupil of live.sorted()) {
    const tr = rowOf(pupil.id);
    const texts = rowTexts(pupil, now);
    COLUMNS.forEach((column, i) => {
      if (tr.cells[i].textContent !== texts[column]) tr.cells[i].textContent = texts[column];
    });
    tr.classList.toggle('needs-help', Boolean(pupil.help));
    tr.classList.toggle('faded', pupil.phase !== 'drilling');
    body.appendChild(tr); // in order
    shown.add(pupil.id);
  }
  for (const [id, tr] of rows) {
    if (!shown.has(id)) {
      tr.remove();
      rows.delete(id);
    }
  }
  $('nobody').hidden = live.pupils.size > 0;
}

function onEvent(kind) {
  return (event) => {
    let data;
    try {
      data = JSON.parse(event.data);
    } catch {
      return;
    }
    say(live.apply(kind, data, Date.now()));
    render();
  };
}

// Whether the server gives this page the stream now: asked before the
// stream is opened (and again when it is refused), since an EventSource
// says nothing of why it was refused. The answer's head is enough.
async function mayWatch() {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), REQUEST_MS);
  const answer = await request('api/live', { signal: abort.signal });
  clearTimeout(timer);
  abort.abort();
  return answer ? answer.status : 0;
}

async function connect() {
  const code = await mayWatch();
  if (code === 401) {
    setStatus('The live view is for the teacher: log in.');
    await login.logIn('needed');
    connect();
    return;
  }
  if (code !== 200) {
    setStatus(code === 429 ? 'The live view is open in too many pages; trying again in 30 s.'
      : 'The classroom server does not answer; trying again in a moment.');
    setTimeout(connect, code === 429 ? 30000 : 5000);
    return;
  }
  source = new EventSource('api/live');
  source.addEventListener('class', onEvent('class'));
  source.addEventListener('pupil', onEvent('pupil'));
  source.addEventListener('gone', onEvent('gone'));
  source.onopen = () => setStatus('Live: each answer shows here as it is given.');
  source.onerror = () => {
    // A dropped stream is opened again by the browser; a refused one (the
    // session ended) is over.
    if (source.readyState !== EventSource.CLOSED) {
      setStatus('The connection to the classroom server was lost; connecting again\u2026');
      return;
    }
    source.close();
    source = null;
    connect();
  };
}

connect();
render();
// The times since the last answers go on.
setInterval(render, 1000);
