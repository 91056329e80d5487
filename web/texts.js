// What the page says about the storage's state (storage.js names its fields).

const STATUS = {
  'waiting-for-file': (s) => 'Waiting for the classroom server to send ' + s.name + '...',
  'server-silent-retrying': () => 'The classroom server does not answer; trying again...',
  'server-silent-changes-kept': () => 'The classroom server does not answer. Your changes stay here until it is back.',
  'list-open-elsewhere': () => 'Another editor has the student list open: this page cannot save until it is closed.',
  'progress-not-stored': (s) => (s.full ? 'The browser\'s storage is full: the drill\'s lines cannot be kept in Progress.'
    : 'The browser did not store the drill\'s lines in Progress (' + s.detail + ').') +
    ' The drill goes on; the lines are stored once there is room again, while this page stays open.',
  'answers-not-stored': (s) => (s.full ? 'The browser\'s storage is full: the drill\'s answers cannot be kept in Answers.'
    : 'The browser did not store the drill\'s answers in Answers (' + s.detail + ').') +
    ' The drill goes on; the latest answers (up to 1 MB) are stored once there is room again, while this page stays open.',
};

// The status line's text for `status` ('' for null).
export function statusText(status) {
  return status ? STATUS[status.key](status) : '';
}

const LOGIN = {
  'teacher-only': 'The student list is for the teacher: enter the teacher\'s password.',
  needed: 'Enter the teacher\'s password.',
  again: 'Enter the teacher\'s password again.',
  'session-ended-editing': 'Your teacher session has ended. The list on show is kept. To go on editing, enter the ' +
    'password again.',
  'session-ended-saving': 'Your teacher session has ended. The list on show is kept: enter the password again; the ' +
    'list is saved once you are logged in.',
};

const LOGIN_PROBLEM = {
  'wrong-password': () => 'Wrong password. Try again.',
  'too-many-tries': () => 'Too many wrong passwords: wait a minute, then try again.',
  'no-password-set': () => 'No teacher password is set on the server yet. Set one on the server ' +
    '(numbo-server --dir FOLDER --set-password), then log in here.',
  'server-silent': () => 'The classroom server does not answer. Try again in a moment.',
  'server-answered': (p) => 'The server answered ' + p.code + '. Try again.',
};

// The password form's text and problem line for `login`.
export function loginTexts(login) {
  return { text: LOGIN[login.reason], problem: login.problem ? LOGIN_PROBLEM[login.problem.key](login.problem) : '' };
}

const NOT_SAVED_YET = 'The list is not saved yet';
const triesAgain = (w) => ' Your list is kept here; the page tries again by itself in ' +
  Math.round(w.retryInMs / 1000) + ' s.';

const SAVE_WAITING = {
  'server-silent': (w) => [NOT_SAVED_YET, 'The classroom server does not answer.' + triesAgain(w)],
  failed: (w) => [NOT_SAVED_YET, 'The list could not be saved: ' + w.detail + '.' + triesAgain(w)],
  'changed-elsewhere': () => ['The list on the server was changed elsewhere', 'Another editor saved a different list ' +
    'on the server while this page did not hold the student list. "Try again" replaces it with the list on show ' +
    'here; "Download the list" keeps yours in a file first.'],
  'list-open-elsewhere': () => [NOT_SAVED_YET, 'Another editor has the student list open (this page\'s hold on it ' +
    'lapsed). Close the other editor, then choose "Try again"; or keep your list with "Download the list".'],
  refused: (w) => ['The list is not saved', 'The server refused the list (' + w.detail + '). Keep it with ' +
    '"Download the list".'],
  'storage-full': () => [NOT_SAVED_YET, 'The browser\'s storage is full, so the list cannot be stored. Your list is ' +
    'kept here: "Download the list" keeps it in a file. Make room (remove other sites\' data in the browser\'s ' +
    'settings), then choose "Try again".'],
  'storage-failed': (w) => [NOT_SAVED_YET, 'The browser\'s storage refused the list (' + w.detail + '). Your list is ' +
    'kept here: "Download the list" keeps it in a file; "Try again" stores it once the browser lets it.'],
};

// The title and text of the panel of a save that waits.
export function saveWaitingTexts(waiting) {
  const [title, text] = SAVE_WAITING[waiting.reason](waiting);
  return { title, text };
}
