// node device_test.mjs NAME: the page on touch screens, offline and after a
// new build, in headless chromium.
import { execFileSync } from "node:child_process";
import { cpSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  caption, cells, check, dialog, equal, grid, locks, main, openGame, phones, ratios, recordPlan, recordSeed, scratch,
  shot, site, sleep, store, touchScreen, trace, waitFor, withBrowser,
} from "./harness.mjs";

const keyNames = { "4": "Move left (4)", "5": "Move right (5)", "6": "Turn (6)", "1": "Drop (1)", "+": "Pause (+)",
                   "-": "Start again (-)" };

const button = (page, key) => page.$(`.touchpad button[data-key="${key}"]`);
const tap = async (page, selector) => (await page.$(selector)).tap();
const keysTyped = async (page) => (await trace(page)).filter((e) => e[1] === "key").map((e) => String.fromCodePoint(e[2]));

// What a finger can reach: every key's box, the window's and the page's scroll.
const geometry = (page) => page.evaluate(() => {
  const box = (e) => {
    const r = e.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
  };
  return {
    keys: [...document.querySelectorAll(".touchpad button")].map((b) => ({
      key: b.dataset.key, label: b.getAttribute("aria-label"), tag: b.tagName, shown: b.checkVisibility(), ...box(b) })),
    window: box(document.getElementById("window")),
    viewport: { width: innerWidth, height: innerHeight },
    scroll: [document.scrollingElement.scrollWidth, document.scrollingElement.scrollHeight, scrollX, scrollY],
    scale: visualViewport.scale,
  };
});

// A game of the record plan, every piece's keys tapped on the screen, and
// the menus chosen by taps.
async function playByTouch(page, plan) {
  await tap(page, ".menu[data-menu=conGame] > .title");
  await tap(page, "#mnuspeed");
  await tap(page, "#mnule1");
  await tap(page, ".menu[data-menu=conGame] > .title");
  await tap(page, "#conNew");
  for (let piece = 0; piece < plan.length; ++piece) {
    await waitFor(`piece ${piece + 1}`, async () => (await locks(page)) === piece);
    for (const key of plan[piece]) await (await button(page, key)).tap();
    if (piece === plan.length - 1) break;
    await waitFor(`piece ${piece + 1} to lock`, async () => (await locks(page)) > piece || (await dialog(page)));
    if (await dialog(page)) throw new Error(`a box opened after piece ${piece + 1}: ${JSON.stringify(await dialog(page))}`);
  }
}

// The window on a screen: on a touch screen scaled by a whole number of
// device pixels per window pixel, without one at one CSS pixel per window
// pixel; every grid line the same whole number of device pixels wide,
// nothing blurred; the window and the keys on the screen, nothing to scroll.
// scale: the device pixels per window pixel expected on a touch screen.
async function sharp(page, screen, what, scale = null) {
  const g = await grid(page);
  if (process.env.QUELLON_DEBUG) console.log(what, JSON.stringify(g), JSON.stringify(await geometry(page)));
  if (screen.hasTouch) {
    check(Number.isInteger(g.n) && g.n >= 1 && g.height === g.n, `${what}: ${g.n} x ${g.height} device pixels a window pixel`);
    if (scale !== null) equal(g.n, scale, `${what}: device pixels a window pixel, the most that fit`);
  } else {
    // Whole device pixels, the nearest to the ratio's.
    const store = Math.round(268 * screen.deviceScaleFactor);
    check(Math.abs(g.n * 268 - store) <= 1 && Math.abs(g.height * 320 - 320 * screen.deviceScaleFactor) <= 1,
          `${what}: the desktop's window is not scaled: ${g.n} x ${g.height} device pixels a window pixel`);
  }
  equal(g.widths, g.widths.map(() => Math.max(1, Math.round(g.n))), `${what}: the width of every grid line`);
  equal(g.blurred, 0, `${what}: blurred pixels on the board and the preview`);
  const keys = await page.$$eval(".touchpad button", (b) => b.filter((e) => e.checkVisibility()).length);
  equal(keys, screen.hasTouch ? 6 : 0, `${what}: keys on the screen`);
  const at = await geometry(page);
  check(at.window.left >= 0 && at.window.top >= 0 && at.window.right <= screen.width &&
        at.window.bottom <= screen.height, `${what}: the window on the screen: ${JSON.stringify(at.window)}`);
  if (screen.hasTouch) {
    for (const k of at.keys) {
      check(k.width >= 44 && k.height >= 44 && k.left >= 0 && k.top >= 0 && k.right <= screen.width &&
            k.bottom <= screen.height, `${what}: key ${k.key} of 44 CSS px on the screen: ${JSON.stringify(k)}`);
    }
    equal(at.scroll, [screen.width, screen.height, 0, 0], `${what}: the page's size and scroll`);
  }
  return at;
}

