// The page in the system's chromium (or in Firefox, where QUELLON_FIREFOX
// names it), headless: a browser of its own for each test, the site served on
// 127.0.0.1 for as long as the test runs, and the helpers that read the
// window from screenshots.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import puppeteer from "puppeteer-core";
import { serve } from "./serve.mjs";

export const site = process.env.QUELLON_SITE;
export const nativeSim = process.env.QUELLON_NATIVE_SIM;
const chromium = process.env.QUELLON_CHROMIUM || "/usr/bin/chromium";
// QUELLON_FIREFOX: the tests run in that Firefox (driven over WebDriver BiDi)
// in place of chromium.
const firefox = process.env.QUELLON_FIREFOX;
export const inFirefox = Boolean(firefox);

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export function scratch() {
  return mkdtempSync(join(tmpdir(), "quellon-web-"));
}

// The device table: screens of phones and tablets, emulated with touch.
// scale: the device pixels per window pixel that fit beside the keys, the most.
export const phones = [
  { name: "small phone", width: 360, height: 640, deviceScaleFactor: 3, scale: 3 },
  { name: "phone", width: 390, height: 844, deviceScaleFactor: 3, scale: 4 },
  { name: "phone in landscape", width: 844, height: 390, deviceScaleFactor: 3, isLandscape: true, scale: 3 },
  { name: "tablet", width: 820, height: 1180, deviceScaleFactor: 2, scale: 5 },
  // Shorter than the window at one CSS pixel.
  { name: "small phone in landscape", width: 640, height: 360, deviceScaleFactor: 3, isLandscape: true, scale: 2 },
  { name: "narrow phone in landscape", width: 667, height: 375, deviceScaleFactor: 2, isLandscape: true, scale: 1 },
  { name: "phone in landscape behind the browser's bars", width: 640, height: 320, deviceScaleFactor: 2,
    isLandscape: true, scale: 1 },
  // Ratios of a fraction, as most phones have.
  { name: "phone of ratio 2.625", width: 412, height: 915, deviceScaleFactor: 2.625, scale: 3 },
  { name: "phone of ratio 2.75", width: 393, height: 851, deviceScaleFactor: 2.75, scale: 3 },
];
// Device pixel ratios of phones and of desktops scaled by 125 % to 350 %.
export const ratios = [1, 1.25, 1.5, 1.75, 2, 2.25, 2.5, 2.625, 2.75, 3, 3.5];
export const touchScreen = (device) => ({ ...device, isMobile: true, hasTouch: true });

