// The start of the page's one script, quellon.js, a classic one: it runs from
// a file:// folder too, where browsers refuse module scripts, and so can say
// why the game cannot start there. It runs as soon as the script arrives, so
// the engine compiles and game.dat's database opens while the document is
// parsed: the first window waits for both, and opening the database is the
// longer round trip.
"use strict";

// A paragraph in place of the window, for what keeps the game from starting.
window.quellonProblem = (text) => {
  const put = () => {
    const p = document.getElementById("problem");
    p.textContent = text;
    p.hidden = false;
  };
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", put);
  else put();
};

if (location.protocol === "file:") {
  window.quellonProblem(
      "Quellon cannot start from a folder on the disk: browsers load its WebAssembly only from a web server. " +
      "Serve this folder with any static web server that sends .wasm files as application/wasm " +
      "(scripts/web.sh in Quellon's source does), then open the address the server gives.");
  window.quellonWasm = new Promise(() => {});
} else {
  // A server that sends the engine under another type is told apart from a
  // browser without WebAssembly: the fix is the server's.
  window.quellonWasm = fetch("quellon.wasm").then((response) => {
    const where = `the server at ${location.host}${response.headers.get("Server") ? ` (${response.headers.get("Server")})` : ""}`;
    const fault = (text) => Object.assign(new Error(text), { quellonProblem: text });
    if (!response.ok) throw fault(`Quellon cannot start: ${where} answered ${response.status} for quellon.wasm, which must lie beside index.html.`);
    const type = (response.headers.get("Content-Type") ?? "").split(";")[0].trim().toLowerCase();
    if (type !== "application/wasm") {
      throw fault(`Quellon cannot start: ${where} sent quellon.wasm as "${type || "no type"}", and browsers run ` +
                  "WebAssembly only when it comes as application/wasm. The browser is not at fault: have the server " +
                  "send .wasm files as application/wasm (scripts/web.sh and most static servers do).");
    }
    return WebAssembly.compileStreaming(response);
  });
  window.quellonWasm.catch(() => {});  // page.js shows it
}

window.quellonDb = new Promise((resolve, reject) => {
  const request = indexedDB.open("quellon", 1);
  request.onupgradeneeded = () => request.result.createObjectStore("files");
  request.onsuccess = () => resolve(request.result);
  request.onerror = () => reject(request.error);
  request.onblocked = () => reject(new Error("another tab holds an older database"));
});
// The first read too, as soon as the database is open: the first window
// waits for it, and the engine is not ready before it.
window.quellonRead = window.quellonDb.then((db) => new Promise((resolve, reject) => {
  const request = db.transaction("files").objectStore("files").get("game.dat");
  request.onsuccess = () => resolve(request.result);
  request.onerror = () => reject(request.error);
}));
window.quellonRead.catch(() => {});  // page.js reports it
