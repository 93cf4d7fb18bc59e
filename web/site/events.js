// The driver (page.cpp) runs the engine, its drop clock and the rules of its
// questions; the page hands it the player's events and the wake-ups of its
// one system timer, and does what the driver asks back through `page`
// (start.js): draw, show a box, arm the timer, read or write game.dat.

let wakeUp = 0;
// The driver's timer is set: a game runs.
let armed = false;

// Browsers wake a page no more often than every few milliseconds; the driver
// then takes every tick that has come due since.
function arm(milliseconds) {
  clearTimeout(wakeUp);
  wakeUp = 0;
  armed = milliseconds >= 0 && !ended;
  if (armed) wakeUp = setTimeout(wake, Math.ceil(milliseconds));
}

function wake() {
  wakeUp = 0;
  if (engine && !ended) engine._quellon_wake();
}

// The driver's trace, for ?trace: each tick, what its step did and when it
// was due.
const outcomes = { idle: 0, moved: 1, locked: 2 };
function traced(line, due) {
  const [what, timer, outcome] = line.split(" ");
  if (what === "tick") note("tick", Number(timer), outcomes[outcome], due);
}

// ---- Events reach the driver as they come.

function event(name, arg) {
  if (!engine || ended) return;
  engine[name](arg);
}

const command = (c) => event("_quellon_command", c);
const typed = (codePoint) => {
  note("key", codePoint);
  return event("_quellon_key", codePoint);
};

// ---- Questions: each box comes once, with the id its answer goes back with.

const encoder = new TextEncoder();

// Bytes into the engine's buffer; null (no bytes at all) is -1, a storage
// that could not be read -2.
function give(bytes, to = engine) {
  if (bytes === null) return -1;
  if (bytes === unreadable) return -2;
  // The room first: making it may grow the memory, which replaces HEAPU8.
  const at = to._quellon_buffer(bytes.length);
  to.HEAPU8.set(bytes, at);
  return bytes.length;
}

// The box on the screen, { id, kind }, until it is answered.
let box = null;

function showBox(id, kind, title, text, yesNo, info, prompt) {
  box = { id, kind };
  if (kind === Asked.MessageBox) {
    messageBox(title, text, yesNo, info).then((a) => answered(id, () => engine._quellon_answer(id, a)));
  } else {
    inputBox(prompt).then((name) =>
      answered(id, () => engine._quellon_answer_text(id, name === null ? -1 : give(encoder.encode(name)))));
  }
}

function answered(id, answer) {
  if (ended || box?.id !== id) return;
  box = null;
  answer();
}

// A tab closed (or left) with the name box open keeps the record with what
// was typed so far: its save begins at once, and the browser lets it finish
// as far as it lets a page's last work run.
addEventListener("pagehide", () => {
  if (!engine || ended || box?.kind !== Asked.InputBox) return;
  const field = modal.querySelector("input[type=text]");
  const name = field ? fitName(field.value) : "";
  closeDialog();
  box = null;
  engine._quellon_session_ends(give(encoder.encode(name)));
});

// game.dat's read or save under way, until its answer is handed back.
let storing = false;
// For the tests: the window shows what the last event and answer made of game.dat.
if (trace) window.quellonSettled = () => !storing;
// The first read has been answered: the window may show.
let firstRead = null;
// Those waiting for the window to show what game.dat's reads and saves made of it.
let waitingForStore = [];
const storeSettled = () => (storing ? new Promise((resolve) => waitingForStore.push(resolve)) : Promise.resolve());
// An answer may begin the next read or save at once (a refused record's
// retry is followed by the read).
function answeredStore() {
  if (storing) return;
  for (const resolve of waitingForStore.splice(0)) resolve();
}

function load() {
  storing = true;
  storage.load().then((bytes) => {
    storing = false;
    if (ended) return;
    engine._quellon_loaded(give(bytes));
    firstRead?.();
    firstRead = null;
    answeredStore();
  });
}

// Reads under the lock, which no box ever waits inside; the driver compares
// and hands back the line to write (page.line) or the record that stays
// (page.kept). A save's answer goes back after the end too: the engine's
// side tries a refused record once more then.
let toWrite = null;
async function save() {
  storing = true;
  const onFile = await storage.lockAndRead();
  toWrite = null;
  engine._quellon_save(give(onFile));
  const ok = await storage.writeAndUnlock(toWrite);
  storing = false;
  engine._quellon_saved(ok ? 1 : 0);
  answeredStore();
}

// Another tab saved a record at least as high since this one read it.
function kept(score, name, tie) {
  const there = { score, name };
  status(tie ? `Another tab saved ${describe(there)} meanwhile, and a tie does not take a record: it stays with the ` +
               "one who reached it first."
             : `Another tab saved a higher record meanwhile, ${describe(there)}: it stays.`);
}

// The record the storage refused, as the engine's side keeps it until it is
// written; last: the program has ended with it unwritten or not, and an
// unwritten one goes with the page unless it is downloaded.
function unwritten(line, score, name, last) {
  storage.unwritten = line;
  if (!last) return;
  if (!line) {
    $("file").hidden = true;
    return;
  }
  status(`The record of this visit, ${describe({ score, name })}, is not in the browser's storage: ` +
         "\"Download game.dat\" keeps it in a file before the page is closed or started again.");
  $("download").focus();
}

// The most bytes a game.dat and a name take, as the engine's side says.
const limits = { file: 0, name: 0 };

// A name as the page keeps it: without NUL, which no name holds, and cut
// at a character to the most that game.dat takes, which the status line says.
function fitName(name) {
  name = name.replaceAll("\0", "");
  const most = limits.name;
  if (name.length * 3 <= most) return name;
  const { read } = encoder.encodeInto(name, new Uint8Array(most));
  if (read === name.length) return name;
  const kept = name.slice(0, read);
  status(`The name was cut to its first ${[...kept].length} characters: a name holds at most 1 MiB.`);
  return kept;
}