// Runs body(context) and always stops the browser and the server; served:
// the server's options (serve.mjs), and root, a folder to serve in place of
// the site. Downloads go to the context's folder downloads, unasked.
export async function withBrowser(body, { root = site, ...served } = {}) {
  const server = await serve(root, 0, served);
  const profile = scratch();
  const downloads = join(profile, "downloads");
  mkdirSync(downloads);
  const browser = await puppeteer.launch(firefox ? {
    browser: "firefox",
    executablePath: firefox,
    headless: true,
    userDataDir: profile,
    extraPrefsFirefox: {
      "media.autoplay.default": 0,
      "browser.download.dir": downloads,
      "browser.download.folderList": 2,
      "browser.download.useDownloadDir": true,
      "browser.download.always_ask_before_handling_new_types": false,
    },
  } : {
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    downloadBehavior: { policy: "allow", downloadPath: downloads },
    // Chromium's sandbox refuses to start as root; anyone else keeps it.
    args: [...(process.getuid?.() === 0 ? ["--no-sandbox"] : []), "--disable-background-timer-throttling",
           "--disable-renderer-backgrounding", "--disable-backgrounding-occluded-windows",
           "--autoplay-policy=no-user-gesture-required"],
  });
  try {
    await body({ browser, url: server.url, profile, server, downloads });
  } finally {
    await browser.close();
    await server.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

// A tab with the game, ready: its window drawn. ratio: the device pixel ratio;
// readDelay: milliseconds that every read of the browser's database takes
// beyond its own, as a slow disk would add; holdReads then keeps the reads
// from finishing until releaseReads, so that a test knows what came during one.
// screen: another viewport (a phone's, with touch) instead of the desktop's.
export async function openGame(browser, url, query = "", ratio = 1, readDelay = 0, screen = null) {
  const page = await browser.newPage();
  await page.setViewport(screen ?? { width: 640, height: 560, deviceScaleFactor: ratio });
  if (readDelay) {
    await page.evaluateOnNewDocument((delay) => {
      const get = IDBObjectStore.prototype.get;
      IDBObjectStore.prototype.get = function (...key) {
        const request = get.apply(this, key);
        const late = { onsuccess: null, onerror: null, get result() { return request.result; },
                       get error() { return request.error; } };
        const after = (f) => (e) => setTimeout(() => Promise.resolve(window.heldReads).then(() => f(e)), delay);
        request.onsuccess = after((e) => late.onsuccess?.(e));
        request.onerror = after((e) => late.onerror?.(e));
        return late;
      };
    }, readDelay);
  }
  const errors = [];
  // Whatever the policy blocks is an error of the page.
  await page.evaluateOnNewDocument(() => document.addEventListener("securitypolicyviolation", (e) =>
    console.error(`policy violation: ${e.violatedDirective} ${e.blockedURI} ${e.sourceFile}:${e.lineNumber}`)));
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("console", (m) => {
    if (m.type() === "error") errors.push(m.text());
  });
  page.errors = errors;
  await page.goto(`${url}?trace${query ? "&" + query : ""}`);
  await page.waitForSelector("html[data-state=ready]", { timeout: 20000 });
  return page;
}

// A key of the keypad: a digit as Num Lock on types it ("4"), or with Num
// Lock off the key it stands for ("ArrowDown" on the 2, "PageDown" on the 3,
// "End" on the 1). Chromium takes it over its own protocol, Firefox as the
// WebDriver key of that name.
const keypadKeys = {
  "4": ["Numpad4", 100, "\uE01E"],
  ArrowDown: ["Numpad2", 40, "\uE05B"], PageDown: ["Numpad3", 34, "\uE055"], End: ["Numpad1", 35, "\uE056"],
};
export async function pressKeypad(page, key) {
  const [code, keyCode, webDriverKey] = keypadKeys[key];
  if (firefox) return page.keyboard.press(webDriverKey);
  const cdp = await page.createCDPSession();
  const typing = [...key].length === 1;
  const event = { key, code, windowsVirtualKeyCode: keyCode, location: 3 };
  const down = typing ? { type: "keyDown", text: key } : { type: "rawKeyDown" };
  await cdp.send("Input.dispatchKeyEvent", { ...down, ...event });
  await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", ...event });
  await cdp.detach();
}

export const holdReads = (page) =>
  page.evaluate(() => void (window.heldReads = new Promise((release) => (window.releaseReads = release))));
export const releaseReads = (page) => page.evaluate(() => window.releaseReads());

export async function waitFor(what, check, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(5);
  }
}

export const trace = (page) => page.evaluate(() => window.quellonTrace);
export const locks = async (page) => (await trace(page)).filter((e) => e[1] === "tick" && e[3] === 2).length;
// A caption once the event under way (a box's answer, say) has been handled.
export const caption = async (page, id) => {
  await page.waitForFunction(() => window.quellonSettled(), { timeout: 10000 });
  return page.$eval(`#${id}`, (e) => e.textContent);
};
export const dialog = (page) =>
  page.evaluate(() => {
    const d = document.querySelector("#modal:not([hidden]) .dialog");
    return d && { title: d.querySelector(".caption").textContent, text: d.querySelector(".text")?.textContent ?? null,
                  buttons: [...d.querySelectorAll("button")].map((b) => b.textContent) };
  });
// game.dat as the page keeps it, straight from the browser's database, and
// a write to it as another tab of the game makes one.
const database = () => new Promise((resolve, reject) => {
  const request = indexedDB.open("quellon", 1);
  request.onupgradeneeded = () => request.result.createObjectStore("files");
  request.onsuccess = () => resolve(request.result);
  request.onerror = () => reject(request.error);
});
export const stored = async (page) => {
  const bytes = await page.evaluate(async (open) => {
    const db = await eval(open)();
    const value = await new Promise((resolve, reject) => {
      const request = db.transaction("files").objectStore("files").get("game.dat");
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    db.close();
    return value === undefined ? null : [...new Uint8Array(value)];
  }, database.toString());
  return bytes === null ? null : Buffer.from(bytes);
};
export const store = (page, text) =>
  page.evaluate(async (open, bytes) => {
    const db = await eval(open)();
    await new Promise((resolve, reject) => {
      const t = db.transaction("files", "readwrite");
      t.objectStore("files").put(new Uint8Array(bytes), "game.dat");
      t.oncomplete = resolve;
      t.onerror = () => reject(t.error);
    });
    db.close();
  }, database.toString(), [...Buffer.from(text)]);

export async function chooseMenu(page, menu, ...path) {
  await page.click(`.menu[data-menu=${menu}] > .title`);
  for (const id of path.slice(0, -1)) await page.hover(`#${id}`);
  await page.click(`#${path.at(-1)}`);
}

// The pixels of an element's box as the screen shows them, decoded by the
// browser itself from a PNG screenshot, in CSS pixels times the ratio. With
// onDevicePixels the box is cut from a screenshot of the whole screen on the
// device pixels it covers: an element's own screenshot is cut on whole CSS
// pixels, which a window scaled below one CSS pixel need not start on.
export async function shot(page, selector, { onDevicePixels = false } = {}) {
  const png = onDevicePixels ? await page.screenshot({ encoding: "base64" })
                             : await (await page.$(selector)).screenshot({ encoding: "base64" });
  const decoded = await page.evaluate(async (data, cut) => {
    // From the bytes, not a data: address, which the page's policy refuses.
    const image = await createImageBitmap(new Blob([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))]));
    const c = new OffscreenCanvas(image.width, image.height);
    const g = c.getContext("2d");
    g.drawImage(image, 0, 0);
    let [x, y, width, height] = [0, 0, image.width, image.height];
    if (cut) {
      const r = document.querySelector(cut).getBoundingClientRect();
      [x, y] = [Math.round(r.left * devicePixelRatio), Math.round(r.top * devicePixelRatio)];
      [width, height] = [Math.round(r.right * devicePixelRatio) - x, Math.round(r.bottom * devicePixelRatio) - y];
    }
    return { width, height, data: [...g.getImageData(x, y, width, height).data] };
  }, png, onDevicePixels ? selector : null);
  return {
    ...decoded,
    at(x, y) {
      const i = 4 * (y * decoded.width + x);
      return [decoded.data[i], decoded.data[i + 1], decoded.data[i + 2]];
    },
  };
}

const hex = ([r, g, b]) => "#" + [r, g, b].map((v) => v.toString(16).padStart(2, "0")).join("");
export const colourName = (rgb) =>
  ({ "#efefef": "face", "#ff0000": "red", "#c0c0c0": "grey", "#000000": "black" })[hex(rgb)] ?? hex(rgb);

// The board's grid from a screenshot cut on the device pixels it covers:
// device pixels per window pixel, and for each line of the board across and
// down, how many device pixels it is wide, with the count of the board's and
// the preview's pixels (of pixels) that are neither line, face nor cell.
export async function grid(page) {
  const p = await shot(page, "#client", { onDevicePixels: true });
  const n = p.width / 268, m = p.height / 320;
  const px = (x, y) => colourName(p.at(x, y));
  const widths = [];
  for (const [across, along] of [[true, Math.floor(100.5 * m)], [false, Math.floor(88.5 * n)]]) {
    const at = (i) => (across ? px(i, along) : px(along, i));
    const pitch = across ? n : m;
    for (let k = 0; k <= (across ? 11 : 19); ++k) {
      let w = 0;
      while (w < 16 * pitch && at(Math.round(16 * k * pitch) + w) === "black") ++w;
      widths.push(w);
    }
  }
  let blurred = 0, pixels = 0;
  // The board, and the preview: the rest of the client area is the labels' text.
  for (const [x0, y0, x1, y1] of [[0, 0, 177, 320], [192, 0, 257, 49]]) {
    for (let y = Math.floor(y0 * m); y < Math.min(p.height, Math.floor(y1 * m)); ++y) {
      for (let x = Math.floor(x0 * n); x < Math.min(p.width, Math.floor(x1 * n)); ++x) {
        ++pixels;
        if (!["black", "face", "grey", "red"].includes(px(x, y))) ++blurred;
      }
    }
  }
  return { n, height: m, widths, blurred, pixels };
}

// The colour at the middle of every board and preview cell.
export async function cells(page) {
  const p = await shot(page, "#client");
  const scale = p.width / 268;
  const middle = (x, y) => colourName(p.at(Math.floor((x + 8.5) * scale), Math.floor((y + 8.5) * scale)));
  const board = [];
  for (let i = 0; i < 220; ++i) board.push(middle(16 * (i % 11), 16 * Math.floor(i / 11)));
  const preview = [];
  for (let i = 0; i < 12; ++i) preview.push(middle(192 + 16 * (i % 4), 16 * Math.floor(i / 4)));
  return { board, preview };
}

// The desktop's quellon-sim (the same load step and store as the desktop
// window) on a folder: its transcript.
export function desktop(dir, script, seed = 1) {
  writeFileSync(join(dir, "script"), script.join("\n") + "\n");
  try {
    return execFileSync(nativeSim, ["--dir", dir, "--seed", String(seed), join(dir, "script")], { encoding: "utf8" });
  } catch (e) {
    if (e.status === 3) return e.stdout;  // stopped at a box, as the script meant
    throw e;
  }
}
export const desktopRecord = (dir) => {
  const out = desktop(dir, ["show"]);
  const field = (name) => JSON.parse(out.match(new RegExp(`^${name} (".*")$`, "m"))[1]);
  return { best: field("best"), name: field("name") };
};
export const readBytes = (file) => readFileSync(file);

// A game of seed 3 at level 1 that clears one row and then tops out with a
// new best score of 10: the keys for each piece, typed as it enters.
export const recordSeed = 3;
export const recordPlan = ["664444441", "41", "4444441", "51", "1", "6555551", "666555551",
                           "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1"];

export function desktopScript(plan, name, answer) {
  const lines = [`name ${name}`, `answer ${answer}`, "level 1", "new"];
  for (const keys of plan) lines.push(`type ${keys}`, "land");
  return lines;
}

// Plays plan in the page: each piece's keys as soon as it has entered.
export async function playPlan(page, plan) {
  await chooseMenu(page, "conGame", "mnuspeed", "mnule1");
  await page.keyboard.press("F2");
  for (let piece = 0; piece < plan.length; ++piece) {
    await waitFor(`piece ${piece + 1}`, async () => (await locks(page)) === piece);
    await page.keyboard.type(plan[piece]);
    if (piece === plan.length - 1) break;
    await waitFor(`piece ${piece + 1} to lock`, async () => (await locks(page)) > piece || (await dialog(page)));
    if (await dialog(page)) throw new Error(`a box opened after piece ${piece + 1}: ${JSON.stringify(await dialog(page))}`);
  }
}

let failures = 0;
export function check(condition, message) {
  if (!condition) {
    failures += 1;
    console.error(`FAIL: ${message}`);
  }
}
export function equal(actual, expected, message) {
  const a = JSON.stringify(actual), e = JSON.stringify(expected);
  check(a === e, `${message}: got ${a}, expected ${e}`);
}

// Runs the named test of a table: { name: async () => ... }.
export async function main(tests) {
  const name = process.argv[2];
  if (!tests[name]) {
    console.error(`usage: node ${process.argv[1]} ${Object.keys(tests).join("|")}`);
    process.exit(2);
  }
  if (!site) {
    console.error("QUELLON_SITE names the site folder");
    process.exit(2);
  }
  try {
    await tests[name]();
  } catch (e) {
    failures += 1;
    console.error(`FAIL: ${e.stack ?? e}`);
  }
  process.exit(failures ? 1 : 0);
}
