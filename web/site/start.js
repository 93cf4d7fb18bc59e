// The window's icon, drawn from the desktop's XPM.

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

// What the driver asks of the page (page.cpp's page_* calls).
const page = {
  pending: null,  // the bytes of a conversion, until the engine takes them
  draw: drawn,
  box: showBox,
  arm,
  load,
  save: () => save(),
  line: (bytes) => (toWrite = bytes),
  kept,
  unwritten,
  record: (exact, score, name) => (inspected = { exact, score, name }),
  limits(file, name) {
    limits.file = file;
    limits.name = name;
  },
  trace: traced,
  sound: (name) => sound.play(name),
  rebuilt: () => note("restart"),
  ended() {
    ended = true;
    armed = false;
    clearTimeout(wakeUp);
    leaveMenus();
    $("window").hidden = true;
    $("ended").hidden = false;
    $("choose").hidden = true;
    note("end");
  },
};

$("again").addEventListener("click", reload);

async function start() {
  // The face, the engine and game.dat arrive side by side.
  storage.first = storage.stored(window.quellonRead);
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
  engine = module;
  fitCanvas();
  // The window shows once its load step has read game.dat; what the player
  // does meanwhile waits in the engine. The board is painted while game.dat
  // is read: the record changes only the captions.
  const read = new Promise((resolve) => (firstRead = resolve));
  give(encoder.encode(seed), module);
  if (!module._quellon_start(random[0], random[1], trace ? 1 : 0)) {
    console.warn("Quellon: ?seed= is not a whole number; seeding at random");
  }
  await read;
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
      reload();
      return;
    }
    status("A new version of Quellon is ready: it starts after this game, with a click here then, or the next " +
           "time the page opens.", start);
  };
  status("A new version of Quellon is ready: it starts the next time the page opens, or now with a click here.", start);
}

// The click that reloads may have begun the sounds' loads: they may end
// first, for a second at most, since a browser reports a load that a reload
// cuts off as an error of the page.
function reload() {
  Promise.race([sound.loads, new Promise((done) => setTimeout(done, 1000))]).then(() => location.reload());
}

function fail(e) {
  ended = true;
  $("window").hidden = true;
  $("file").hidden = true;
  window.quellonProblem(e?.quellonProblem ?? `Quellon cannot start in this browser: ${reason(e)}`);
  console.error(e);
}

start().catch(fail);