// High contrast: the close box keeps its ×, in the button's text colour on
// the button's face, as the system gives them, and on a touch screen the
// reach around it stays clear.
async function crossInForcedColours(page, what) {
  const cdp = await page.createCDPSession();
  await cdp.send("Emulation.setEmulatedMedia", { features: [{ name: "forced-colors", value: "active" }] });
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  const p = await shot(page, "#close");
  const box = await page.$eval("#close", (e) => {
    const style = getComputedStyle(e);
    return { face: style.backgroundColor, ink: style.color, left: parseFloat(style.borderLeftWidth),
             top: parseFloat(style.borderTopWidth), width: e.offsetWidth };
  });
  const rgb = (c) => c.match(/\d+/g).slice(0, 3).map(Number).join();
  const n = p.width / box.width;
  const drawn = (x, y) => p.at(Math.floor(x * n), Math.floor(y * n)).join();
  // page.css: the × crosses at 9, 8 of the box's face, its strokes 10 long and 2 wide.
  const [cx, cy] = [box.left + 9, box.top + 8];
  const strokes = [-2, -1, 1, 2].flatMap((d) => [drawn(cx + d + 0.5, cy + d + 0.5), drawn(cx + d + 0.5, cy - d - 0.5)]);
  check(rgb(box.ink) !== rgb(box.face), `${what}: forced colours tell the × from the face: ${box.ink} on ${box.face}`);
  // Within a little of the colour: a scaled stroke's edge may be smoothed.
  const near = (seen, colour) => seen.split(",").every((v, i) => Math.abs(v - rgb(colour).split(",")[i]) < 48);
  check(strokes.every((c) => near(c, box.ink)), `${what}: the close box's × in forced colours: ${strokes.join(" ")}`);
  check(near(drawn(box.left + 2.5, box.top + 8.5), box.face), `${what}: the close box's face in forced colours`);
  if (box.left > 1) {
    check(!near(drawn(1.5, p.height / n - 1.5), box.ink), `${what}: the close box's reach is clear in forced colours`);
  }
  await cdp.send("Emulation.setEmulatedMedia", { features: [] });
}

