// drill.html's script: the page around numbo-drill.
import createProgram from './numbo-drill.js';
import { startPage } from './page.js';

startPage(createProgram);
