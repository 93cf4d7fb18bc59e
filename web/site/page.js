// Quellon in a web page. The engine is the desktop's, compiled to WebAssembly
// (createQuellon, its loader); the page's script is its side of the seam: the
// window and its menus, the boxes, the system timer, the sounds and
// game.dat's storage. Every event goes straight to the engine, which keeps or
// drops what it cannot take now; the driver, beside it, asks the page back. This file holds what its other files
// share; the build joins them in the order of page_scripts.cmake into one
// scope, after early.js, the loader and touch.js, into quellon.js
// (site_script.cmake), run once the document is parsed. Before them all in
// that scope come the form's constants (kTitle, kPitch, Menu, Answer, Asked,
// Labels and the rest), which the build writes from game/form.h
// (web/page_form.cpp).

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
