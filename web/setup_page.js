// setup.html's script: the page around numbo-setup.
import createProgram from './numbo-setup.js';
import { startPage } from './page.js';

startPage(createProgram);
