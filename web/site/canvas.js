// The board: cells on a canvas with crisp lines at any pixel ratio.

const canvas = $("board");
const paint = canvas.getContext("2d", { alpha: false });
let shown = new Uint8Array(kBoardCells + kPreviewCells).fill(255);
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

// What the driver last drew: the cells' colours, the captions of the score,
// the best score and its holder, and the Speed menu's level.
let picture = null;

function drawn(colours, captions, level) {
  picture = { colours: colours.slice(), captions, level };
  draw();
}

function draw() {
  if (!picture || ended) return;
  const { colours, captions } = picture;
  for (let i = 0; i < kBoardCells + kPreviewCells; ++i) {
    if (shown[i] === colours[i]) continue;
    shown[i] = colours[i];
    if (i < kBoardCells) {
      paintCell(kPitch * (i % kBoardColumns), kPitch * Math.floor(i / kBoardColumns), colours[i]);
    } else {
      const p = i - kBoardCells;
      paintCell(kPreviewLeft + kPitch * (p % kPreviewColumns), kPitch * Math.floor(p / kPreviewColumns), colours[i]);
    }
  }
  setCaption(Labels.score, captions[0]);
  setCaption(Labels.best, captions[1]);
  setCaption(Labels.holder, captions[2]);
  showLevel(picture.level);
}
