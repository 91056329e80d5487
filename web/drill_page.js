// drill.html's script: the page around numbo-drill.
import { startPage } from './page.js';
import { loadProgram } from './program_loader.js';

startPage(loadProgram(window, 'numbo-drill.wasm', () => import('./numbo-drill.js')));
