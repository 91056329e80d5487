// setup.html's script: the page around numbo-setup.
import { startPage } from './page.js';
import { loadProgram } from './program_loader.js';

startPage(loadProgram(window, 'numbo-setup.wasm', () => import('./numbo-setup.js')));
