// The start page: served by numbo-server, it shows the teacher's report of
// the class's drills in place of what a browser keeps on its own.
import { askHello } from './net.js';
import { registerWorker } from './register_worker.js';

registerWorker(window);

askHello(window).then((server) => {
  if (!server) return;
  for (const part of document.querySelectorAll('.browser-only')) part.hidden = true;
  for (const part of document.querySelectorAll('.server-only')) part.hidden = false;
});
