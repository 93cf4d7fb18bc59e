// Quellon in a web page. The engine is the desktop's, compiled to WebAssembly
// (createQuellon, its loader); the page's script is its side of the seam: the
// window and its menus, the boxes, the system timer, the sounds and
// game.dat's storage. Every event goes straight to the engine, which keeps or
// drops what it cannot take now; the driver, beside it, asks the page back. This file holds what its other files
// share; the build joins them in the order of page_scripts.cmake into one
// scope, after early.js, the loader and touch.js, into quellon.js
// (site_script.cmake), run once the document is parsed.

const kBoardCells = 220;
const kPreviewCells = 12;
const Menu = { New: 0, Quit: 5, Close: 8 };
const Answer = { Ok: 1, Yes: 6, No: 7 };
const Asked = { MessageBox: 1, InputBox: 2 };
const kPitch = 16;  // cells are 17 px wide at a 16 px pitch: neighbours share a border line
const kCell = 17;
const kPreviewLeft = 192;
const kClientWidth = 268;
const kClientHeight = 320;
const kFileKey = "game.dat";          // in the object store "files" of the database "quellon"
const kLockName = "quellon/game.dat";

const $ = (id) => document.getElementById(id);
const params = new URLSearchParams(location.search);

// ?trace: a list of what happened and when, for the tests and the benchmark.
const trace = params.has("trace") ? (window.quellonTrace = []) : null;
const note = (...what) => trace?.push([performance.now(), ...what]);

let engine = null;
// The driver has ended the program: nothing reaches it any more.
let ended = false;
