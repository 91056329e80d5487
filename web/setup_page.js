// setup.html's script: the page around numbo-setup. The program's module is
// imported when the page starts (the page preloads it), so that a module
// that cannot be loaded is told on the page rather than leaving it blank.
import { startPage } from './page.js';

startPage('setup', () => import('./numbo-setup.js'));
