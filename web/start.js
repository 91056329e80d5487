'use strict';
// The start page: served by numbo-server (GET api/hello answers 200 and
// names it), it shows the teacher's report of the class's drills in place
// of what a browser keeps on its own.
fetch('api/hello', { cache: 'no-store', credentials: 'same-origin' })
  .then((answer) => (answer.status === 200 ? answer.json() : null))
  .then((about) => {
    if (!about || about.server !== 'numbo-server') return;
    for (const part of document.querySelectorAll('.browser-only')) part.hidden = true;
    for (const part of document.querySelectorAll('.server-only')) part.hidden = false;
  })
  .catch(() => {});
