// The drop timers: the engine's clock keeps their due times; the page
// keeps one system timer, set to the earliest.
//
// Browsers wake a page no more often than every few milliseconds, so each
// wake-up runs every tick that has come due since, in the order of their due
// times: a 1 ms fast drop keeps its pace. No tick ever runs before its time.

const micros = (ms) => Math.floor(ms * 1000);
let wakeUp = 0;

function schedule() {
  clearTimeout(wakeUp);
  wakeUp = 0;
  if (ended) return;
  const next = engine._quellon_clock_next();
  if (next >= 0) wakeUp = setTimeout(wake, Math.max(0, next / 1000 - performance.now()));
}

function wake() {
  wakeUp = 0;
  if (ended) return;
  const now = micros(performance.now());
  // A bound keeps the keys and clicks flowing whatever the timers do.
  for (let i = 0; i < 64; ++i) {
    const at = engine._quellon_clock_next();
    const n = engine._quellon_clock_take(now);
    if (!n) break;
    const outcome = engine._quellon_tick(n);
    note("tick", n, outcome, at / 1000);
    if (ended) return;
    // A timer the tick started again counts from the tick's own due time.
    look(at);
  }
  schedule();
}

// ---- Events reach the engine as they come.

function event(name, arg) {
  if (!engine || ended) return;
  engine[name](arg);
  look(micros(performance.now()));
  schedule();
}

const command = (c) => event("_quellon_menu", c);
const typed = (codePoint) => {
  note("key", codePoint);
  return event("_quellon_typed", codePoint);
};

// ---- Questions: after every event and answer, what the engine waits for.

const text = (at) => engine.UTF8ToString(at);
const encoder = new TextEncoder();

// Bytes into the engine's buffer; null (no bytes at all) is -1.
function give(bytes, to = engine) {
  if (bytes === null) return -1;
  // The room first: making it may grow the memory, which replaces HEAPU8.
  const at = to._quellon_buffer(bytes.length);
  to.HEAPU8.set(bytes, at);
  return bytes.length;
}

// The clock follows the engine, the window is drawn, and a new question is
// shown or sent to the storage.
function look(now) {
  if (ended) return;
  engine._quellon_clock_follow(now);
  draw();
  const asked = engine._quellon_asked();
  if (answering !== Asked.Nothing || asked === Asked.Nothing) return;
  answering = asked;
  if (asked === Asked.MessageBox) {
    messageBox(text(engine._quellon_asked_text(0)), text(engine._quellon_asked_text(1)),
               engine._quellon_asked_yes_no() !== 0, engine._quellon_asked_info() !== 0)
        .then((a) => answered(() => engine._quellon_answer(a)));
  } else if (asked === Asked.InputBox) {
    inputBox(text(engine._quellon_asked_text(2)))
        .then((typed) => answered(() => engine._quellon_answer_text(typed === null ? -1 : give(encoder.encode(typed)))));
  } else if (asked === Asked.Load) {
    storage.load().then((bytes) => answered(() => engine._quellon_loaded(give(bytes))));
  } else {
    save().then((ok) => answered(() => engine._quellon_saved(ok ? 1 : 0)));
  }
}

// A tab closed (or left) with the name box open keeps the record with what
// was typed so far: its save begins at once, and the browser lets it finish
// as far as it lets a page's last work run.
addEventListener("pagehide", () => {
  if (!engine || ended || answering !== Asked.InputBox) return;
  const field = modal.querySelector("input[type=text]");
  const typed = field ? fitName(field.value) : "";
  closeDialog();
  answering = Asked.Nothing;
  engine._quellon_session_ends(give(encoder.encode(typed)));
  look(micros(performance.now()));
});

function answered(answer) {
  if (ended) return;
  answering = Asked.Nothing;
  answer();
  look(micros(performance.now()));
  schedule();
}

// Reads, compares and writes under the lock, which no box ever waits inside.
async function save() {
  const onFile = await storage.lockAndRead();
  const size = engine._quellon_save_compare(give(onFile));
  const line = size < 0 ? null : engine.HEAPU8.slice(engine._quellon_save_line(), engine._quellon_save_line() + size);
  if (size < 0) {
    // Another tab saved a record at least as high since this one read it.
    const there = inspect(onFile);
    const ours = engine._quellon_saving_score();
    status(there.score === ours
      ? `Another tab saved ${describe(there)} meanwhile, and a tie does not take a record: it stays with the one who ` +
        "reached it first."
      : `Another tab saved a higher record meanwhile, ${describe(there)}: it stays.`);
  }
  return storage.writeAndUnlock(line);
}

// A name as the page keeps it: without NUL, which no name holds, and cut
// at a character to the most that game.dat takes, which the status line says.
function fitName(name) {
  name = name.replaceAll("\0", "");
  const most = engine._quellon_largest_name();
  if (name.length * 3 <= most) return name;
  const { read } = encoder.encodeInto(name, new Uint8Array(most));
  if (read === name.length) return name;
  const kept = name.slice(0, read);
  status(`The name was cut to its first ${[...kept].length} characters: a name holds at most 1 MiB.`);
  return kept;
}