// The board's store as large as its box on the screen, and painted.
async function settled(page) {
  await waitFor("the board refitted", () => page.evaluate(() => {
    const board = document.getElementById("board");
    const box = board.getBoundingClientRect();
    return board.width === Math.round(box.width * devicePixelRatio) &&
           board.height === Math.round(box.height * devicePixelRatio);
  }));
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

const tests = {
  // Each screen: the six keys as labelled buttons of at least 44 px, all on
  // the screen beside or below the window, which fits too; no scroll.
  // A finger's press types the key at once, a held one repeats and stops
  // when lifted; then a whole game to a record with taps only, and neither
  // a scroll nor a zoom after it.
  async touch() {
    for (const device of phones) {
      await withBrowser(async ({ browser, url }) => {
        const page = await openGame(browser, url, `seed=${recordSeed}`, 1, 0, touchScreen(device));
        const g = await geometry(page);
        const what = device.name;
        equal(g.keys.map((k) => [k.key, k.label, k.tag, k.shown]).sort(),
              Object.entries(keyNames).map(([k, l]) => [k, l, "BUTTON", true]).sort(), `${what}: the keys`);
        for (const k of g.keys) {
          check(k.width >= 44 && k.height >= 44, `${what}: key ${k.key} is ${k.width} x ${k.height} CSS px`);
          check(k.left >= 0 && k.top >= 0 && k.right <= device.width && k.bottom <= device.height,
                `${what}: key ${k.key} on the screen: ${JSON.stringify(k)}`);
          const beside = k.left >= g.window.right - 0.5 || k.top >= g.window.bottom - 0.5;
          check(beside, `${what}: key ${k.key} beside or below the window, not over it`);
        }
        check(g.window.right <= device.width && g.window.bottom <= device.height,
              `${what}: the window fits the screen: ${JSON.stringify(g.window)}`);
        // As big as fits: the most whole device pixels per window pixel.
        equal(Math.round(g.window.width * device.deviceScaleFactor), 270 * device.scale,
              `${what}: the window's width in device pixels`);
        if (process.env.QUELLON_DEBUG) console.log(`${what}: the window ${(100 * g.window.width / device.width).toFixed(1)} % of the width`);
        equal(g.scroll, [device.width, device.height, 0, 0], `${what}: the page's size and scroll`);

        // At once: the key is typed while the finger is still down.
        const left = await button(page, "4");
        const box = await left.boundingBox();
        const before = (await keysTyped(page)).length;
        await page.evaluate(() => {
          window.pressed = [];
          for (const type of ["keydown", "keyup"]) {
            window.addEventListener(type, (e) => window.pressed.push([type, e.key, e.repeat]), { capture: true });
          }
        });
        const finger = await page.touchscreen.touchStart(box.x + box.width / 2, box.y + box.height / 2);
        await waitFor(`${what}: the key while held`, async () => (await keysTyped(page)).length > before);
        // Held, it repeats as a held key does; lifted, it stops.
        await waitFor(`${what}: the held key's repeats`, async () => (await keysTyped(page)).length >= before + 3);
        await finger.end();
        const held = await keysTyped(page);
        await sleep(300);
        const after = await keysTyped(page);
        equal(after.length, held.length, `${what}: keys after the finger was lifted`);
        check(after.slice(before).every((k) => k === "4"), `${what}: the held key types only 4: ${after.slice(before)}`);
        // The first key goes with the press, not after the repeat's delay.
        const pressed = await page.evaluate(() => window.pressed);
        equal([pressed[0], pressed.at(-1)], [["keydown", "4", false], ["keyup", "4", false]], `${what}: the press and the lift`);
        check(pressed.slice(1, -1).every((p) => p.join() === "keydown,4,true"), `${what}: the repeats: ${JSON.stringify(pressed)}`);
        // The held press neither focused the button nor selected anything.
        equal(await page.evaluate(() => [document.activeElement.tagName, String(getSelection())]), ["BODY", ""],
              `${what}: focus and selection after a press`);

        // Pause and start again, as + and - do: the pause box, answered by a tap.
        await (await button(page, "+")).tap();
        await waitFor(`${what}: the pause box`, () => dialog(page));
        equal((await dialog(page)).buttons, ["Yes", "No"], `${what}: the pause box's buttons`);
        const no = await page.$("#modal .dialog button:nth-child(2)");
        const noBox = await no.boundingBox();
        check(noBox.width >= 44 && noBox.height >= 44, `${what}: the box's button is ${noBox.width} x ${noBox.height}`);
        await no.tap();
        await waitFor(`${what}: the box closed`, async () => !(await dialog(page)));
        const restarts = (await trace(page)).filter((e) => e[1] === "restart").length;
        await (await button(page, "-")).tap();
        await waitFor(`${what}: the window rebuilt by -`,
                      async () => (await trace(page)).filter((e) => e[1] === "restart").length > restarts);
        equal((await keysTyped(page)).slice(-2), ["+", "-"], `${what}: the keys of pause and start again`);

        await playByTouch(page, recordPlan);
        await waitFor(`${what}: the name box`, () => dialog(page), 20000);
        // The name comes from the screen's own keyboard.
        await page.keyboard.type("thumb");
        await tap(page, "#modal .dialog button:nth-child(1)");
        await waitFor(`${what}: the lose question`, async () => (await dialog(page))?.title === "Question");
        await tap(page, "#modal .dialog button:nth-child(1)");
        await waitFor(`${what}: the rebuilt window`, async () => !(await dialog(page)));
        equal([await caption(page, "Label4"), await caption(page, "Label5")], ["10", "thumb"], `${what}: the record`);

        // Two quick taps on a key and on the window zoom nothing in.
        for (const target of [await button(page, "6"), await page.$("#client")]) {
          await target.tap();
          await target.tap();
        }
        const end = await geometry(page);
        equal([end.scale, end.scroll], [1, [device.width, device.height, 0, 0]], `${what}: zoom and scroll after the game`);
        equal(page.errors, [], `${what}: page errors`);
      });
    }
  },

  // The grid at 2 and 3 device pixels per CSS pixel on each screen, and at
  // its own ratio, sharp and on the screen; and without a touch screen, at
  // every ratio, the desktop's window, sharp, and no keys.
  async lines() {
    const screens = [
      ...phones.filter((p) => p !== phones[1]).flatMap((p) => [...new Set([2, 3, p.deviceScaleFactor])].map((ratio) =>
        touchScreen({ ...p, deviceScaleFactor: ratio, scale: ratio === p.deviceScaleFactor ? p.scale : null }))),
      touchScreen({ ...phones[4], deviceScaleFactor: 2.75, scale: null }),
      // The phone at every ratio, 2 and 3 among them.
      ...ratios.map((ratio, i) => touchScreen({ ...phones[1], deviceScaleFactor: ratio, scale: [1, 1, 2, 2, 2, 3, 3, 3, 3, 4, 4][i] })),
      ...ratios.map((ratio) => ({ name: "desktop", width: 640, height: 560, deviceScaleFactor: ratio })),
    ];
    for (const screen of screens) {
      await withBrowser(async ({ browser, url }) => {
        const page = await openGame(browser, url, "", 1, 0, screen);
        const what = `${screen.name} at ${screen.deviceScaleFactor}`;
        const shown = await sharp(page, screen, what, screen.scale);
        if (process.env.QUELLON_DEBUG) console.log(`${what}: the window ${(100 * shown.window.width / screen.width).toFixed(1)} % of the width`);
        equal(page.errors, [], `${what}: page errors`);
      });
    }
  },

  // One page zoomed from 100 % to 350 % and back, as a browser zooms or the
  // window moves to a screen of another ratio: the board fitted afresh each
  // time, as sharp as on a page opened there. The screen keeps its device
  // pixels (Chromium's emulation tells a page of a new ratio alone nothing).
  async zoom() {
    const screen = (ratio) => ({ width: Math.round(2240 / ratio), height: Math.round(1960 / ratio), deviceScaleFactor: ratio });
    await withBrowser(async ({ browser, url }) => {
      const page = await openGame(browser, url, "", 1, 0, screen(1));
      for (const ratio of [...ratios.slice(1), 1]) {
        await page.setViewport(screen(ratio));
        await settled(page);
        await sharp(page, screen(ratio), `zoomed to ${ratio}`);
      }
      equal(page.errors, [], "page errors");
    });
  },

  // On a touch screen every control takes a finger: a square of 44 CSS px
  // around its middle where every point reaches it (a menu's title reaches
  // into the title bar above it), the menus' items, the close box, the
  // boxes' and the file buttons, and "Start Quellon again". Without a touch
  // screen the window keeps the desktop's sizes.
  async targets() {
    const reach = (page, selector) => page.evaluate((selector) => {
      const e = document.querySelector(selector);
      e.scrollIntoView({ block: "center", inline: "center" });
      const r = e.getBoundingClientRect();
      const hits = (x, y) => {
        const at = document.elementFromPoint(x, y);
        return at !== null && (at === e || e.contains(at));
      };
      let [left, top, right, bottom] = [Infinity, Infinity, -Infinity, -Infinity];
      for (let y = Math.floor(r.top) - 48; y <= r.bottom + 48; ++y) {
        for (let x = Math.floor(r.left) - 48; x <= r.right + 48; ++x) {
          if (!hits(x + 0.5, y + 0.5)) continue;
          [left, top, right, bottom] = [Math.min(left, x), Math.min(top, y), Math.max(right, x + 1), Math.max(bottom, y + 1)];
        }
      }
      const [cx, cy] = [Math.floor((left + right) / 2), Math.floor((top + bottom) / 2)];
      let missed = 0;
      for (let y = cy - 22; y < cy + 22; ++y) for (let x = cx - 22; x < cx + 22; ++x) if (!hits(x + 0.5, y + 0.5)) ++missed;
      return { width: right - left, height: bottom - top, missed };
    }, selector);
    const fingerSized = async (page, what, selector) => {
      const r = await reach(page, selector);
      check(r.width >= 44 && r.height >= 44 && r.missed === 0, `${what}: ${selector} reached over ${JSON.stringify(r)}`);
    };
    for (const device of [phones[1], phones[4], phones[3], phones[7]].map(touchScreen)) {
      await withBrowser(async ({ browser, url }) => {
        const page = await openGame(browser, url, "", 1, 0, device);
        const what = device.name;
        for (const id of ["conGame", "conHelp"]) await fingerSized(page, what, `.menu[data-menu=${id}] > .title`);
        for (const id of ["close", "download", "choose"]) await fingerSized(page, what, `#${id}`);
        await page.evaluate(() => (document.getElementById("confirm").hidden = false));
        for (const id of ["replace", "keep"]) await fingerSized(page, what, `#${id}`);
        await page.evaluate(() => (document.getElementById("confirm").hidden = true));
        await tap(page, ".menu[data-menu=conGame] > .title");
        for (const id of ["conNew", "mnuspeed", "conQuit"]) await fingerSized(page, what, `#${id}`);
        await tap(page, "#mnuspeed");
        for (const level of [1, 2, 3, 4]) await fingerSized(page, what, `#mnule${level}`);
        // Straight from the open Game menu to Help, as a finger goes.
        await tap(page, ".menu[data-menu=conHelp] > .title");
        check(!(await page.$eval(".menu[data-menu=conGame]", (e) => e.classList.contains("open"))),
              `${what}: the Game menu closed by a tap on Help`);
        for (const id of ["cnoAbout", "mnuKey"]) await fingerSized(page, what, `#${id}`);
        await tap(page, "#cnoAbout");
        await waitFor(`${what}: the About box`, () => dialog(page));
        await fingerSized(page, what, "#modal .dialog button");
        await tap(page, "#modal .dialog button");
        await waitFor(`${what}: the box closed`, async () => !(await dialog(page)));
        await tap(page, ".menu[data-menu=conGame] > .title");
        await tap(page, "#conQuit");
        await waitFor(`${what}: the end`, () => page.$eval("#again", (e) => e.checkVisibility()));
        await fingerSized(page, what, "#again");
        await page.reload();
        await page.waitForSelector("html[data-state=ready]");
        await crossInForcedColours(page, what);
        equal(page.errors, [], `${what}: page errors`);
      });
    }
    await withBrowser(async ({ browser, url }) => {
      const page = await openGame(browser, url);
      const size = (selector) => page.$eval(selector, (e) => [e.getBoundingClientRect().width, e.getBoundingClientRect().height]);
      equal([await size("#window"), await size("#close"), (await size(".menu > .title"))[1], (await size("#menubar"))[1]],
            [[270, 368], [20, 18], 21, 22], "the desktop's window, close box, menu titles and menu bar");
      await crossInForcedColours(page, "the desktop");
    });
  },

  // A phone turned from portrait to landscape and back, and to a shorter
  // landscape: the window scaled afresh each time, as sharp as on a screen
  // opened at that size.
  async turns() {
    const turns = [phones[0], phones[4], phones[0], phones[6], phones[2]].map(touchScreen);
    await withBrowser(async ({ browser, url }) => {
      const page = await openGame(browser, url, "", 1, 0, turns[0]);
      for (const [i, screen] of turns.entries()) {
        await page.setViewport(screen);
        await settled(page);
        await sharp(page, screen, `turn ${i}, ${screen.name} at ${screen.deviceScaleFactor}`, screen.scale);
      }
      equal(page.errors, [], "page errors");
    });
  },

  // After one visit the page starts and plays with the network off, and the
  // record in the browser's database is the one it shows.
  async offline() {
    await withBrowser(async ({ browser, url, server }) => {
      const page = await openGame(browser, url, "seed=5");
      await store(page, '50,"keep"\r\n');
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
      await page.setOfflineMode(true);
      await server.close();
      await page.reload();
      await page.waitForSelector("html[data-state=ready]", { timeout: 20000 });
      equal([await caption(page, "Label4"), await caption(page, "Label5")], ["50", "keep"], "the record offline");
      check(!(await page.evaluate(() => navigator.onLine)), "the browser is offline");
      await page.keyboard.press("F2");
      await page.keyboard.type("1");
      await waitFor("the lock", async () => (await locks(page)) === 1);
      const { board } = await cells(page);
      equal(board.filter((c) => c === "red").length, 8, "the locked piece and the next one, offline");
      equal(page.errors, [], "page errors");
    });
  },

  // Installable: the browser reads the manifest without a complaint; its
  // icons, the tab's and the home screen's are the window's icon, pixel for
  // pixel, at the sizes they claim (the maskable one inside the circle a
  // home screen may cut, on the title bar's blue); its theme is the window's
  // title bar.
  async manifest() {
    await withBrowser(async ({ browser, url }) => {
      const page = await openGame(browser, url);
      const cdp = await page.createCDPSession();
      const { errors, data } = await cdp.send("Page.getAppManifest");
      equal(errors, [], "the manifest's errors");
      const manifest = JSON.parse(data);
      equal([manifest.name, manifest.display, manifest.start_url], ["Quellon", "standalone", "./"], "name, display and start");
      const title = await page.$eval(".titlebar", (e) => getComputedStyle(e).backgroundColor);
      const hex = (c) => "#" + c.match(/\d+/g).slice(0, 3).map((v) => Number(v).toString(16).padStart(2, "0")).join("");
      equal(manifest.theme_color, hex(title), "the theme colour against the title bar's");
      equal(manifest.icons.map((i) => `${i.sizes} ${i.purpose}`).sort(), ["192x192 any", "512x512 any", "512x512 maskable"],
            "the icons' sizes and purposes");
      const links = await page.$$eval("link[rel=icon], link[rel=apple-touch-icon]", (l) => l.map((e) => ({
        src: e.getAttribute("href"), sizes: e.getAttribute("sizes") ?? "192x192", purpose: e.rel })));
      equal(links.map((l) => l.purpose), ["icon", "apple-touch-icon"], "the tab's icon and the home screen's");
      // The window's own icon, drawn from the desktop's file after the window shows.
      await page.waitForFunction(() =>
        document.getElementById("icon").getContext("2d").getImageData(0, 0, 32, 32).data.some((v) => v !== 0));
      for (const icon of [...manifest.icons, ...links]) {
        const result = await page.evaluate(async (src, maskable, blue) => {
          const response = await fetch(src);
          const type = response.headers.get("Content-Type");
          const image = await createImageBitmap(await response.blob());
          const c = new OffscreenCanvas(image.width, image.height);
          const g = c.getContext("2d");
          g.drawImage(image, 0, 0);
          const drawn = document.getElementById("icon").getContext("2d").getImageData(0, 0, 32, 32).data;
          // The maskable icon: the picture in whole blocks, inside the circle
          // of 80 % of the side, and the title bar's blue around it.
          const block = maskable ? Math.floor((0.8 * image.width) / Math.SQRT2 / 32) : image.width / 32;
          const at = (image.width - 32 * block) / 2;
          const inside = Math.hypot(at - image.width / 2, at - image.width / 2) <= 0.4 * image.width;
          let wrong = 0;
          for (let y = 0; y < 32; ++y) {
            for (let x = 0; x < 32; ++x) {
              const big = g.getImageData(at + x * block + block / 2, at + y * block + block / 2, 1, 1).data;
              const want = [...drawn.subarray(4 * (32 * y + x), 4 * (32 * y + x) + 4)];
              // A clear pixel of the picture shows the blue beneath it.
              const shown = maskable && want[3] === 0 ? [...blue, 255] : want;
              if ([0, 1, 2, 3].some((k) => big[k] !== shown[k])) ++wrong;
            }
          }
          const corner = [...g.getImageData(0, 0, 1, 1).data];
          return { size: `${image.width}x${image.height}`, type, wrong, inside: maskable ? inside : null, corner: maskable ? corner : null };
        }, icon.src, icon.purpose === "maskable", [0x2f, 0x5f, 0x9f]);
        equal(result, { size: icon.sizes, type: "image/png", wrong: 0, inside: icon.purpose === "maskable" ? true : null,
                        corner: icon.purpose === "maskable" ? [0x2f, 0x5f, 0x9f, 255] : null },
              `the icon ${icon.src} (${icon.purpose}) against the window's icon`);
      }
      equal(page.errors, [], "page errors");
    });
  },

  // A new build served replaces the cached one. Deployed between two visits:
  // the first load after it shows the old build and says a new one is
  // ready, the second shows the new one. Deployed while the tab is open: the
  // status line says so, a click on it starts the new build, but not in the
  // middle of a game. The worker drops its older cache; offline the newest
  // build starts.
  async update() {
    const folder = scratch();
    cpSync(site, folder, { recursive: true });
    const build = () => execFileSync(process.env.QUELLON_CMAKE, [`-DSITE=${folder}`,
      `-DTEMPLATE=${join(process.env.QUELLON_SOURCE, "web/site/sw.js")}`, "-P", join(process.env.QUELLON_SOURCE, "web/site_version.cmake")]);
    const version = () => readFileSync(join(folder, "sw.js"), "utf8").match(/"(quellon-[0-9a-f]+)"/)[1];
    const deploy = (name) => {
      writeFileSync(join(folder, "index.html"), readFileSync(join(folder, "index.html"), "utf8").replace("</body>", `<!-- ${name} --></body>`));
      build();
      return version();
    };
    const shows = (page, name) => page.evaluate((n) => document.documentElement.outerHTML.includes(`<!-- ${n} -->`), name);
    const ready = (page) => waitFor("the news of a new build", async () =>
      /A new version of Quellon is ready/.test(await page.$eval("#status", (e) => e.textContent)), 30000);
    const caches = (page) => page.evaluate(() => caches.keys());
    // The news comes as the new worker begins its activation, which then drops the old cache.
    const alone = (page, name) => waitFor(`the cache ${name} alone`, async () =>
      JSON.stringify(await caches(page)) === JSON.stringify([name]), 20000);
    build();
    equal(readFileSync(join(folder, "sw.js"), "utf8"), readFileSync(join(site, "sw.js"), "utf8"), "the worker the build wrote");
    const first = version();
    await withBrowser(async ({ browser, url }) => {
      const page = await openGame(browser, url);
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
      equal(await caches(page), [`${first} /`], "the cache after the first visit");
      equal(await page.$eval("#status", (e) => e.textContent), "", "no news on the first visit");

      // A deploy between two visits.
      const second = deploy("build two");
      check(second !== first, "a changed file changes the cache's name");
      await page.reload();
      await page.waitForSelector("html[data-state=ready]");
      check(!(await shows(page, "build two")), "the first load after the deploy: the old build");
      await ready(page);
      await alone(page, `${second} /`);
      // A click in the middle of a game does not end it.
      await page.keyboard.press("F2");
      await page.evaluate(() => (window.stayed = true));
      await page.click("#status button");
      await sleep(500);
      equal(await page.evaluate(() => window.stayed), true, "the page stays in the middle of a game");
      check(/after this game/.test(await page.$eval("#status", (e) => e.textContent)), "the status line says when");
      await page.reload();
      await page.waitForSelector("html[data-state=ready]");
      check(await shows(page, "build two"), "the second load after the deploy: the new build");
      equal(await page.$eval("#status", (e) => e.textContent), "", "no news with the newest build");

      // A deploy while the tab is open, found by the browser's check.
      const third = deploy("build three");
      await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
      await ready(page);
      check(!(await shows(page, "build three")), "the open tab keeps its build");
      await Promise.all([page.waitForNavigation(), page.click("#status button")]);
      await page.waitForSelector("html[data-state=ready]");
      check(await shows(page, "build three"), "a click on the news with no game under way starts the new build");
      await alone(page, `${third} /`);

      await page.setOfflineMode(true);
      await page.reload();
      await page.waitForSelector("html[data-state=ready]");
      check(await shows(page, "build three"), "the newest build offline");
      equal(page.errors, [], "page errors");
    }, { root: folder });
  },

  // Two copies of the site under two paths of one origin keep their own
  // offline copies: each starts offline after its own visit, and an update
  // of one removes only its own older caches (a cache named before the
  // scope was in the name included).
  async scopes() {
    const root = scratch();
    for (const path of ["a", "b"]) cpSync(site, join(root, "games", path), { recursive: true });
    writeFileSync(join(root, "games", "index.html"), "<!DOCTYPE html><title>Games</title>");
    await withBrowser(async ({ browser, url, server }) => {
      const blank = await browser.newPage();
      await blank.goto(`${url}games/`);
      // Older builds' caches, each holding its own scope's address.
      await blank.evaluate(async (base) => {
        for (const [name, path] of [["quellon-00000000000000aa", "a"], ["quellon-00000000000000bb", "b"]]) {
          await (await caches.open(name)).put(`${base}games/${path}/`, new Response(path));
        }
      }, url);
      const pages = {};
      const scopes = async () => (await blank.evaluate(() => caches.keys())).map((n) => n.replace(/^quellon-[0-9a-f]+ /, "")).sort();
      for (const [path, after] of [["a", ["/games/a/", "quellon-00000000000000bb"]], ["b", ["/games/a/", "/games/b/"]]]) {
        pages[path] = await openGame(browser, `${url}games/${path}/`);
        await pages[path].waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
        // Its worker's activation, which drops the older caches, is over.
        await pages[path].waitForFunction(async () => (await navigator.serviceWorker.getRegistration())?.active?.state === "activated",
                                          { timeout: 20000 });
        equal(await scopes(), after, `the caches after visiting ${path}`);
      }
      const names = await blank.evaluate(() => caches.keys());
      const named = (path) => names.find((n) => n.endsWith(` /games/${path}/`));
      // A new build of b: its update leaves a's cache alone.
      const b = join(root, "games", "b");
      writeFileSync(join(b, "index.html"), readFileSync(join(b, "index.html"), "utf8").replace("</body>", "<!-- b two --></body>"));
      execFileSync(process.env.QUELLON_CMAKE, [`-DSITE=${b}`, `-DTEMPLATE=${join(process.env.QUELLON_SOURCE, "web/site/sw.js")}`,
                                               "-P", join(process.env.QUELLON_SOURCE, "web/site_version.cmake")]);
      await pages.b.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
      await waitFor("b's new cache", async () => {
        const now = await blank.evaluate(() => caches.keys());
        return now.length === 2 && !now.includes(named("b"));
      }, 30000);
      check((await blank.evaluate(() => caches.keys())).includes(named("a")), "a's cache after b's update");
      await server.close();
      for (const path of ["a", "b"]) {
        const page = pages[path];
        await page.setOfflineMode(true);
        await page.reload();
        await page.waitForSelector("html[data-state=ready]", { timeout: 20000 });
        equal(await caption(page, "Label4"), "0", `${path} offline`);
        equal(page.errors, [], `${path}: page errors`);
      }
      check(await pages.b.evaluate(() => document.documentElement.outerHTML.includes("<!-- b two -->")), "b's new build offline");
    }, { root });
  },
};

await main(tests);
