// Quellon in a web page. The engine is the desktop's, compiled to WebAssembly
// (createQuellon, its loader); this is the page's side of the seam: the
// window and its menus, the boxes, the system timer, the sounds and
// game.dat's storage. Every event goes straight to the engine, which keeps or
// drops what it cannot take now; after each event and each answer the page
// looks at what the engine waits for. The build joins it after early.js, the
// loader and touch.js into quellon.js (site_script.cmake), run once the
// document is parsed.

const kBoardCells = 220;
const kPreviewCells = 12;
const Menu = { New: 0, Quit: 5, Close: 8 };
const Answer = { Ok: 1, Yes: 6, No: 7 };
const Asked = { Nothing: 0, MessageBox: 1, InputBox: 2, Load: 3, Save: 4 };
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
let ended = false;
// The question the page is answering: the box on the screen or the storage
// work under way, until its answer is handed back.
let answering = Asked.Nothing;
// For the tests: game.dat is neither being read nor written, so the window
// shows what the last event and answer made of it.
if (trace) window.quellonSettled = () => answering !== Asked.Load && answering !== Asked.Save;

// ---- game.dat: its exact bytes in the browser's IndexedDB, which, unlike
// localStorage, shows every tab what another committed before.

const storage = {
  db: null,
  first: null,
  release: () => {},
  // The line of a save the storage refused: this visit's record, which the
  // window and the download go on showing in place of the stored one.
  unsaved: null,
  // What went wrong with the storage, for the download's answer.
  fault: null,
  // The bytes this visit last read or wrote: what a read that fails gives,
  // so that a storage that writes but cannot read back keeps the visit's record.
  known: null,

  open() {
    // early.js began opening it, the page's first script.
    this.db ??= window.quellonDb ?? new Promise((resolve, reject) => {
      const request = indexedDB.open("quellon", 1);
      request.onupgradeneeded = () => request.result.createObjectStore("files");
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    return this.db;
  },

  // The load step's read. The first one, at the program's start, was begun
  // while the engine loaded.
  load() {
    const first = this.first;
    this.first = null;
    return first ?? this.read();
  },

  // What the window and the download show: this visit's record that the
  // storage refused, if there is one, or what the storage holds.
  async read(begun = null) {
    return this.unsaved ?? (await this.stored(begun));
  },

  // What the storage holds, which a save compares with; where it cannot be
  // read, the visit's record. begun: a read under way (early.js begins the
  // first one).
  async stored(begun = null) {
    try {
      const value = await (begun ?? this.open().then((db) => new Promise((resolve, reject) => {
        const request = db.transaction("files").objectStore("files").get(kFileKey);
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      })));
      this.known = value === undefined ? null : new Uint8Array(value);
      return this.known;
    } catch (e) {
      this.failed(`cannot read game.dat: ${reason(e)}`);
      return this.unsaved ?? this.known;
    }
  },

  failed(what) {
    this.fault = what;
    console.warn(`Quellon: the browser's storage ${what}`);
    $("warning").textContent = `The browser's storage ${what}. The record of this visit stays in the page until ` +
                               "it is closed; \"Download game.dat\" keeps it in a file.";
    $("warning").hidden = false;
  },

  async write(bytes) {
    try {
      const db = await this.open();
      await new Promise((resolve, reject) => {
        const t = db.transaction("files", "readwrite");
        t.objectStore("files").put(bytes, kFileKey);
        t.oncomplete = resolve;
        t.onerror = t.onabort = () => reject(t.error);
      });
      this.known = bytes;
      return true;
    } catch (e) {
      this.failed(`did not save game.dat: ${reason(e)}`);
      return false;
    }
  },

  // Two tabs of the game save one at a time: each reads, compares and writes
  // under the same lock, and lets it go only once its write is committed.
  lockAndRead() {
    if (!navigator.locks) {
      console.warn("Quellon: this browser cannot lock game.dat; two tabs saving at once may lose a record");
      this.release = () => {};
      return this.stored();
    }
    return new Promise((resolve) => {
      let granted = false;
      navigator.locks.request(kLockName, () => new Promise((unlock) => {
        granted = true;
        this.release = unlock;
        resolve(this.stored());
      })).catch((e) => {
        if (granted) return;
        // A page that may not take locks (an opaque origin) saves unlocked
        // rather than never.
        console.warn(`Quellon: saving game.dat without a lock: ${e.message}`);
        this.release = () => {};
        resolve(this.stored());
      });
    });
  },

  async writeAndUnlock(bytes) {
    const ok = bytes === null || (await this.write(bytes));
    // Written, or left for a record at least as high: the storage has it.
    this.unsaved = ok ? null : bytes;
    const release = this.release;
    this.release = () => {};
    release();
    return ok;
  },

  async replace(bytes) {
    await this.lockAndRead();
    return this.writeAndUnlock(bytes);
  },
};

const reason = (e) => e?.message || e?.name || String(e);

// ---- Sounds: one voice; a new sound cuts off the one playing.

const sound = {
  context: null,
  buffers: new Map(),
  voice: null,
  warned: false,

  // Browsers start audio only after a gesture: the first key or click.
  start() {
    if (this.context) {
      if (this.context.state !== "running") this.context.resume().catch(() => {});
      return;
    }
    try {
      this.context = new AudioContext();
    } catch {
      return;
    }
    for (const name of ["fire.wav", "applause.wav"]) {
      fetch(name)
        .then((response) => (response.ok ? response.arrayBuffer() : Promise.reject(new Error(response.status))))
        .then((data) => this.context.decodeAudioData(data))
        .then((buffer) => this.buffers.set(name, buffer))
        .catch(() => {});  // a missing or unplayable file stays silent
    }
  },

  play(name) {
    note("sound", name);
    if (!this.context || this.context.state !== "running") {
      if (!this.warned) console.info("Quellon: the browser lets the page play sound only after a key; silent until then.");
      this.warned = true;
      return;
    }
    const buffer = this.buffers.get(name);
    if (!buffer) return;
    try {
      this.voice?.stop();
    } catch {}
    this.voice = this.context.createBufferSource();
    this.voice.buffer = buffer;
    this.voice.connect(this.context.destination);
    this.voice.start();
  },
};

// ---- The board: cells on a canvas with crisp lines at any pixel ratio.

const canvas = $("board");
const paint = canvas.getContext("2d", { alpha: false });
let shown = new Uint8Array(kBoardCells + kPreviewCells).fill(255);
const faceColour = "#efefef";  // the style's --face; reading it back would cost a style pass at start
const cellColours = [faceColour, "#ff0000", "#c0c0c0"];
// Device pixels per window pixel across and down, and a grid line's width.
let across = 1, down = 1, line = 1;

// The canvas covers whole device pixels from a whole device pixel, with a
// backing store of exactly those pixels: where the ratio is a fraction (2.625,
// a desktop at 125 %) its box would start and end inside a device pixel and
// the browser would resample it. A transform of its own moves and stretches
// it by less than a device pixel; touch.js scales the window by whole device
// pixels, where nothing is left to move.
function fitCanvas() {
  const ratio = window.devicePixelRatio || 1;
  canvas.style.transform = "";
  // Hidden until the window shows: as it will be laid out, without a layout
  // on the way to the first window.
  const box = $("window").hidden ? { width: 0 } : canvas.getBoundingClientRect();
  const [left, top, width, height] = box.width
    ? [box.left * ratio, box.top * ratio, box.width * ratio, box.height * ratio]
    : [0, 0, kClientWidth * ratio * (window.quellonScale ?? 1), kClientHeight * ratio * (window.quellonScale ?? 1)];
  const x = Math.round(left), y = Math.round(top);
  const w = Math.max(1, Math.round(left + width) - x), h = Math.max(1, Math.round(top + height) - y);
  const off = (a, b) => Math.abs(a - b) > 1e-3;
  if (box.width && (off(x, left) || off(y, top) || off(w, width) || off(h, height))) {
    // In the canvas's own CSS pixels, which the window's scale may enlarge.
    const unit = (ratio * box.width) / canvas.offsetWidth;
    canvas.style.transform = `translate(${(x - left) / unit}px, ${(y - top) / unit}px) scale(${w / width}, ${h / height})`;
  }
  if (canvas.width === w && canvas.height === h) return;
  canvas.width = w;
  canvas.height = h;
  across = w / kClientWidth;
  down = h / kClientHeight;
  line = Math.max(1, Math.round(Math.min(across, down)));
  paint.fillStyle = faceColour;
  paint.fillRect(0, 0, w, h);
  shown.fill(255);
}

function refit() {
  fitCanvas();
  draw();
}
// touch.js tells of a new ratio (a zoom, a move to another screen) and of a
// new scale on a touch screen; where the browser tells the canvas's device
// pixels, of any change of them.
window.addEventListener("quellon-scale", refit);
window.addEventListener("resize", refit);
try {
  new ResizeObserver(refit).observe(canvas, { box: "device-pixel-content-box" });
} catch {
  new ResizeObserver(refit).observe(canvas);
}

// A cell's far lines, its last window pixel, are its neighbours' near ones:
// each line starts on the device pixel of its window pixel and is as wide as
// every other.
function paintCell(x, y, colour) {
  const x0 = Math.round(x * across), y0 = Math.round(y * down);
  const x1 = Math.round((x + kCell - 1) * across) + line, y1 = Math.round((y + kCell - 1) * down) + line;
  paint.fillStyle = "#000";
  paint.fillRect(x0, y0, x1 - x0, y1 - y0);
  paint.fillStyle = cellColours[colour];
  paint.fillRect(x0 + line, y0 + line, x1 - x0 - 2 * line, y1 - y0 - 2 * line);
}

function setCaption(id, text) {
  const label = $(id);
  if (label.textContent !== text) label.textContent = text;  // plain text, never markup
}

function draw() {
  if (!engine || ended) return;
  const at = engine._quellon_colours();
  const colours = engine.HEAPU8.subarray(at, at + kBoardCells + kPreviewCells);
  for (let i = 0; i < kBoardCells + kPreviewCells; ++i) {
    if (shown[i] === colours[i]) continue;
    shown[i] = colours[i];
    if (i < kBoardCells) {
      paintCell(kPitch * (i % 11), kPitch * Math.floor(i / 11), colours[i]);
    } else {
      const p = i - kBoardCells;
      paintCell(kPreviewLeft + kPitch * (p % 4), kPitch * Math.floor(p / 4), colours[i]);
    }
  }
  setCaption("Label2", engine.UTF8ToString(engine._quellon_caption(0)));
  setCaption("Label4", engine.UTF8ToString(engine._quellon_caption(1)));
  setCaption("Label5", engine.UTF8ToString(engine._quellon_caption(2)));
  showLevel();
}

// ---- The drop timers: the engine's clock keeps their due times; the page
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

// ---- Boxes: modal, drawn like the desktop's.

const modal = $("modal");
let modalKeys = null;  // the open box's keyboard, if any

const infoIcon = `<svg class="info-icon" viewBox="0 0 32 32" aria-hidden="true">
<circle cx="16" cy="16" r="15" fill="#2a6cc9" stroke="#1b4f99"/>
<circle cx="16" cy="9" r="2.4" fill="#fff"/><rect x="13.6" y="13" width="4.8" height="12" rx="1" fill="#fff"/></svg>`;

// The game's own texts are Chinese or English; the page is Chinese.
const markLanguage = (element, text) => {
  if (!/[\u2e80-\u9fff\uff00-\uffef]/.test(text)) element.lang = "en";
};
// Where the focus was before the box, for when it closes.
let focusBeforeBox = null;

// A box is a dialog named by its caption; describedBy: the element of its text.
function openDialog(title, build) {
  leaveMenus();
  focusBeforeBox = document.activeElement;
  const dialog = document.createElement("div");
  dialog.className = "dialog";
  dialog.setAttribute("role", "dialog");
  dialog.setAttribute("aria-modal", "true");
  dialog.setAttribute("aria-labelledby", "box-caption");
  const bar = document.createElement("div");
  bar.className = "titlebar";
  const caption = document.createElement("span");
  caption.className = "caption";
  caption.id = "box-caption";
  caption.textContent = title;
  markLanguage(caption, title);
  bar.append(caption);
  dialog.append(bar);
  const parts = build(dialog);
  dialog.setAttribute("aria-describedby", parts.describedBy.id = "box-text");
  modal.replaceChildren(dialog);
  modal.hidden = false;
  const frame = $("window").getBoundingClientRect();
  const box = dialog.getBoundingClientRect();
  dialog.style.left = `${Math.max(0, Math.round(frame.left + (frame.width - box.width) / 2))}px`;
  dialog.style.top = `${Math.max(0, Math.round(frame.top + (frame.height - box.height) / 2))}px`;
  parts.focus.focus();
  return parts;
}

function closeDialog() {
  modal.hidden = true;
  modal.replaceChildren();
  modalKeys = null;
  if (focusBeforeBox?.isConnected && focusBeforeBox !== document.body) focusBeforeBox.focus();
  else document.activeElement?.blur();
  focusBeforeBox = null;
}

function buttonRow(dialog, captions) {
  const row = document.createElement("div");
  row.className = "buttons";
  row.lang = "en";
  const buttons = captions.map((caption) => {
    const b = document.createElement("button");
    b.type = "button";
    b.textContent = caption;
    row.append(b);
    return b;
  });
  dialog.append(row);
  return buttons;
}

// A Yes/No box answers Yes or No only: the buttons, their letters and Enter
// on the focused one; Escape, which would end the game at the lose question,
// does nothing there, as on the desktop. An OK box takes Escape as OK.
function messageBox(title, text, yesNo, info) {
  return new Promise((resolve) => {
    let buttons;
    const answer = (a) => {
      closeDialog();
      resolve(a);
    };
    openDialog(title, (dialog) => {
      const body = document.createElement("div");
      body.className = "body";
      if (info) body.insertAdjacentHTML("beforeend", infoIcon);
      const p = document.createElement("div");
      p.className = "text";
      p.textContent = text.replaceAll("\r\n", "\n");
      markLanguage(p, text);
      body.append(p);
      dialog.append(body);
      buttons = buttonRow(dialog, yesNo ? ["Yes", "No"] : ["OK"]);
      if (yesNo) {
        buttons[0].onclick = () => answer(Answer.Yes);
        buttons[1].onclick = () => answer(Answer.No);
      } else {
        buttons[0].onclick = () => answer(Answer.Ok);
      }
      return { focus: buttons[0], describedBy: p };
    });
    modalKeys = (e) => {
      const key = e.key.toLowerCase();
      const focused = buttons.indexOf(document.activeElement);
      if (key === "enter" || key === " ") {
        (buttons[focused] ?? buttons[0]).click();
      } else if (yesNo && key === "y") {
        answer(Answer.Yes);
      } else if (yesNo && key === "n") {
        answer(Answer.No);
      } else if (key === "escape") {
        if (!yesNo) answer(Answer.Ok);
      } else if (key === "tab" || key.startsWith("arrow")) {
        buttons[(Math.max(focused, 0) + 1) % buttons.length].focus();
      } else {
        return;
      }
      e.preventDefault();
    };
  });
}

function inputBox(prompt) {
  return new Promise((resolve) => {
    let field;
    const answer = (text) => {
      closeDialog();
      resolve(text);
    };
    const parts = openDialog("Quellon", (dialog) => {
      const body = document.createElement("div");
      body.className = "body";
      const label = document.createElement("label");
      const caption = document.createElement("span");
      caption.className = "prompt";
      caption.textContent = prompt;
      markLanguage(caption, prompt);
      field = document.createElement("input");
      field.type = "text";
      field.autocomplete = "off";
      // A paste too long, or a NUL, is mended at once, where the player sees it.
      field.addEventListener("input", () => {
        const fitted = fitName(field.value);
        if (fitted !== field.value) field.value = fitted;
      });
      label.append(caption, field);
      body.append(label);
      dialog.append(body);
      const [ok, cancel] = buttonRow(dialog, ["OK", "Cancel"]);
      ok.onclick = () => answer(fitName(field.value));
      cancel.onclick = () => answer(null);
      return { focus: field, ok, cancel, describedBy: caption };
    });
    modalKeys = (e) => {
      if (e.key === "Enter" && document.activeElement !== parts.cancel) {
        answer(fitName(field.value));
      } else if (e.key === "Enter") {
        answer(null);
      } else if (e.key === "Escape") {
        answer(null);
      } else if (e.key === "Tab") {
        // The focus stays in the box: the field, OK, Cancel.
        const order = [field, parts.ok, parts.cancel];
        const at = order.indexOf(document.activeElement);
        order[(Math.max(at, 0) + (e.shiftKey ? order.length - 1 : 1)) % order.length].focus();
      } else {
        return;  // typing goes to the field
      }
      e.preventDefault();
    };
  });
}

// Clicks beside the box's buttons and field do nothing, not even take the
// focus from them.
for (const type of ["pointerdown", "mousedown"]) {
  modal.addEventListener(type, (e) => {
    if (!e.target.closest("button, input")) e.preventDefault();
  });
}

// ---- The menus, by pointer and by keyboard as a desktop's menus: F10 or
// Alt alone takes the menu bar, the arrows move, Enter or Space chooses,
// Escape goes back one level and from the bar to where the focus was.

const menuBar = $("menubar");
const titles = [...menuBar.querySelectorAll(".menu > .title")];
// Where the focus was before the menu bar took it.
let focusBefore = null;

const menuOf = (title) => title.parentElement;
const entries = (list) => [...list.children].filter((e) => e.matches(".item"));
const listOf = (item) => item.parentElement;
const openSubmenus = () => document.querySelectorAll(".item.submenu.open");

function setOpen(element, open) {
  element.classList.toggle("open", open);
  (element.matches(".menu") ? element.querySelector(".title") : element).setAttribute("aria-expanded", String(open));
}

function closeMenus() {
  for (const e of [...document.querySelectorAll(".menu.open")]) setOpen(e, false);
  for (const e of [...openSubmenus()]) setOpen(e, false);
}

// Leaves the menus; the focus goes back to the game, where it was.
function leaveMenus() {
  const inBar = menuBar.contains(document.activeElement);
  closeMenus();
  if (!inBar) return;
  if (focusBefore?.isConnected && focusBefore !== document.body) focusBefore.focus();
  else document.activeElement.blur();
  focusBefore = null;
}

function enterMenuBar() {
  if (!menuBar.contains(document.activeElement)) focusBefore = document.activeElement;
  closeMenus();
  titles[0].focus();
}

// Opens a title's menu; `at` 0 focuses its first entry, -1 its last, null none.
function openMenu(title, at = null) {
  closeMenus();
  setOpen(menuOf(title), true);
  if (at === null) {
    title.focus();
    return;
  }
  const list = entries(menuOf(title).querySelector(".items"));
  list.at(at).focus();
}

function openSubmenu(item) {
  setOpen(item, true);
  entries(item.querySelector(".items"))[0].focus();
}

function choose(item) {
  if (item.matches(".submenu")) {
    openSubmenu(item);
    return;
  }
  leaveMenus();
  command(Number(item.dataset.command));
}

// A key while the focus is in the menu bar; the menus take every key.
function menuKey(e) {
  const focused = document.activeElement;
  const title = titles.includes(focused) ? focused : null;
  const item = !title && focused.closest?.(".item");
  const top = title ? menuOf(title) : focused.closest(".menu");
  // The submenu item whose list holds the focused item, if any.
  const parent = item && listOf(item).closest(".item.submenu");
  const next = (step) => titles[(titles.indexOf(top.querySelector(".title")) + step + titles.length) % titles.length];
  const opened = top.classList.contains("open");
  switch (e.key) {
    case "Escape":
      if (parent) {
        setOpen(parent, false);
        parent.focus();
      } else if (item || opened) {
        closeMenus();
        top.querySelector(".title").focus();
      } else {
        leaveMenus();
      }
      break;
    case "ArrowLeft":
    case "ArrowRight": {
      const right = e.key === "ArrowRight";
      if (item && right && item.matches(".submenu")) {
        openSubmenu(item);
      } else if (!right && parent) {
        setOpen(parent, false);
        parent.focus();
      } else if (item || opened) {
        openMenu(next(right ? 1 : -1), 0);
      } else {
        next(right ? 1 : -1).focus();
      }
      break;
    }
    case "ArrowDown":
    case "ArrowUp":
    case "Home":
    case "End": {
      const down = e.key === "ArrowDown" || e.key === "Home";
      if (title) {
        openMenu(title, down ? 0 : -1);
      } else if (item) {
        const list = entries(listOf(item));
        const i = list.indexOf(item);
        const to = e.key === "Home" ? 0 : e.key === "End" ? list.length - 1
                 : (i + (down ? 1 : -1) + list.length) % list.length;
        list[to].focus();
      }
      break;
    }
    case "Enter":
    case " ":
      if (title) openMenu(title, 0);
      else if (item) choose(item);
      break;
    case "Tab":
      leaveMenus();
      break;
  }
}

for (const title of titles) {
  const menu = menuOf(title);
  title.addEventListener("pointerdown", (e) => {
    e.preventDefault();
    const open = menu.classList.contains("open");
    if (!menuBar.contains(document.activeElement)) focusBefore = document.activeElement;
    closeMenus();
    if (!open) setOpen(menu, true);
  });
  // Only a mouse slides from one open menu to the next: a finger's tap on
  // another title enters it too, just before the tap, which would open it
  // only for the tap to close it again.
  menu.addEventListener("pointerenter", (e) => {
    if (e.pointerType !== "mouse") return;
    if (document.querySelector(".menu.open") && !menu.classList.contains("open")) {
      const keyboard = menuBar.contains(document.activeElement);
      closeMenus();
      setOpen(menu, true);
      if (keyboard) title.focus();
    }
  });
}
for (const item of document.querySelectorAll(".item[data-command]")) {
  item.addEventListener("click", (e) => {
    e.stopPropagation();
    choose(item);
  });
}
// The pointer moves the keyboard's place too, as in a desktop's menu, but
// never takes the focus into the menus itself.
for (const item of document.querySelectorAll(".item")) {
  item.addEventListener("pointerdown", (e) => e.preventDefault());
  item.addEventListener("pointerenter", () => {
    if (!menuBar.contains(document.activeElement)) return;
    for (const sibling of entries(listOf(item))) {
      if (sibling !== item && sibling.matches(".submenu.open")) setOpen(sibling, false);
    }
    item.focus();
  });
}
document.addEventListener("pointerdown", (e) => {
  if (!e.target.closest(".menu")) leaveMenus();
});
menuBar.addEventListener("focusout", (e) => {
  if (!menuBar.contains(e.relatedTarget)) closeMenus();
});
$("close").addEventListener("click", () => command(Menu.Close));

// The level the engine runs at, for the Speed menu's radio items.
const speedItems = [1, 2, 3, 4].map((level) => $(`mnule${level}`));
function showLevel() {
  const level = engine._quellon_level();
  speedItems.forEach((item, i) => {
    const checked = String(i + 1 === level);
    if (item.getAttribute("aria-checked") !== checked) item.setAttribute("aria-checked", checked);
  });
}

// ---- The keyboard: F2 and F3 belong to the game's menu, and every typed
// character, from the keypad or the main keys, repeats included, is the game's.

// Keys that scroll the page or press a focused button; the keypad's keys
// with NumLock off are among them.
const scrollKeys = new Set(["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "PageUp", "PageDown", "Home", "End", " "]);
// A game under way: its drop timer runs. Otherwise Tab, Enter and Space are
// the page's, for its buttons.
const playing = () => engine && !ended && engine._quellon_clock_next() >= 0;

// Alt pressed and let go with no other key between: the menu bar, as on a desktop.
let altAlone = false;

window.addEventListener("keydown", (e) => {
  sound.start();
  // The keys of an input method's composition are its own, not a box's.
  if (e.isComposing || e.keyCode === 229) return;
  altAlone = e.key === "Alt" && !e.repeat && !e.ctrlKey && !e.metaKey && !e.shiftKey;
  if (!modal.hidden) {
    modalKeys?.(e);
    return;
  }
  if (e.key === "F2" || e.key === "F3") {
    e.preventDefault();
    leaveMenus();
    command(e.key === "F2" ? Menu.New : Menu.Quit);
    return;
  }
  const inMenus = menuBar.contains(document.activeElement);
  if (e.key === "F10" && !e.altKey && !e.ctrlKey && !e.metaKey) {
    e.preventDefault();
    if (inMenus) leaveMenus();
    else if (!ended && engine) enterMenuBar();
    return;
  }
  if (e.key === "Alt") {
    e.preventDefault();  // Firefox would show its own menu bar
    return;
  }
  // An open menu takes every key, as a desktop menu does. One opened by the
  // pointer closes at once on Escape, and the arrows take it on from there.
  const pointed = !inMenus && document.querySelector(".menu.open > .title");
  if (inMenus || pointed) {
    e.preventDefault();
    if (pointed && e.key === "Escape") {
      closeMenus();
    } else if (pointed && e.key.startsWith("Arrow")) {
      focusBefore = document.activeElement;
      pointed.focus();
      menuKey(e);
    } else if (inMenus) {
      menuKey(e);
    }
    return;
  }
  const onButton = e.target instanceof HTMLButtonElement;
  if (scrollKeys.has(e.key) && !(onButton && e.key === " " && !playing())) e.preventDefault();
  if (e.key === "Enter" && playing()) e.preventDefault();
  if ((e.ctrlKey || e.metaKey || e.altKey) && !e.getModifierState("AltGraph")) return;
  const characters = [...e.key];
  if (characters.length !== 1) return;  // a named key (Shift, ArrowLeft, ...) types nothing
  e.preventDefault();
  typed(characters[0].codePointAt(0));
});
window.addEventListener("keyup", (e) => {
  if (e.key === "Alt" && altAlone && modal.hidden && engine && !ended) {
    e.preventDefault();
    if (menuBar.contains(document.activeElement)) leaveMenus();
    else enterMenuBar();
  }
  altAlone = false;
});
// A focused button takes Space on its release.
window.addEventListener("keyup", (e) => {
  if (e.key === " " && modal.hidden && playing()) e.preventDefault();
});
window.addEventListener("pointerdown", () => {
  sound.start();
  altAlone = false;
});
// Alt+Tab to another window is not Alt alone.
window.addEventListener("blur", () => (altAlone = false));

// ---- game.dat to and from a file, outside the window.

// action: what a click on the line does, if anything.
function status(text, action = null) {
  if (!action) {
    $("status").textContent = text;
    return;
  }
  const line = document.createElement("button");
  line.type = "button";
  line.textContent = text;
  line.addEventListener("click", action);
  $("status").replaceChildren(line);
}

$("download").addEventListener("click", async () => {
  confirmation.close();
  const bytes = await storage.read();
  if (bytes === null) {
    status(storage.fault ? `There is no record to download: the browser's storage ${storage.fault}, and no game ` +
                           "of this visit has set one."
                         : "There is no game.dat yet: the first game over writes it.");
    return;
  }
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  link.download = "game.dat";
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 0);
  status(storage.unsaved ? "This is the record of this visit, which the browser's storage did not keep." : "");
});

$("choose").addEventListener("click", () => $("load").click());

// A file's record as the game reads it, and whether its bytes are the very
// line the game writes for it.
function inspect(bytes) {
  const exact = engine._quellon_inspect(give(bytes)) === 1;
  return { exact, score: engine._quellon_inspected_score(), name: text(engine._quellon_inspected_name()) };
}

// The first bytes of a file as text, what is not printable as \xNN.
function preview(bytes) {
  const shown = [...bytes.subarray(0, 48)].map((b) => (b >= 0x20 && b < 0x7f ? String.fromCharCode(b) :
                                                      `\\x${b.toString(16).padStart(2, "0")}`)).join("");
  return bytes.length > 48 ? `${shown}…` : shown;
}

const describe = (r) => `a best score of ${r.score} held by ${r.name ? `"${r.name}"` : "nobody"}`;

// The question of a doubtful file: replace the stored record or keep it.
const confirmation = {
  resolve: null,
  ask(text) {
    this.close();
    status(text);
    $("confirm").hidden = false;
    $("replace").focus();
    return new Promise((resolve) => (this.resolve = resolve));
  },
  close(answer = false) {
    $("confirm").hidden = true;
    this.resolve?.(answer);
    this.resolve = null;
  },
};
$("replace").addEventListener("click", () => confirmation.close(true));
$("keep").addEventListener("click", () => confirmation.close(false));

$("load").addEventListener("change", async (e) => {
  const file = e.target.files[0];
  e.target.value = "";
  if (!file || !engine || ended) return;
  confirmation.close();
  const largest = engine._quellon_largest_file();
  if (file.size > largest) {
    status(`${file.name} is too big for a game.dat (${file.size} bytes, at most ${largest}); the stored record is unchanged.`);
    return;
  }
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (err) {
    status(`Cannot read ${file.name}: ${reason(err)}; the stored record is unchanged.`);
    return;
  }
  const now = inspect(await storage.read());
  const loaded = inspect(bytes);
  const doubts = [];
  if (!loaded.exact) {
    doubts.push(bytes.length === 0 ? "It is empty, not a record as Quellon writes it."
                                   : `It is not a record as Quellon writes it: ${bytes.length} bytes, "${preview(bytes)}".`);
  }
  if (loaded.score < now.score) doubts.push(`It would lower the stored record, ${describe(now)}.`);
  if (doubts.length) {
    const sure = await confirmation.ask(`${file.name}: ${doubts.join(" ")} The game reads it as ${describe(loaded)}. ` +
                                        "Replace the stored record with it?");
    if (!sure) {
      status(`The stored record is unchanged, ${describe(now)}.`);
      return;
    }
  }
  const ok = await storage.replace(bytes);
  if (ended) return;
  // The window shows it at once when no game is under way.
  inspect(bytes);
  const shown = engine._quellon_show_inspected() === 1;
  draw();
  status(!ok ? `The browser's storage refused ${file.name}: the page holds its record until it is closed.`
             : `${file.name} is now the game's game.dat, ${describe(loaded)}` +
               (shown ? "." : "; the window shows it from the next game on."));
});

// ---- The window's icon, drawn from the desktop's XPM.

async function drawIcon() {
  try {
    const text = await (await fetch("quellon.xpm")).text();
    const rows = [...text.matchAll(/"([^"]*)"/g)].map((m) => m[1]);
    const [width, height, count] = rows[0].split(/\s+/).map(Number);
    const palette = new Map(rows.slice(1, 1 + count).map((r) => [r[0], r.split(/\s+/).pop()]));
    const icon = $("icon").getContext("2d");
    rows.slice(1 + count, 1 + count + height).forEach((row, y) => {
      for (let x = 0; x < width; ++x) {
        icon.fillStyle = palette.get(row[x]);
        icon.fillRect(x, y, 1, 1);
      }
    });
  } catch {}
}

// ---- Start.

const page = {
  pending: null,  // the bytes of a conversion, until the engine takes them
  sound: (name) => sound.play(name),
  rebuilt: () => note("restart"),
  ended() {
    ended = true;
    clearTimeout(wakeUp);
    leaveMenus();
    $("window").hidden = true;
    $("ended").hidden = false;
    // A record the storage refused goes with the page unless it is downloaded.
    if (storage.unsaved) {
      $("choose").hidden = true;
      status(`The record of this visit, ${describe(inspect(storage.unsaved))}, is not in the browser's storage: ` +
             "\"Download game.dat\" keeps it in a file before the page is closed or started again.");
      $("download").focus();
    } else {
      $("file").hidden = true;
    }
    note("end");
  },
};

$("again").addEventListener("click", () => location.reload());

async function start() {
  // The face, the engine and game.dat arrive side by side.
  storage.first = storage.read(window.quellonRead);
  const face = document.fonts.load("12px 'Quellon Song'").catch(() => {});
  const module = await createQuellon({
    page,
    // early.js has had the engine compiling since the page's first script.
    instantiateWasm(imports, receive) {
      window.quellonWasm.then((module) => WebAssembly.instantiate(module, imports))
        .then((instance) => receive(instance))
        .catch((e) => fail(e));
      return {};
    },
  });
  await face;
  const seed = params.get("seed") ?? "";
  const random = crypto.getRandomValues(new Uint32Array(2));
  give(encoder.encode(seed), module);
  if (!module._quellon_start(random[0], random[1])) {
    console.warn("Quellon: ?seed= is not a whole number; seeding at random");
  }
  engine = module;
  fitCanvas();
  // The board is painted while game.dat is read: the record changes only
  // the captions, so the window shows as soon as it is in.
  draw();
  // The window shows once its load step has read game.dat; what the player
  // does meanwhile waits in the engine.
  answering = Asked.Load;
  const first = await storage.load();
  answered(() => engine._quellon_loaded(give(first)));
  $("window").hidden = false;
  $("file").hidden = false;
  performance.mark("quellon-drawn");
  document.documentElement.dataset.state = "ready";
  drawIcon();
  keepForOffline();
}

// ---- Offline play and new builds (see sw.js). A new build is fetched in the
// background while this one plays; the player is told, and it starts with
// the next visit or a click on the status line, never in the middle of a game.

function keepForOffline() {
  const workers = navigator.serviceWorker;
  if (!workers) return;
  // The worker of the build this page came from, if it came from one.
  const cameFrom = workers.controller;
  workers.addEventListener("controllerchange", () => {
    if (cameFrom) newBuild();
  });
  workers.register("sw.js").then((registration) => {
    // An open tab looks for a new build when it is shown again and hourly.
    const look = () => registration.update().catch(() => {});
    document.addEventListener("visibilitychange", () => document.visibilityState === "visible" && look());
    setInterval(look, 3600 * 1000);
  }).catch((e) => console.warn(`Quellon: cannot keep the page for offline play: ${e.message}`));
}

function newBuild() {
  note("new build");
  // After the end, "Start Quellon again" starts the new build, and the
  // status line may hold the news of a record the storage did not keep.
  if (ended) return;
  const start = () => {
    if (ended || !engine || engine._quellon_idle()) {
      location.reload();
      return;
    }
    status("A new version of Quellon is ready: it starts after this game, with a click here then, or the next " +
           "time the page opens.", start);
  };
  status("A new version of Quellon is ready: it starts the next time the page opens, or now with a click here.", start);
}

function fail(e) {
  ended = true;
  $("window").hidden = true;
  $("file").hidden = true;
  window.quellonProblem(e?.quellonProblem ?? `Quellon cannot start in this browser: ${reason(e)}`);
  console.error(e);
}

start().catch(fail);
