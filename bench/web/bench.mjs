// node bench.mjs: the page's figures in headless chromium (QUELLON_SITE names
// the site, QUELLON_BASELINE the folder of baseline.html). Prints them; no
// figure here passes or fails anything.
import { copyFileSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { extname, join } from "node:path";
import {
  caption, cells, grid, locks, openGame, phones, ratios, scratch, sleep, touchScreen, trace, waitFor, withBrowser,
} from "./harness.mjs";
import { serve } from "./serve.mjs";

const runs = Number(process.env.QUELLON_BENCH_RUNS || 15);
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const kb = (bytes) => (bytes / 1024).toFixed(1);

// The site's size.
const files = readdirSync(process.env.QUELLON_SITE).map((f) => [f, statSync(join(process.env.QUELLON_SITE, f)).size]);
const total = files.reduce((s, [, n]) => s + n, 0);
const code = files.filter(([f]) => [".js", ".wasm"].includes(extname(f))).reduce((s, [, n]) => s + n, 0);
console.log(`site: ${kb(total)} KB in ${files.length} files, of which JavaScript and WebAssembly ${kb(code)} KB`);
for (const [f, n] of files) console.log(`  ${f.padEnd(22)} ${kb(n).padStart(7)} KB`);

// Counts, in window.counts, the timer callbacks and animation frames that
// the page's own code asks for from now on.
function countCallbacks(page) {
  return page.evaluate(() => {
    window.counts = { timers: 0, frames: 0 };
    const wrap = (name, key) => {
      const original = window[name];
      window[name] = (f, ...rest) => original((...a) => (++window.counts[key], f(...a)), ...rest);
    };
    wrap("setTimeout", "timers");
    wrap("setInterval", "timers");
    wrap("requestAnimationFrame", "frames");
  });
}

// The ?read baseline as the page's policy allows it, in a folder of its own:
// policy.html, its two scripts as files; files.html, the same with the three
// files the first window needs in its head as the page has them (the engine
// preloaded, the style, the face). No page that shows the record under the
// policy loads faster than these.
function policyBaselines() {
  const folder = scratch();
  const html = readFileSync(join(process.env.QUELLON_BASELINE, "baseline.html"), "utf8");
  const [, read] = html.match(/<script>\n([^]*?)<\/script>/);
  const [, draw] = html.match(/<script type="module">\n([^]*?)<\/script>/);
  writeFileSync(join(folder, "read.js"), read);
  writeFileSync(join(folder, "draw.mjs"), draw);
  const policy = html.replace(/<script>[^]*?<\/script>/, '<script src="read.js"></script>')
    .replace(/<script type="module">[^]*?<\/script>/, '<script type="module" src="draw.mjs"></script>')
    .replace(/ style="[^"]*"/g, "");  // an inline style, which the policy blocks
  writeFileSync(join(folder, "policy.html"), policy);
  const head = ['<link rel="preload" href="quellon.wasm" as="fetch" crossorigin>',
                '<link rel="stylesheet" href="page.css">',
                '<link rel="preload" href="quellon-song.woff2" as="font" type="font/woff2" crossorigin>'];
  writeFileSync(join(folder, "files.html"), policy.replace("</head>", `${head.join("\n")}\n</head>`));
  for (const file of ["quellon.wasm", "page.css", "quellon-song.woff2"]) {
    copyFileSync(join(process.env.QUELLON_SITE, file), join(folder, file));
  }
  return folder;
}

await withBrowser(async ({ browser, url }) => {
  // Load to the first drawn window, the page and the baseline in turn.
  // The baseline's one file holds its scripts, which the page's policy
  // would block.
  const baseline = await serve(process.env.QUELLON_BASELINE, 0, { headers: { "Content-Security-Policy": null } });
  const policyFolder = policyBaselines();
  const policy = await serve(policyFolder);
  // keep: the page stays open (and its service worker with it) for the next.
  // steps: where the time went, from the page's Performance API.
  const drawnAt = async (address, context = browser, keep = false, steps = null) => {
    const page = await context.newPage();
    if (steps) {
      await page.evaluateOnNewDocument(() => {
        const at = (window.benchSteps = {});
        const wrap = (owner, name, begin, end) => {
          const original = owner[name];
          owner[name] = function (...a) {
            at[begin] ??= performance.now();
            const r = original.apply(this, a);
            if (r instanceof Promise) r.then(() => (at[end] ??= performance.now()), () => {});
            else r.addEventListener("success", () => (at[end] ??= performance.now()));
            return r;
          };
        };
        wrap(IDBFactory.prototype, "open", "database open begun", "database open");
        wrap(IDBObjectStore.prototype, "get", "game.dat read begun", "game.dat read");
        wrap(WebAssembly, "compileStreaming", "engine compile begun", "engine compiled");
        wrap(WebAssembly, "instantiate", "engine start begun", "engine started");
        document.addEventListener("DOMContentLoaded", () => (at["document parsed"] = performance.now()));
      });
    }
    await page.goto(address);
    await page.waitForSelector("html[data-state=ready]");
    const t = await page.evaluate(() => performance.getEntriesByName("quellon-drawn")[0].startTime);
    if (steps) {
      const seen = await page.evaluate(() => {
        const out = { ...window.benchSteps, "index.html arrived": performance.getEntriesByType("navigation")[0].responseEnd };
        for (const e of performance.getEntriesByType("resource")) {
          const name = e.name.split("/").pop().split("?")[0];
          out[`${name} requested`] = e.startTime;
          out[`${name} arrived`] = e.responseEnd;
        }
        return out;
      });
      for (const [k, v] of Object.entries(seen)) (steps[k] ??= []).push(v);
    }
    if (keep) return [t, page];
    await page.close();
    return t;
  };
  const printSteps = (what, steps, drawn) => {
    const rows = Object.entries(steps).map(([k, v]) => [k, median(v)]).filter(([, v]) => v <= drawn);
    rows.push(["first window drawn", drawn]);
    console.log(`  ${what}, medians (ms from the navigation's start):`);
    for (const [k, v] of rows.sort((a, b) => a[1] - b[1])) console.log(`    ${v.toFixed(1).padStart(6)}  ${k}`);
  };
  // After the first run the page comes from its service worker's cache.
  const game = [], floor = [], stored = [], asFiles = [], withFiles = [], gameSteps = {}, storedSteps = {};
  for (let i = 0; i < runs; ++i) {
    game.push(await drawnAt(url, browser, false, gameSteps));
    floor.push(await drawnAt(baseline.url + "baseline.html"));
    stored.push(await drawnAt(baseline.url + "baseline.html?read", browser, false, storedSteps));
    asFiles.push(await drawnAt(policy.url + "policy.html?read"));
    withFiles.push(await drawnAt(policy.url + "files.html?read"));
  }
  await baseline.close();
  await policy.close();
  rmSync(policyFolder, { recursive: true, force: true });
  const g = median(game), f = median(floor), s = median(stored);
  console.log(`load to the first drawn window, median of ${runs}: page ${g.toFixed(1)} ms, baseline ${f.toFixed(1)} ms, ` +
              `ratio ${(g / f).toFixed(2)}; the baseline reading one IndexedDB key before it draws ${s.toFixed(1)} ms, ` +
              `ratio ${(s / f).toFixed(2)}; the page against it ${(g / s).toFixed(2)}`);
  const p = median(asFiles), w = median(withFiles);
  console.log(`  under the page's policy, against ?read: its scripts as files ${p.toFixed(1)} ms, ratio ${(p / s).toFixed(2)}; ` +
              `with the engine, the style and the face in its head ${w.toFixed(1)} ms, ratio ${(w / s).toFixed(2)}; ` +
              `the page against that ${(g / w).toFixed(2)}`);
  printSteps("the page", gameSteps, g);
  printSteps("the baseline with ?read", storedSteps, s);

  // A first visit in a fresh profile, from the server, against the repeat
  // visit in the same profile, from the service worker's cache.
  const first = [], repeat = [];
  for (let i = 0; i < runs; ++i) {
    const context = await browser.createBrowserContext();
    const [t, page] = await drawnAt(url, context, true);
    first.push(t);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    await page.close();
    repeat.push(await drawnAt(url, context));
    await context.close();
  }
  const a = median(first), r = median(repeat);
  console.log(`fresh profile, median of ${runs}: first visit ${a.toFixed(1)} ms, repeat visit from the service ` +
              `worker's cache ${r.toFixed(1)} ms, ratio ${(r / a).toFixed(2)}`);

  // Idle on a phone: the same counts with the on-screen keys shown.
  {
    const phone = await openGame(browser, url, "seed=5", 1, 0,
                                 { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
    await countCallbacks(phone);
    await sleep(2000);
    const idle = await phone.evaluate(() => ({ ...window.counts, keys: document.querySelectorAll(".touchpad button").length }));
    // A tap to the board repainted, as the turn below with a key.
    await phone.evaluate(() => {
      window.repaints = [];
      const board = document.getElementById("board");
      const g = board.getContext("2d");
      const snap = () => g.getImageData(0, 0, board.width, board.height).data.join();
      document.querySelector('.touchpad [data-key="6"]').addEventListener("pointerdown", () => {
        const before = snap(), t0 = performance.now();
        requestAnimationFrame(() => window.repaints.push({ ms: performance.now() - t0, changed: snap() !== before }));
      }, { capture: true });
    });
    await phone.keyboard.press("F2");
    const turn = await phone.$('.touchpad [data-key="6"]');
    for (let i = 0; i < 8; ++i) {
      await turn.tap();
      await sleep(30);
    }
    const taps = await phone.evaluate(() => window.repaints);
    console.log(`phone (390 x 844, touch, ${idle.keys} on-screen keys) idle for 2 s before New: ${idle.timers} timer ` +
                `callbacks, ${idle.frames} animation frames; tap to the board repainted: ${taps.filter((t) => t.changed).length} ` +
                `of ${taps.length} turns shown in the first frame after the tap`);
    await phone.close();
  }

  // Idle: timer callbacks and animation frames while no piece falls.
  const page = await openGame(browser, url, "seed=5");
  await countCallbacks(page);
  await sleep(2000);
  const idle = await page.evaluate(() => ({ ...window.counts }));
  await page.keyboard.press("F2");
  await page.keyboard.type("+");
  await page.waitForSelector("#modal:not([hidden])");
  await page.evaluate(() => (window.counts = { timers: 0, frames: 0 }));
  await sleep(2000);
  const paused = await page.evaluate(() => ({ ...window.counts }));
  await page.keyboard.press("n");
  console.log(`idle for 2 s before New: ${idle.timers} timer callbacks, ${idle.frames} animation frames; ` +
              `2 s under the pause box: ${paused.timers} timer callbacks, ${paused.frames} animation frames`);

  // Key to the board repainted: the frame after a turn shows it. (A sideways
  // move only changes where the next drop step paints.)
  await page.evaluate(() => {
    window.repaints = [];
    const board = document.getElementById("board").getContext("2d");
    const snap = () => board.getImageData(0, 0, 268 * devicePixelRatio, 320 * devicePixelRatio).data.join();
    window.addEventListener("keydown", (e) => {
      if (e.key !== "6") return;
      const before = snap(), t0 = performance.now();
      requestAnimationFrame(() => window.repaints.push({ ms: performance.now() - t0, changed: snap() !== before }));
    }, { capture: true });
  });
  await page.keyboard.press("F2");  // a new game: the piece starts at the top
  for (let i = 0; i < 8; ++i) {
    await page.keyboard.type("6");
    await sleep(30);
  }
  const repaints = await page.evaluate(() => window.repaints);
  console.log(`key to the board repainted: ${repaints.filter((r) => r.changed).length} of ${repaints.length} turns ` +
              `shown in the first frame after the key, median ${median(repaints.map((r) => r.ms)).toFixed(1)} ms to that frame`);

  // Fast drop: 18 rows from the key to the lock, each on an empty board.
  const drops = [];
  for (let i = 0; i < runs; ++i) {
    await page.keyboard.type("-");
    await page.keyboard.press("F2");
    const before = await locks(page);
    await page.keyboard.type("1");
    await waitFor("the lock", async () => (await locks(page)) > before || (await page.$("#modal:not([hidden])")));
    if (await page.$("#modal:not([hidden])")) break;
    const events = await trace(page);
    const key = events.filter((e) => e[1] === "key" && e[2] === 49).at(-1)[0];
    const lock = events.filter((e) => e[1] === "tick" && e[3] === 2).at(-1)[0];
    const rows = events.filter((e) => e[1] === "tick" && e[0] >= key).length;
    drops.push({ ms: lock - key, rows });
    await sleep(50);
  }
  console.log(`fast drop: ${drops.length} drops of ${drops.map((d) => d.rows).join("/")} ticks; key to lock median ` +
              `${median(drops.map((d) => d.ms)).toFixed(1)} ms, slowest ${Math.max(...drops.map((d) => d.ms)).toFixed(1)} ms`);
  await page.close();
});

// Sharpness and size: on each screen, the share of the board's and the
// preview's device pixels that are none of the palette's colours (on a capture
// cut on whole device pixels), and the window's share of the screen's width.
await withBrowser(async ({ browser, url }) => {
  const screens = [
    ...ratios.map((ratio) => ({ name: "desktop 640 x 560", width: 640, height: 560, deviceScaleFactor: ratio })),
    ...ratios.map((ratio) => touchScreen({ ...phones[1], name: "phone 390 x 844", deviceScaleFactor: ratio })),
    ...phones.map((p) => touchScreen(p)),
  ];
  console.log("off-palette pixels of the board and preview, and the window's share of the width:");
  for (const screen of screens) {
    const page = await openGame(browser, url, "", 1, 0, screen);
    const g = await grid(page);
    const width = await page.$eval("#window", (e) => e.getBoundingClientRect().width);
    console.log(`  ${`${screen.name} at ${screen.deviceScaleFactor}`.padEnd(58)} ` +
                `${(100 * g.blurred / g.pixels).toFixed(1).padStart(5)} % off-palette (${g.blurred} of ${g.pixels}), ` +
                `window ${width.toFixed(1)} CSS px, ${(100 * width / screen.width).toFixed(1)} % of the width`);
    await page.close();
  }
});
