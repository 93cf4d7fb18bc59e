// On a touch screen: the game's keys as buttons beside or below the window,
// and the window scaled to the screen by a whole number of device pixels per
// window pixel, so that every grid line stays sharp and as wide as its
// neighbours, with its controls a finger's size.
// Without a touch screen this file changes nothing.
const touch = matchMedia("(any-pointer: coarse)");
const kMargin = 8;  // touch.css: the body's margin and the grid's gap
const kRepeatDelay = 500;  // a held key's repeat, as a desktop's default keyboard
const kRepeatEvery = 33;

// What each button types, as the key of the same character does.
const keys = [
  { key: "+", name: "pause", label: "Pause (+)", face: "❚❚" },
  { key: "-", name: "again", label: "Start again (-)", face: "↺" },
  { key: "4", name: "left", label: "Move left (4)", face: "◀" },
  { key: "5", name: "right", label: "Move right (5)", face: "▶" },
  { key: "6", name: "turn", label: "Turn (6)", face: "↻" },
  { key: "1", name: "drop", label: "Drop (1)", face: "▼" },
];

const code = (key) => ({ "+": "NumpadAdd", "-": "NumpadSubtract" })[key] ?? `Numpad${key}`;

// Through the page's own keyboard path, as a key of the keypad with Num Lock on.
function send(key, type, repeat = false) {
  document.body.dispatchEvent(new KeyboardEvent(type, {
    key, code: code(key), location: KeyboardEvent.DOM_KEY_LOCATION_NUMPAD, repeat, bubbles: true, cancelable: true,
  }));
}

const pad = document.createElement("div");
pad.className = "touchpad";
pad.setAttribute("role", "group");
pad.setAttribute("aria-label", "The game's keys");
pad.lang = "en";
pad.hidden = true;

// Each finger holds its own button: a move held while another turns.
const held = new Map();

function release(pointer) {
  const hold = held.get(pointer);
  if (!hold) return;
  clearTimeout(hold.timer);
  held.delete(pointer);
  hold.button.classList.remove("down");
  send(hold.key, "keyup");
}

for (const { key, name, label, face } of keys) {
  const button = document.createElement("button");
  button.type = "button";
  button.className = `key ${name}`;
  button.dataset.key = key;
  button.setAttribute("aria-label", label);
  button.textContent = face;
  button.addEventListener("pointerdown", (e) => {
    // No focus (a later Enter would press it again), no selection, no
    // emulated mouse; the key goes at once.
    e.preventDefault();
    if (e.button !== 0 || held.has(e.pointerId)) return;
    const hold = { key, button, timer: 0 };
    const again = () => {
      send(key, "keydown", true);
      hold.timer = setTimeout(again, kRepeatEvery);
    };
    hold.timer = setTimeout(again, kRepeatDelay);
    held.set(e.pointerId, hold);
    button.classList.add("down");
    send(key, "keydown");
  });
  // A click without a pointer press: a screen reader's or the keyboard's.
  button.addEventListener("click", (e) => {
    if (e.detail === 0) send(key, "keydown");
  });
  pad.append(button);
}
for (const type of ["pointerup", "pointercancel"]) window.addEventListener(type, (e) => release(e.pointerId));
pad.addEventListener("contextmenu", (e) => e.preventDefault());  // a long press is a held key

const win = document.getElementById("window");
win.after(pad);

// The window's scale: a whole number of device pixels per window pixel, the
// largest at which the window, the keys and the file buttons fit the screen;
// a fraction of a device pixel would blur the board and make its lines 2 and
// 3 pixels wide by turns. The window is laid out at one CSS pixel per window
// pixel and scaled by a transform, which maps it exactly; a zoom would lay it
// out on fractions of a layout unit. The title and menu bars grow where a
// finger would not find 44 CSS px in them.
const kFinger = 44;  // CSS px: the least a finger hits surely
const kBars = 45;    // page.css: the title bar and the menu bar, in window pixels
let scale = 1, finger = 0;

const root = document.documentElement.style;

// Window pixels that are at least 44 CSS px at k device pixels a window pixel.
const fingerAt = (k, ratio) => Math.ceil((kFinger * ratio) / k - 1e-6);

function fit(refit = false) {
  const on = touch.matches;
  pad.hidden = !on;
  document.documentElement.classList.toggle("touch", on);
  let next = 1, tall = 0, inset = 0, pull = [0, 0];
  if (on) {
    const ratio = window.devicePixelRatio || 1;
    // The window's own size, without the bars' growth: layout ignores the transform.
    const grown = Math.max(0, finger - kBars);
    const [width, height] = win.offsetWidth ? [win.offsetWidth, win.offsetHeight - grown] : [270, 368];
    const keysBox = pad.getBoundingClientRect();
    const file = document.getElementById("file").getBoundingClientRect();
    const landscape = innerWidth > innerHeight;
    let w = innerWidth - 2 * kMargin, h = innerHeight - 2 * kMargin;
    if (landscape) w -= keysBox.width + kMargin;
    else h -= keysBox.height + file.height + 2 * kMargin;
    const fits = (k) => (width * k) / ratio <= w + 1e-6 &&
                        ((height + Math.max(0, fingerAt(k, ratio) - kBars)) * k) / ratio <= h + 1e-6;
    // One device pixel a window pixel at least: a screen too small even for
    // that scrolls.
    let k = Math.max(1, Math.floor(Math.min(w / width, h / height) * ratio + 1e-6));
    while (k > 1 && !fits(k)) --k;
    next = k / ratio;
    tall = fingerAt(k, ratio);
    // The room the transform takes or gives back, which layout would not see.
    const bars = Math.max(0, tall - kBars);
    pull = [(next - 1) * width, (next - 1) * (height + bars)];
    // Centred, on a whole CSS pixel that is a whole device pixel too where
    // the ratio is a fraction (2.75: every fourth), as the transform starts
    // there.
    inset = Math.max(0, Math.floor((w - width * next) / 2));
    for (let i = inset; i >= Math.max(0, inset - 64); --i) {
      const at = (kMargin + i) * ratio;
      if (Math.abs(at - Math.round(at)) < 1e-6) {
        inset = i;
        break;
      }
    }
  }
  root.setProperty("--quellon-inset", `${inset}px`);
  root.setProperty("--quellon-pull-x", `${pull[0]}px`);
  root.setProperty("--quellon-pull-y", `${pull[1]}px`);
  if (next === scale && tall === finger && !refit) return;
  scale = next;
  finger = tall;
  window.quellonScale = scale;
  root.setProperty("--quellon-scale", String(scale));
  root.setProperty("--quellon-finger", `${finger}px`);
  root.setProperty("--quellon-grown", `${Math.max(0, finger - kBars)}px`);
  // The page fits the board's canvas to its new device pixels.
  window.dispatchEvent(new Event("quellon-scale"));
}

// A zoom or a move to another screen changes the ratio, not always the size:
// the page fits the board's canvas afresh in any case.
function watchRatio() {
  matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`).addEventListener("change", () => {
    watchRatio();
    fit(true);
  }, { once: true });
}
watchRatio();
touch.addEventListener("change", () => fit());
window.addEventListener("resize", () => fit());
// The window and the file buttons appear once the game has loaded.
new ResizeObserver(() => fit()).observe(document.getElementById("file"));
fit();
