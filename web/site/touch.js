// On a touch screen: the game's keys as buttons beside or below the window,
// and the window scaled to the screen by a whole number of CSS pixels per
// window pixel (of device pixels where the screen is too short for that), so
// that every grid line stays sharp and as wide as its neighbours.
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

// The largest scale at which the window, the keys and the file buttons fit
// the screen: zoom, whole CSS pixels, times shrink, whole device pixels.
let zoom = 1, shrink = 1;

const root = document.documentElement.style;

function fit() {
  const on = touch.matches;
  pad.hidden = !on;
  document.documentElement.classList.toggle("touch", on);
  let next = 1, smaller = 1, inset = 0, pull = [0, 0];
  if (on) {
    const ratio = window.devicePixelRatio || 1;
    const box = win.getBoundingClientRect();
    const [width, height] = box.width ? [box.width / (zoom * shrink), box.height / (zoom * shrink)] : [270, 368];
    const keysBox = pad.getBoundingClientRect();
    const file = document.getElementById("file").getBoundingClientRect();
    const landscape = innerWidth > innerHeight;
    let w = innerWidth - 2 * kMargin, h = innerHeight - 2 * kMargin;
    if (landscape) w -= keysBox.width + kMargin;
    else h -= keysBox.height + file.height + 2 * kMargin;
    // A whole number of CSS pixels: a fraction would leave the window's
    // borders and the board on fractions of a device pixel, blurred.
    const room = Math.min(w / width, h / height);
    next = Math.max(1, Math.floor(room + 1e-6));
    // Shorter than the window (a phone on its side): a whole number of
    // device pixels per window pixel. A zoom below 1 would put the board on
    // fractions of a layout unit, resampled; a transform maps it exactly.
    // Below one device pixel nothing is sharp: one CSS pixel, and the page
    // scrolls (under 200 CSS px tall at two device pixels per CSS pixel).
    const dots = Math.floor(room * ratio + 1e-6);
    if (room < 1 && dots >= 1) smaller = dots / ratio;
    // Centred, on a whole device pixel.
    const free = w - width * next * smaller;
    // The room the transform gives back, which layout would keep.
    pull = [(smaller - 1) * width, (smaller - 1) * height];
    inset = Math.max(0, Math.floor((free / 2) * ratio) / ratio);
    if (smaller < 1) {
      // A transformed window is placed on a whole CSS pixel, which must be a
      // whole device pixel too where the ratio is a fraction (2.75: every
      // fourth).
      inset = Math.floor(inset);
      for (let i = inset; i >= Math.max(0, inset - 64); --i) {
        const at = (kMargin + i) * ratio;
        if (Math.abs(at - Math.round(at)) < 1e-6) {
          inset = i;
          break;
        }
      }
    }
  }
  root.setProperty("--quellon-inset", `${inset}px`);
  root.setProperty("--quellon-pull-x", `${pull[0]}px`);
  root.setProperty("--quellon-pull-y", `${pull[1]}px`);
  if (next === zoom && smaller === shrink) return;
  zoom = next;
  shrink = smaller;
  window.quellonZoom = zoom * shrink;
  root.setProperty("--quellon-zoom", String(zoom));
  root.setProperty("--quellon-shrink", String(shrink));
  document.documentElement.classList.toggle("shrunk", shrink < 1);
  // The page draws the board afresh at the new number of device pixels.
  window.dispatchEvent(new Event("quellon-zoom"));
}

touch.addEventListener("change", fit);
window.addEventListener("resize", fit);
// The window and the file buttons appear once the game has loaded.
new ResizeObserver(fit).observe(document.getElementById("file"));
fit();
