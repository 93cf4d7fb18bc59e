// node page_test.mjs NAME: one test of the page in headless chromium (in
// Firefox where QUELLON_FIREFOX names it).
import { readdirSync, rmSync, writeFileSync } from "node:fs";
import { basename, dirname, join } from "node:path";
import {
  caption, cells, check, chooseMenu, desktop, desktopRecord, desktopScript, dialog, equal, holdReads, locks, main,
  openGame, playPlan, pressKeypad, readBytes, releaseReads, recordPlan, recordSeed, scratch, shot, sleep, store, stored,
  trace, waitFor, withBrowser, colourName,
} from "./harness.mjs";

const count = (list, what) => list.filter((c) => c === what).length;
// The status line says that a file loaded is game.dat now, as `record` (the
// end of the line) when given: the window has shown it by then.
const loadedAs = (page, record) => page.$eval("#status", (e, record) =>
  e.textContent.includes("is now the game's game.dat") && e.textContent.endsWith(record), record);
// The question of a doubtful file is on the screen.
const asked = (page) => page.$eval("#confirm", (e) => !e.hidden && e.getClientRects().length > 0);
const shown = (page, id) => page.$eval(`#${id}`, (e) => (e.hidden || !e.getClientRects().length ? null : e.textContent));
async function upload(page, name, bytes) {
  const dir = scratch();
  writeFileSync(join(dir, name), bytes);
  await (await page.$("#load")).uploadFile(join(dir, name));
}
// The same bytes every run: a file of noise.
function noise(length) {
  let x = 2463534242;
  return Buffer.from(Array.from({ length }, () => ((x ^= x << 13, x ^= x >>> 17, x ^= x << 5) >>> 0) & 0xff));
}
// A download of game.dat into the browser's folder (withBrowser's downloads): its bytes.
async function download(downloads, press) {
  rmSync(join(downloads, "game.dat"), { force: true });
  await press();
  await waitFor("the download", () => readdirSync(downloads).includes("game.dat"));
  await sleep(200);
  return readBytes(join(downloads, "game.dat"));
}

// A page whose storage refuses every write while window.refuse holds, as it
// does at first, played to the record game's record, named "kept", and the
// lose question that follows its refused save.
async function refusedRecord(browser, url) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    const put = IDBObjectStore.prototype.put;
    window.refuse = true;
    IDBObjectStore.prototype.put = function (...args) {
      if (window.refuse) throw new DOMException("full", "QuotaExceededError");
      return put.apply(this, args);
    };
  });
  await page.setViewport({ width: 640, height: 560 });
  await page.goto(`${url}?trace&seed=${recordSeed}`);
  await page.waitForSelector("html[data-state=ready]");
  await playPlan(page, recordPlan);
  await waitFor("the name box", () => dialog(page), 20000);
  await page.keyboard.type("kept");
  await page.keyboard.press("Enter");
  await waitFor("the lose question", async () => (await dialog(page))?.title === "Question");
  return page;
}

const tests = {
  // The window at the desktop's positions, at one and at two device pixels
  // per CSS pixel, with lines that are one device pixel line of pure black.
  async layout() {
    for (const ratio of [1, 2]) {
      await withBrowser(async ({ browser, url }) => {
        const page = await openGame(browser, url, "", ratio);
        const p = await shot(page, "#client");
        equal([p.width, p.height], [268 * ratio, 320 * ratio], `client area at ratio ${ratio}`);
        const at = (x, y) => colourName(p.at(Math.floor(x * ratio), Math.floor(y * ratio)));
        const line = (x, y) => colourName(p.at(x, y));
        // Board and preview: black lines every 16 px, face colour between; cells 1, 8 and 19 light grey.
        const { board, preview } = await cells(page);
        equal(count(board, "face"), 217, `face-coloured board cells at ratio ${ratio}`);
        equal([board[1], board[8], board[19]], ["grey", "grey", "grey"], "the three light grey cells");
        equal(count(preview, "face"), 12, "face-coloured preview cells");
        for (const x of [0, 16, 80, 176]) equal(at(x, 100.5), "black", `board line at x ${x}`);
        for (const y of [0, 16, 160, 304]) equal(at(100.5, y), "black", `board line at y ${y}`);
        equal(at(176 + 1, 100.5), "face", "right of the board's last line");
        equal(at(100.5, 320 - 0.5), "face", "below the board's last line");
        for (const x of [192, 208, 256]) equal(at(x, 40.5), "black", `preview line at x ${x}`);
        equal(at(200.5, 48 + 1), "face", "below the preview");
        // A line is exactly `ratio` device pixels wide, with nothing blurred beside it.
        const lineWidth = [...Array(16 * ratio).keys()].filter((dx) => line(16 * ratio + dx, Math.floor(100.5 * ratio)) === "black").length;
        equal(lineWidth, ratio, `device pixels across a grid line at ratio ${ratio}`);
        const blurred = [...Array(268 * ratio).keys()].filter(
          (x) => !["black", "face", "grey"].includes(line(x, Math.floor(100.5 * ratio))) && x < 177 * ratio).length;
        equal(blurred, 0, `blurred pixels across the board at ratio ${ratio}`);
        // Frames and the score box at their places.
        const frameLine = (x, y) => p.at(Math.floor(x * ratio), Math.floor(y * ratio)).join() === "165,165,165";
        for (const top of [80, 128]) {
          check(frameLine(184, top + 20) && frameLine(264, top + 20), `frame at ${top}: its sides at x 184 and 264`);
          check(frameLine(230, top + 40) && frameLine(230, top + 6), `frame at ${top}: its top at ${top + 6}, bottom at ${top + 40}`);
        }
        for (const [x, y] of [[184, 300], [256, 300], [220, 288], [220, 312]]) {
          equal(at(x, y), "black", `score box border at ${x},${y}`);
        }
        equal(at(190, 295), "face", "inside the score box, beside the score");
        // The captions and the menu bar.
        equal(await page.$$eval(".legend", (l) => l.map((e) => e.textContent)), ["最高分", "姓名"], "frame captions");
        equal(await caption(page, "Label2"), "0", "score");
        equal(await caption(page, "Label4"), "0", "best score");
        equal(await page.$eval(".titlebar .caption", (e) => e.textContent), "Quellon", "window caption");
        const menu = await page.evaluate(() => [...document.querySelectorAll(".menu")].map((m) => {
          const r = m.querySelector(".title").getBoundingClientRect();
          const w = document.querySelector("#client").getBoundingClientRect();
          return [m.querySelector(".title").textContent, Math.round(w.top - r.bottom) >= 0, r.left >= w.left];
        }));
        equal(menu, [["Game", true, true], ["Help", true, true]], "menu bar above the client area");
        const bar = await shot(page, "#menubar");
        const ink = (x0, x1) => [...Array((x1 - x0) * ratio).keys()].some((dx) =>
          [...Array(bar.height).keys()].some((y) => bar.at(x0 * ratio + dx, y)[0] < 100));
        const titles = await page.$$eval(".menu > .title", (t) => t.map((e) => {
          const r = e.getBoundingClientRect(), b = document.querySelector("#menubar").getBoundingClientRect();
          return [Math.round(r.left - b.left), Math.round(r.right - b.left)];
        }));
        check(titles.every(([a, b]) => ink(a, b)), "the menu titles are drawn in the menu bar");
        const items = await page.$$eval(".item", (l) => l.map((e) => e.id + ":" + e.firstElementChild.textContent +
                                                             (e.querySelector(":scope > .shortcut")?.textContent ?? "")));
        equal(items, ["conNew:NewF2", "mnuspeed:Speed", "mnule1:level1", "mnule2:level2",
                      "mnule3:level3", "mnule4:level4", "conQuit:QuitF3", "cnoAbout:About", "mnuKey:Key"], "menu items");
        equal(page.errors, [], "page errors");
      });
    }
  },

  // F2 brings a piece and its successor; "1" drops it to the floor at once;
  // nothing ticks while nothing falls.
  async play() {
    await withBrowser(async ({ browser, url }) => {
      const page = await openGame(browser, url, "seed=5");
      await page.evaluate(() => {
        window.wakeUps = 0;
        const original = window.setTimeout;
        window.setTimeout = (...a) => (++window.wakeUps, original(...a));
        window.frames = 0;
        const raf = window.requestAnimationFrame;
        window.requestAnimationFrame = (...a) => (++window.frames, raf(...a));
      });
      await sleep(400);
      equal(await page.evaluate(() => [window.wakeUps, window.frames]), [0, 0], "timers and frames while idle");
      await page.keyboard.press("F2");
      let c = await cells(page);
      equal([count(c.board, "red"), count(c.preview, "red")], [4, 4], "red cells on the board and in the preview after F2");

      const wakeUpsBefore = await page.evaluate(() => window.wakeUps);
      await page.keyboard.type("1");
      await waitFor("the lock", async () => (await locks(page)) === 1);
      const wakeUps = (await page.evaluate(() => window.wakeUps)) - wakeUpsBefore;
      const events = await trace(page);
      const key = events.find((e) => e[1] === "key" && e[2] === 49)[0];
      const ticks = events.filter((e) => e[1] === "tick" && e[0] >= key);
      const lock = ticks.find((e) => e[3] === 2);
      check(ticks.every((e) => e[4] <= e[0] + 0.01), "no tick ran before it was due");
      // The browser wakes a timer every 4 ms at best, so a 1 ms drop only
      // keeps its pace when a wake-up runs every tick that has come due. How
      // fast it is, is the benchmark's to say.
      const dropTicks = ticks.filter((e) => e[0] <= lock[0]).length;
      check(wakeUps < dropTicks, `the fast drop caught up: ${dropTicks} ticks in ${wakeUps} wake-ups`);
      c = await cells(page);
      const bottom = c.board.slice(18 * 11).map((x, i) => (x === "red" ? i : -1)).filter((i) => i >= 0);
      check(bottom.length >= 3 && bottom.every((i) => i >= 0), `the piece locked on the floor: rows 18 and 19 hold ${bottom.length} red cells`);
      equal(count(c.board, "red"), 8, "the locked piece and the next one");

      // Typed characters reach the engine from the keypad and the main keys,
      // repeats included; keys that type nothing do not.
      const typedKeys = async (act) => {
        const before = (await trace(page)).length;
        await act();
        return (await trace(page)).slice(before).filter((e) => e[1] === "key").map((e) => String.fromCodePoint(e[2]));
      };
      const keyCases = [
        // With Num Lock on, as the keypad's digits type them.
        ["keypad 4", () => pressKeypad(page, "4"), ["4"]],
        ["keypad +, answered", async () => {
          await page.keyboard.press("NumpadAdd");
          await waitFor("the pause box", () => dialog(page));
          await page.keyboard.press("n");
        }, ["+"]],
        ["a held 6, repeating", async () => {
          await page.keyboard.down("6");
          await page.keyboard.down("6");
          await page.keyboard.up("6");
        }, ["6", "6"]],
        ["Shift, arrows, Enter, Ctrl+5", async () => {
          for (const k of ["Shift", "ArrowLeft", "Enter", "Tab"]) await page.keyboard.press(k);
          await page.keyboard.down("Control");
          await page.keyboard.press("5");
          await page.keyboard.up("Control");
        }, []],
      ];
      for (const [what, act, expected] of keyCases) equal(await typedKeys(act), expected, `typed: ${what}`);

      // Quit ends the program; the page says so and starts it again.
      await page.keyboard.press("F3");
      await page.waitForSelector("#ended:not([hidden])");
      check(await page.$eval("#window", (w) => w.hidden), "the window is gone after Quit");
      const after = await page.evaluate(() => window.wakeUps);
      await sleep(300);
      equal(await page.evaluate(() => window.wakeUps), after, "no timer after the end");
      await Promise.all([page.waitForNavigation(), page.click("#again")]);
      await page.waitForSelector("html[data-state=ready]");
      equal(await page.$eval("#window", (w) => w.hidden), false, "the window again after Start");
      equal(page.errors, [], "page errors");
    });
  },

  // "+" holds the game in its box: no tick and no typed character reaches the
  // engine until Yes or No; other keys leave the box open.
  async pause() {
    await withBrowser(async ({ browser, url }) => {
      const page = await openGame(browser, url, "seed=5");
      await page.keyboard.press("F2");
      await page.keyboard.type("+");
      await waitFor("the pause box", () => dialog(page));
      equal(await dialog(page), { title: "提示", text: "  暂停....", buttons: ["Yes", "No"] }, "the pause box");
      const before = await cells(page);
      const ticksBefore = (await trace(page)).filter((e) => e[1] === "tick").length;
      await page.keyboard.type("4451x");
      await page.keyboard.press("F2");
      await page.keyboard.press("Escape");  // only Yes or No answers it
      await page.click("#client").catch(() => {});
      await sleep(800);  // more than two drop periods
      check(await dialog(page), "the pause box stays open for other keys and Escape");
      equal((await trace(page)).filter((e) => e[1] === "tick").length, ticksBefore, "ticks under the box");
      equal(await cells(page), before, "the board under the box");
      await page.keyboard.press("y");
      await waitFor("the box to close", async () => !(await dialog(page)));
      await waitFor("the piece to fall again", async () => JSON.stringify(await cells(page)) !== JSON.stringify(before));
      const after = await cells(page);
      const column = (b) => b.findIndex((x) => x === "red") % 11;
      equal(column(after.board), column(before.board), "the keys typed under the box did not move the piece");

      // The About and Key boxes: OK only, and Escape answers them.
      await chooseMenu(page, "conHelp", "mnuKey");
      equal(await dialog(page), { title: "帮助", text: "小键盘4----左\n小键盘5----右\n小键盘6----变换\n小键盘1----快速下移\n小键盘“+”----暂停\n小键盘“-”----重玩", buttons: ["OK"] }, "the key box");
      check(await page.$("#modal .info-icon"), "the key box has the information icon");
      await page.keyboard.press("Escape");
      await chooseMenu(page, "conHelp", "cnoAbout");
      const about = await dialog(page);
      check(about.title === "信息" && about.text.startsWith("Quellon.ver 1.0\n\n"), `the About box: ${JSON.stringify(about)}`);
      await page.keyboard.press("Enter");
      check(!(await dialog(page)), "Enter answers the About box");

      // An open menu takes the typed keys, "+" included, until Escape closes it.
      const keysTyped = async () => (await trace(page)).filter((e) => e[1] === "key").length;
      const openMenus = () => page.$$eval(".menu.open", (m) => m.map((e) => e.dataset.menu));
      for (const [menu, hover] of [["conGame", "mnuspeed"], ["conHelp", null]]) {
        const keysBefore = await keysTyped();
        await page.click(`.menu[data-menu=${menu}] > .title`);
        if (hover) await page.hover(`#${hover}`);
        await page.keyboard.type("4451+-6");
        await sleep(100);
        equal(await keysTyped(), keysBefore, `typed keys reaching the engine while ${menu} is open`);
        check(!(await dialog(page)), `no pause box from "+" typed while ${menu} is open`);
        equal(await openMenus(), [menu], `${menu} stays open while keys are typed`);
        await page.keyboard.press("Escape");
        equal(await openMenus(), [], `Escape closes ${menu}`);
        await page.keyboard.type("6");
        equal(await keysTyped(), keysBefore + 1, `a key after Escape reaches the engine (${menu})`);
        // The keypad's 4 without Num Lock is the Left arrow (as Chromium
        // sends it): it takes the keyboard into the menus, one more Escape
        // back to the game.
        await page.click(`.menu[data-menu=${menu}] > .title`);
        await page.keyboard.press("Numpad4");
        await sleep(100);
        equal(await keysTyped(), keysBefore + 1, `the keypad's 4 in ${menu}`);
        equal((await openMenus()).length, 1, `a menu stays open after the keypad's 4 in ${menu}`);
        await page.keyboard.press("Escape");
        await page.keyboard.press("Escape");
        equal(await openMenus(), [], `two Escapes close the menus after an arrow in ${menu}`);
        await page.keyboard.type("6");
        equal(await keysTyped(), keysBefore + 2, `a key after the menus reaches the engine (${menu})`);
      }
      equal(page.errors, [], "page errors");
    });
  },

  // What the player types while the restart's read of game.dat is still
  // under way waits for it and then takes effect, in order, as on the
  // desktop. The reads here take 80 ms more than the browser's own, and are
  // held until the key has come.
  async slow() {
    const settled = (page) => page.evaluate(() => window.quellonSettled());
    // "-", then `key` 20 ms later, while the read is held.
    const duringRead = async (page, key) => {
      await holdReads(page);
      await page.keyboard.type("-");
      await sleep(20);
      if (key) await page.keyboard.press(key);
      check(!(await settled(page)), `the read is still under way when ${key} comes`);
      await releaseReads(page);
      await waitFor("the read", () => settled(page));
    };
    const redColumns = (c) => [...new Set(c.board.map((x, i) => (x === "red" ? i % 11 : -1)).filter((i) => i >= 0))];
    // After "66" and "-" the kept T is not drawn; "4" moves it one column
    // left, drawing nothing, and "6" draws it where it then is.
    const turned = async (page, key) => {
      await page.keyboard.type("66");
      await duringRead(page, key);
      await page.keyboard.type("6+");
      await waitFor("the pause box", () => dialog(page));
      return redColumns(await cells(page));
    };
    const cases = [
      ["+", async (page) => {
        await duringRead(page, "+");
        await waitFor("the pause box", () => dialog(page));
        equal((await dialog(page)).title, "提示", "the pause box after the read");
      }],
      ["F2", async (page) => {
        await duringRead(page, "F2");
        await waitFor("the new piece", async () => count((await cells(page)).board, "red") === 4);
      }],
      ["4", async (page, { browser, url }) => {
        const moved = await turned(page, "4");
        const other = await openGame(browser, url, "seed=1", 1, 80);
        await other.keyboard.press("F2");
        const still = await turned(other, null);
        check(still.length > 0, `the turned T is drawn: columns ${JSON.stringify(still)}`);
        equal(moved, still.map((c) => c - 1), "\"4\" during the read moved the T one column left");
        equal(other.errors, [], "page errors");
      }],
    ];
    await withBrowser(async (context) => {
      for (const [key, took] of cases) {
        const page = await openGame(context.browser, context.url, "seed=1", 1, 80);
        await page.keyboard.press("F2");
        await took(page, context);
        equal(page.errors, [], `page errors (${key})`);
        await page.close();
      }
    });
  },

  // A record in the page: the name box, the very bytes the desktop writes
  // for the same game, the record after a reload; its file read by the
  // desktop, and the desktop's file loaded back into the page.
  async record() {
    const name = '测试 a"b';
    const desk = scratch();
    desktop(desk, desktopScript(recordPlan, name, "no"), recordSeed);
    const expected = readBytes(join(desk, "game.dat"));
    await withBrowser(async ({ browser, url, downloads }) => {
      const page = await openGame(browser, url, `seed=${recordSeed}`);
      await playPlan(page, recordPlan);
      await waitFor("the name box", () => dialog(page), 20000);
      equal((await dialog(page)).buttons, ["OK", "Cancel"], "the name box's buttons");
      await page.keyboard.type(name);
      await page.keyboard.press("Enter");
      await waitFor("the lose question", async () => (await dialog(page))?.title === "Question");
      equal(await dialog(page), { title: "Question", text: "    lose!   Once more?", buttons: ["Yes", "No"] }, "the lose question");
      equal(await stored(page), expected, "the stored bytes against the desktop's file");
      const sounds = (await trace(page)).filter((e) => e[1] === "sound").map((e) => e[2]);
      equal(sounds, ["fire.wav", "applause.wav"], "the sounds of the row and of the record");
      await page.keyboard.press("y");
      await waitFor("the rebuilt window", async () => !(await dialog(page)));
      equal([await caption(page, "Label4"), await caption(page, "Label5")], ["10", "测试 ab"], "the record after Yes");

      await page.reload();
      await page.waitForSelector("html[data-state=ready]");
      equal([await caption(page, "Label4"), await caption(page, "Label5")], ["10", "测试 ab"], "the record after a reload");

      // Download, and the desktop reads the very file.
      await page.click("#download");
      await waitFor("the download", () => readdirSync(downloads).includes("game.dat"));
      await waitFor("the whole download", () => readBytes(join(downloads, "game.dat")).length === expected.length);
      equal(readBytes(join(downloads, "game.dat")), expected, "the downloaded bytes");
      equal(desktopRecord(downloads), { best: "10", name: "测试 ab" }, "the desktop's reading of the download");

      // And back: the desktop's own record, loaded from a file.
      const back = scratch();
      writeFileSync(join(back, "game.dat"), "70,\"桌面 desk\"\r\n");
      const input = await page.$("#load");
      await input.uploadFile(join(back, "game.dat"));
      await waitFor("the load", async () => (await stored(page))?.toString() === "70,\"桌面 desk\"\r\n");
      await page.reload();
      await page.waitForSelector("html[data-state=ready]");
      equal([await caption(page, "Label4"), await caption(page, "Label5")], ["70", "桌面 desk"], "the desktop's record in the page");
      equal(page.errors, [], "page errors");
    });
  },

  // Two tabs: the one that saves a lower score leaves the other's record in
  // place, shows its own labels until its restart, and the record after it.
  // The tab goes away (pagehide) with the name box open: the record is kept
  // with what was typed so far and the game ends, as after No.
  async leave() {
    const desk = scratch();
    desktop(desk, desktopScript(recordPlan, "半", "no"), recordSeed);
    const expected = readBytes(join(desk, "game.dat"));
    await withBrowser(async ({ browser, url }) => {
      const page = await openGame(browser, url, `seed=${recordSeed}`);
      await playPlan(page, recordPlan);
      await waitFor("the name box", () => dialog(page), 20000);
      await page.keyboard.type("半");
      // The event a closing tab gets, without closing it: what the save
      // does after it can then be seen.
      await page.evaluate(() => dispatchEvent(new PageTransitionEvent("pagehide", { persisted: false })));
      await waitFor("the save", async () => (await stored(page))?.length === expected.length);
      equal(await stored(page), expected, "the record with the name typed so far");
      equal(await dialog(page), null, "neither the name box nor the lose question is left open");
      equal(page.errors, [], "page errors");
    });
  },

  async tabs() {
    await withBrowser(async ({ browser, url }) => {
      const low = await openGame(browser, url, "seed=4");
      const high = await openGame(browser, url, `seed=${recordSeed}`);
      await high.bringToFront();
      await playPlan(high, recordPlan);
      await waitFor("the name box", () => dialog(high), 20000);
      await high.keyboard.type("high");
      await high.keyboard.press("Enter");
      await waitFor("the lose question", () => dialog(high));
      const record = await stored(high);
      equal(record?.toString(), "10,\"high\"\r\n", "the first tab's record");

      await low.bringToFront();
      await low.keyboard.press("F2");
      for (let piece = 0; !(await dialog(low)); ++piece) {
        check(piece < 40, "the second tab's game ends");
        if (piece >= 40) return;
        await low.keyboard.type("1");
        await waitFor("a lock or the box", async () => (await locks(low)) > piece || (await dialog(low)));
      }
      equal((await dialog(low)).title, "Question", "the second tab ends without a record");
      equal(await stored(low), record, "the record after the lower save");
      equal(await caption(low, "Label4"), "0", "the second tab's own best score until its restart");
      await low.keyboard.press("y");
      await waitFor("the restart", async () => !(await dialog(low)));
      equal([await caption(low, "Label4"), await caption(low, "Label5")], ["10", "high"], "the record after the restart");
      equal([...high.errors, ...low.errors], [], "page errors");
    });
  },

  // A save waits for another tab's hold on game.dat and then compares with
  // what that tab wrote meanwhile, not with what it read before.
  async lock() {
    await withBrowser(async ({ browser, url }) => {
      const other = await openGame(browser, url);
      const saver = await openGame(browser, url, `seed=${recordSeed}`);
      await playPlan(saver, recordPlan);
      await waitFor("the name box", () => dialog(saver), 20000);
      await saver.keyboard.type("late");
      await other.evaluate(() => new Promise((held) => {
        navigator.locks.request("quellon/game.dat", () => new Promise((release) => {
          window.releaseGameDat = release;
          held();
        }));
      }));
      await saver.bringToFront();
      await saver.keyboard.press("Enter");
      await sleep(300);
      equal(await dialog(saver), null, "no lose question while the other tab holds game.dat");
      await store(other, "20,\"held\"\r\n");
      await other.evaluate(() => window.releaseGameDat());
      await waitFor("the lose question", async () => (await dialog(saver))?.title === "Question");
      equal((await stored(saver))?.toString(), "20,\"held\"\r\n", "the other tab's higher record after the save");
      equal(await saver.$eval("#status", (e) => e.textContent),
            "Another tab saved a higher record meanwhile, a best score of 20 held by \"held\": it stays.",
            "the status line on the higher record");
      await saver.keyboard.press("y");
      await waitFor("the restart", async () => !(await dialog(saver)));
      equal([await caption(saver, "Label4"), await caption(saver, "Label5")], ["20", "held"], "the record after the restart");
      equal([...saver.errors, ...other.errors], [], "page errors");
    });
  },

  // A tab that reaches the score that another tab saved after it loaded
  // asks for a name, but the record stays with whoever reached it first.
  async tie() {
    await withBrowser(async ({ browser, url }) => {
      const other = await openGame(browser, url);
      const saver = await openGame(browser, url, `seed=${recordSeed}`);
      await saver.bringToFront();
      await playPlan(saver, recordPlan);
      await waitFor("the name box", () => dialog(saver), 20000);
      await store(other, "10,\"first\"\r\n");
      await saver.keyboard.type("late");
      await saver.keyboard.press("Enter");
      await waitFor("the lose question", async () => (await dialog(saver))?.title === "Question");
      equal((await stored(saver))?.toString(), "10,\"first\"\r\n", "the first record after the tying save");
      equal(await saver.$eval("#status", (e) => e.textContent),
            "Another tab saved a best score of 10 held by \"first\" meanwhile, and a tie does not take a record: it " +
            "stays with the one who reached it first.", "the status line on the tie");
      await saver.keyboard.press("y");
      await waitFor("the restart", async () => !(await dialog(saver)));
      equal([await caption(saver, "Label4"), await caption(saver, "Label5")], ["10", "first"], "the record after the restart");
      equal([...saver.errors, ...other.errors], [], "page errors");
    });
  },

  // Files of every kind, loaded into the page (past the question, for those
  // that are not a line as the game writes it or that lower the record),
  // read as the desktop reads them; one too big for a game.dat leaves the
  // record alone.
  async files() {
    const cases = [
      ["utf8", Buffer.from("120,\"abc\"\r\n"), false],
      ["gb18030", Buffer.from([0x38, 0x30, 0x2c, 0x22, 0xb2, 0xe2, 0xca, 0xd4, 0x22, 0x0d, 0x0a]), true],
      ["invalid in both", Buffer.from([0x35, 0x2c, 0x22, 0x81, 0x20, 0xff, 0x22]), true],
      ["score only", Buffer.from("80\r\n"), true],
      ["not a score", Buffer.from("\" 120 \",\"x\""), true],
      ["too big a score", Buffer.from("2147483648,\"big\"\r\n"), true],
      ["empty", Buffer.alloc(0), true],
      ["lone CRs and quotes", Buffer.from("9,ab\"c\rnext"), true],
    ];
    await withBrowser(async ({ browser, url }) => {
      const page = await openGame(browser, url);
      for (const [what, bytes, asks] of cases) {
        const dir = scratch();
        writeFileSync(join(dir, "game.dat"), bytes);
        await (await page.$("#load")).uploadFile(join(dir, "game.dat"));
        await waitFor(`the load of ${what}`, async () => (await stored(page))?.equals(bytes) || (await asked(page)));
        equal(await asked(page), asks, `${what}: the page asks before it replaces the record`);
        if (asks) {
          await page.click("#replace");
          await waitFor(`the load of ${what}`, async () => (await stored(page))?.equals(bytes));
        }
        await page.reload();
        await page.waitForSelector("html[data-state=ready]");
        const shown = { best: await caption(page, "Label4"), name: await caption(page, "Label5") };
        equal(shown, desktopRecord(dir), `${what}: the page against the desktop`);
      }
      const dir = scratch();
      const big = Buffer.alloc((1 << 20) + 1, 0x31);
      writeFileSync(join(dir, "game.dat"), big);
      const before = await stored(page);
      await (await page.$("#load")).uploadFile(join(dir, "game.dat"));
      await waitFor("the refusal", async () => /too big/.test(await caption(page, "status")));
      equal(await stored(page), before, "a file too big leaves the stored record alone");
      equal(page.errors, [], "page errors");
    });
  },

  // Where the game cannot start, a paragraph in the page says why and what
  // to do; under the strict policy it starts with nothing blocked.
  async serving() {
    await withBrowser(async ({ browser, url }) => {
      const page = await openGame(browser, url);
      // In the page as served: scripts may still set styles through the CSSOM,
      // which the policy allows (the touch layout's scale, a box's place).
      const served = await page.evaluate(async () => (await fetch(location.href)).text());
      equal((served.match(/<script(?![^>]*\bsrc=)[^>]*>|<style\b|\sstyle=/g) ?? []).length, 0,
            "inline scripts and styles");
      equal(await shown(page, "problem"), null, "no problem shown when served as it should be");
      equal(page.errors, [], "page errors under the policy");
      const local = await browser.newPage();
      await local.goto(`file://${process.env.QUELLON_SITE}/index.html`);
      const text = await waitFor("the file:// paragraph", () => shown(local, "problem"));
      check(/web server/.test(text) && /scripts\/web\.sh/.test(text), `file:// says how to serve the folder: ${text}`);
      equal(await local.$eval("#window", (e) => e.hidden), true, "no window from file://");
    });
    await withBrowser(async ({ browser, url }) => {
      const page = await browser.newPage();
      await page.goto(url);
      const text = await waitFor("the paragraph on the type", () => shown(page, "problem"));
      check(/server at 127\.0\.0\.1/.test(text) && /"text\/plain"/.test(text) && /application\/wasm/.test(text) &&
            !/cannot start in this browser/.test(text), `a wrong type blames the server: ${text}`);
    }, { types: { ".wasm": "text/plain" } });
    // Under a sub-path of a server, as a static host puts it.
    await withBrowser(async ({ browser, url }) => {
      const page = await openGame(browser, `${url}${basename(process.env.QUELLON_SITE)}/`);
      equal(await caption(page, "Label4"), "0", "the window under a sub-path");
      equal(page.errors, [], "page errors under a sub-path");
    }, { root: dirname(process.env.QUELLON_SITE) });
  },

  // Storage missing, refusing to open, to save or to read back: the player
  // is told, the window keeps this visit's record, and the download gives
  // it; at the end of the program, a record the storage did not keep is said
  // and offered for download.
  async storage() {
    const cases = [
      ["no IndexedDB", () => Object.defineProperty(window, "indexedDB", { value: undefined }), /cannot read/, false],
      ["open throws", () => (IDBFactory.prototype.open = () => { throw new DOMException("denied", "SecurityError"); }),
       /cannot read game\.dat: denied/, false],
      ["put fails", () => (IDBObjectStore.prototype.put = () => { throw new DOMException("full", "QuotaExceededError"); }),
       null, false],
      ["get fails", () => (IDBObjectStore.prototype.get = () => { throw new DOMException("unreadable", "UnknownError"); }),
       /cannot read game\.dat: unreadable/, true],
    ];
    for (const [i, [what, breakIt, atStart, written]] of cases.entries()) {
      await withBrowser(async ({ browser, url, downloads }) => {
        const page = await browser.newPage();
        await page.evaluateOnNewDocument(breakIt);
        await page.setViewport({ width: 640, height: 560 });
        await page.goto(`${url}?trace&seed=${recordSeed}`);
        await page.waitForSelector("html[data-state=ready]");
        const warning = await shown(page, "warning");
        check(atStart ? atStart.test(warning ?? "") : warning === null, `${what}: the warning at the start: ${warning}`);
        if (atStart) {
          await page.click("#download");
          const told = await waitFor("the answer", () => page.$eval("#status", (e) => e.textContent));
          check(/There is no record to download: the browser's storage/.test(told), `${what}: the download's answer: ${told}`);
        }
        await playPlan(page, recordPlan);
        await waitFor("the name box", () => dialog(page), 20000);
        await page.keyboard.type("kept");
        await page.keyboard.press("Enter");
        await waitFor("the lose question", async () => (await dialog(page))?.title === "Question");
        check(/The browser's storage .*Download game\.dat/.test(await shown(page, "warning") ?? ""),
              `${what}: the warning after the save`);
        await page.keyboard.press("y");
        await waitFor("the restart", async () => !(await dialog(page)));
        equal([await caption(page, "Label4"), await caption(page, "Label5")], ["10", "kept"], `${what}: the record after the restart`);
        const bytes = await download(downloads, () => page.click("#download"));
        equal(bytes.toString(), "10,\"kept\"\r\n", `${what}: the download`);
        // The end, by Quit or by the close box, with the record kept or not.
        if (i % 2) await page.click("#close");
        else await page.keyboard.press("F3");
        await page.waitForSelector("#ended:not([hidden])");
        // A record the storage refused is tried once more as the program ends.
        await page.waitForFunction(() => window.quellonSettled(), { timeout: 10000 });
        if (written) {
          equal(await shown(page, "file"), null, `${what}: no download offered at the end of a kept record`);
        } else {
          const told = await shown(page, "status");
          check(/The record of this visit, a best score of 10 held by "kept", is not in the browser's storage: "Download game\.dat" keeps it/
                  .test(told ?? ""), `${what}: the end says the record is not kept: ${told}`);
          const atEnd = await download(downloads, () => page.click("#download"));
          equal(atEnd.toString(), "10,\"kept\"\r\n", `${what}: the download at the end`);
        }
      });
    }
  },

  // A save the storage refused, and then a storage that works again: the
  // restart's read first tries the record once more, as a save compares with
  // what the storage holds, not with the visit's record, so that a higher
  // record another tab saved meanwhile stays; and where the storage still
  // refuses it, the window goes on showing it. Ended instead (No), the
  // program tries it once more and says nothing when that works.
  async refused() {
    const cases = [
      ["the storage works again", async () => {}, "10,\"kept\"\r\n", ["10", "kept"], /^$/],
      ["the storage works again by the end", async () => {}, "10,\"kept\"\r\n", null, null],
      ["another tab's higher record meanwhile", (page) => store(page, "20,\"other\"\r\n"), "20,\"other\"\r\n",
       ["20", "other"], /^Another tab saved a higher record meanwhile, a best score of 20 held by "other": it stays\.$/],
      ["another tab's lower record meanwhile", (page) => store(page, "5,\"low\"\r\n"), "10,\"kept\"\r\n",
       ["10", "kept"], /^$/],
      ["still refused, over a lower record", async (page) => {
        await store(page, "5,\"low\"\r\n");
        await page.evaluate(() => (window.refuse = true));
      }, "5,\"low\"\r\n", ["10", "kept"], /^$/],
    ];
    for (const [what, meanwhile, file, labels, says] of cases) {
      await withBrowser(async ({ browser, url, downloads }) => {
        const page = await refusedRecord(browser, url);
        equal(await stored(page), null, `${what}: nothing stored by the refused save`);
        await page.evaluate(() => (window.refuse = false));
        await page.$eval("#status", (e) => (e.textContent = ""));
        await meanwhile(page);
        if (!labels) {
          await page.keyboard.press("n");
          await page.waitForSelector("#ended:not([hidden])");
          await waitFor("the end's try", () => page.evaluate(() => window.quellonSettled()));
          equal((await stored(page))?.toString(), file, `${what}: the storage after the end`);
          equal(await shown(page, "file"), null, `${what}: nothing said or offered at the end`);
          return;
        }
        await page.keyboard.press("y");
        await waitFor("the restart", async () => !(await dialog(page)) && (await page.evaluate(() => window.quellonSettled())));
        equal((await stored(page))?.toString(), file, `${what}: the storage after the restart`);
        equal([await caption(page, "Label4"), await caption(page, "Label5")], labels, `${what}: the window after the restart`);
        const said = await page.$eval("#status", (e) => e.textContent);
        check(says.test(said), `${what}: the status line: ${said}`);
        // The download gives the record the window shows: the stored one, or the one refused.
        const bytes = await download(downloads, () => page.click("#download"));
        equal(bytes.toString(), `${labels[0]},"${labels[1]}"\r\n`, `${what}: the download`);
      });
    }
  },

  // A file the player loads in place of a record the storage refused: the
  // question names the refused record, and once the player replaces it the
  // file is the record, which no retry of the refused one overwrites. A
  // file the storage refuses in turn is held as that record was.
  async replaced() {
    await withBrowser(async ({ browser, url }) => {
      const page = await refusedRecord(browser, url);
      await page.keyboard.press("y");
      await waitFor("the restart", async () => !(await dialog(page)) && (await page.evaluate(() => window.quellonSettled())));
      // "-" ends the game that Yes began: a window with no game under way.
      await page.keyboard.type("-");
      await waitFor("the restart's read", () => page.evaluate(() => window.quellonSettled()));
      equal([await caption(page, "Label4"), await caption(page, "Label5")], ["10", "kept"], "the refused record shown");

      await upload(page, "game.dat", Buffer.from("30,\"held\"\r\n"));
      await waitFor("the refusal", async () => /refused game\.dat/.test(await page.$eval("#status", (e) => e.textContent)));
      await waitFor("the read", () => page.evaluate(() => window.quellonSettled()));
      equal([await caption(page, "Label4"), await caption(page, "Label5")], ["30", "held"], "a refused file is held");
      equal(await stored(page), null, "nothing stored");

      await page.evaluate(() => (window.refuse = false));
      await upload(page, "game.dat", Buffer.from("5,\"low\"\r\n"));
      await waitFor("the question", () => asked(page));
      check(/would lower the stored record, a best score of 30 held by "held"/.test(
              await page.$eval("#status", (e) => e.textContent)), "the question names the record held");
      await page.click("#replace");
      await waitFor("the load", () => loadedAs(page, "a best score of 5 held by \"low\"."));
      equal([await caption(page, "Label4"), await caption(page, "Label5")], ["5", "low"], "the window after Replace");
      await page.keyboard.type("-");
      await waitFor("the restart's read", () => page.evaluate(() => window.quellonSettled()));
      equal((await stored(page))?.toString(), "5,\"low\"\r\n", "the file the player chose, after a restart");
      equal([await caption(page, "Label4"), await caption(page, "Label5")], ["5", "low"], "the window after a restart");
    });
  },

  // A file that is not a record as the game writes it, or that lowers the
  // record, is shown and replaces nothing until the player says so; a good
  // one shows at once in a window with no game under way.
  async load() {
    const keep = "50,\"keep\"\r\n";
    const bom = Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from("120,\"bom\"\r\n")]);
    const cases = [
      ["empty", Buffer.alloc(0), /It is empty/],
      ["noise", noise(4096), /4096 bytes/],
      ["negative", Buffer.from("-5,\"neg\""), /-5,"neg"/],
      ["huge", Buffer.from("99999999999,\"huge\""), /99999999999,"huge"/],
      ["byte order mark", bom, /\\xef\\xbb\\xbf120,"bom"\\x0d\\x0a/],
      ["unclosed quote", Buffer.from("\"120,abc"), /"120,abc/],
      ["lower", Buffer.from("20,\"low\"\r\n"), /would lower the stored record, a best score of 50 held by "keep"/],
    ];
    await withBrowser(async ({ browser, url }) => {
      const page = await openGame(browser, url);
      await store(page, keep);
      await page.reload();
      await page.waitForSelector("html[data-state=ready]");
      for (const [what, bytes, says] of cases) {
        await upload(page, "game.dat", bytes);
        await waitFor(`the question on ${what}`, () => asked(page));
        const text = await page.$eval("#status", (e) => e.textContent);
        check(says.test(text) && /The game reads it as a best score of/.test(text), `${what}: what the file holds: ${text}`);
        await page.click("#keep");
        await waitFor("the answer", async () => !(await asked(page)));
        equal((await stored(page))?.toString(), keep, `${what}: the record after Keep`);
        equal(await caption(page, "Label4"), "50", `${what}: the window after Keep`);
      }
      // Confirmed, a doubtful file goes in; a good one without a question,
      // and the window shows each at once.
      await upload(page, "game.dat", Buffer.from("20,\"low\"\r\n"));
      await waitFor("the question", () => asked(page));
      await page.click("#replace");
      await waitFor("the replaced record", () => loadedAs(page, "a best score of 20 held by \"low\"."));
      equal((await stored(page))?.toString(), "20,\"low\"\r\n", "the storage after Replace");
      equal([await caption(page, "Label4"), await caption(page, "Label5")], ["20", "low"], "the window after Replace");
      await upload(page, "game.dat", Buffer.from("60,\"more\"\r\n"));
      await waitFor("the higher record", () => loadedAs(page, "a best score of 60 held by \"more\"."));
      equal((await stored(page))?.toString(), "60,\"more\"\r\n", "the storage after the load");
      equal(await asked(page), false, "no question for a higher record as the game writes it");
      equal([await caption(page, "Label4"), await caption(page, "Label5")], ["60", "more"], "the window after the load");
      // During a game the window keeps its record until the next one.
      await page.keyboard.press("F2");
      await upload(page, "game.dat", Buffer.from("70,\"next\"\r\n"));
      await waitFor("the load in a game", async () => (await stored(page))?.toString() === "70,\"next\"\r\n");
      equal(await caption(page, "Label4"), "60", "the window during a game");
      equal(page.errors, [], "page errors");
    });
  },

  // The longest name the page saves reads back through its own loader,
  // and the Enter that ends a composition leaves the name box open.
  async names() {
    await withBrowser(async ({ browser, url }) => {
      const page = await openGame(browser, url, `seed=${recordSeed}`);
      await playPlan(page, recordPlan);
      await waitFor("the name box", () => dialog(page), 20000);
      await page.keyboard.type("zhang");
      await page.$eval(".dialog input", (field) => {
        field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", isComposing: true, bubbles: true }));
        field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", keyCode: 229, bubbles: true }));
      });
      await sleep(100);
      equal((await dialog(page))?.buttons, ["OK", "Cancel"], "the name box after a composition's Enter");
      // What a screen reader is told of the name box.
      const nodes = [];
      const walk = (n) => (nodes.push(n), (n.children ?? []).forEach(walk));
      walk(await page.accessibility.snapshot());
      const box = nodes.find((n) => n.role === "dialog");
      equal([box?.name, box?.description], ["Quellon", "输入你的名字："], "the name box's name and description");
      equal(nodes.filter((n) => n.role === "textbox").map((n) => [n.name, n.focused]), [["输入你的名字：", true]],
            "the name field, named by its prompt");
      // A NUL typed is gone at once.
      await page.$eval(".dialog input", (field) => {
        field.select();
        document.execCommand("insertText", false, "a\0b");
      });
      equal(await page.$eval(".dialog input", (field) => field.value), "ab", "a NUL typed into the name");
      // A paste of 1 + 3k bytes with a NUL: the limit falls inside a
      // character, which goes whole, and the status line says so.
      const name = "a\0" + "中".repeat(400000);
      await page.$eval(".dialog input", (field, text) => {
        field.select();
        document.execCommand("insertText", false, text);
      }, name);
      const largest = 1 << 20;
      const kept = "a" + "中".repeat((largest - 64 - 1 - 2) / 3);
      check(await page.$eval(".dialog input", (field, expected) => field.value === expected, kept),
            "the name box holds the paste cut at a character, without the NUL");
      equal(await page.$eval("#status", (e) => e.textContent),
            `The name was cut to its first ${kept.length} characters: a name holds at most 1 MiB.`, "the cut said");
      await page.keyboard.press("Enter");
      await waitFor("the lose question", async () => (await dialog(page))?.title === "Question", 20000);
      const bytes = await stored(page);
      equal(bytes?.length, Buffer.byteLength(`10,"${kept}"\r\n`), "the saved file's length");
      check(bytes?.toString() === `10,"${kept}"\r\n`, "the saved file is the name cut at a character");
      await page.keyboard.press("y");
      await waitFor("the restart", async () => !(await dialog(page)));
      await store(page, "");
      await upload(page, "game.dat", bytes);
      await waitFor("the load's message", () => loadedAs(page, ""));
      equal((await stored(page))?.length, bytes.length, "the stored file's length after the load");
      equal(await asked(page), false, "no question for the page's own file");
      equal((await caption(page, "Label5")) === kept, true, "the name in the window after the load");
      equal(page.errors, [], "page errors");
    });
  },

  // The menus by keyboard alone, as a desktop's: F10 or Alt takes the menu
  // bar, the arrows move, Enter chooses, Escape goes back a level and then
  // to the game; what a screen reader is told, from the accessibility tree.
  async menus() {
    const tree = async (page) => {
      const nodes = [];
      const walk = (n, path) => {
        nodes.push({ ...n, path });
        for (const c of n.children ?? []) walk(c, [...path, n.role]);
      };
      walk(await page.accessibility.snapshot({ interestingOnly: false }), []);
      return nodes;
    };
    const node = (nodes, role, name) => nodes.find((n) => n.role === role && n.name === name);
    const focused = async (page) => {
      const n = (await tree(page)).find((e) => e.focused && e.role !== "RootWebArea");
      return n ? `${n.role} ${n.name}` : null;
    };
    const keysTyped = async (page) => (await trace(page)).filter((e) => e[1] === "key").length;
    await withBrowser(async ({ browser, url }) => {
      const page = await openGame(browser, url, "seed=5");
      let nodes = await tree(page);
      // The window's parts, named.
      const bar = node(nodes, "menubar", "Menu");
      check(bar, "a menu bar");
      equal(bar?.children?.filter((c) => c.role === "menuitem").map((c) => [c.name, c.haspopup, c.expanded]),
            [["Game", "menu", false], ["Help", "menu", false]], "the menu bar's titles");
      check(node(nodes, "button", "Close"), "the close box is a button named Close");
      for (const [name, value] of [["最高分", "0"], ["姓名", null], ["Score", "0"]]) {
        const group = node(nodes, "group", name);
        check(group, `a group named ${name}`);
        if (value !== null) {
          const texts = nodes.filter((n) => n.role === "StaticText" && n.path.includes("group") && n.name === value);
          check(texts.length > 0, `the value under ${name}`);
        }
      }
      const language = (selector) => page.$eval(selector, (e) => e.closest("[lang]").lang);
      equal(await Promise.all(["html", "#Label4", "#menubar", "#conNew", "#close", "#download", "#status", "#ended"].map(language)),
            ["zh-CN", "zh-CN", "en", "en", "en", "en", "en", "en"], "the languages of the parts");

      // Speed ▸ level4: F10, Down opens Game on New, Down to Speed, Right
      // opens it, End to level4, Enter.
      const before = await keysTyped(page);
      await page.keyboard.press("F10");
      equal(await focused(page), "menuitem Game", "F10 takes the menu bar");
      await page.keyboard.type("4");  // the menus', not the game's
      equal(await keysTyped(page), before, "a digit typed in the menu bar");
      await page.keyboard.press("ArrowDown");
      equal(await focused(page), "menuitem New", "Down opens Game on its first item");
      await page.keyboard.press("ArrowDown");
      equal(await focused(page), "menuitem Speed", "Down moves to Speed");
      await page.keyboard.press("ArrowRight");
      nodes = await tree(page);
      equal(node(nodes, "menuitem", "Speed")?.expanded, true, "Right opens Speed");
      equal(nodes.filter((n) => n.role === "menuitemradio").map((n) => [n.name, n.checked]),
            [["level1", false], ["level2", true], ["level3", false], ["level4", false]], "the levels before");
      equal(await focused(page), "menuitemradio level1", "the first level focused");
      for (let i = 0; i < 3; ++i) await page.keyboard.press("ArrowDown");
      equal(await focused(page), "menuitemradio level4", "three Downs to level4");
      await page.keyboard.press("ArrowDown");
      equal(await focused(page), "menuitemradio level1", "Down from the last level wraps");
      await page.keyboard.press("ArrowUp");
      await page.keyboard.press("Enter");
      equal(await page.$$eval(".menu.open, .item.open", (l) => l.length), 0, "Enter closes the menus");
      equal(await page.evaluate(() => document.activeElement === document.body), true, "the focus back in the game");
      equal(await page.$$eval("[role=menuitemradio]", (l) => l.map((e) => e.getAttribute("aria-checked"))),
            ["false", "false", "false", "true"], "the engine's level after level4");
      // The game's keys are the game's again, and F2 and F3 always are.
      await page.keyboard.press("F2");
      await page.keyboard.type("4");
      equal(await keysTyped(page), before + 1, "a digit after the menus reaches the game");
      await page.keyboard.press("F10");
      await page.keyboard.press("F2");
      equal(await focused(page), null, "F2 in the menu bar leaves it");
      check(await waitFor("a tick", async () => (await trace(page)).some((e) => e[1] === "tick")), "F2 started a game");

      // Help ▸ About: Alt alone, Right to Help, Enter opens it on About,
      // Enter chooses; the box is a dialog named by its caption.
      await page.keyboard.press("Alt");
      equal(await focused(page), "menuitem Game", "Alt takes the menu bar");
      await page.keyboard.press("ArrowRight");
      equal(await focused(page), "menuitem Help", "Right moves to Help");
      await page.keyboard.press("Enter");
      equal(await focused(page), "menuitem About", "Enter opens Help on About");
      await page.keyboard.press("Enter");
      await waitFor("the About box", () => dialog(page));
      nodes = await tree(page);
      const box = nodes.find((n) => n.role === "dialog");
      equal([box?.name, box?.modal], ["信息", true], "the About box's name");
      check(box?.description?.startsWith("Quellon.ver 1.0"), `the About box's description: ${box?.description}`);
      equal(await focused(page), "button OK", "the focus on OK");
      await page.keyboard.press("Enter");
      equal(await dialog(page), null, "Enter answers About");
      equal(await page.evaluate(() => document.activeElement === document.body), true, "the focus back after the box");

      // Escape goes back one level at a time; Alt and F10 leave from anywhere.
      const opened = () => page.$$eval(".menu.open, .item.open", (l) => l.map((e) => e.dataset.menu ?? e.id));
      await page.keyboard.press("F10");
      await page.keyboard.press("ArrowDown");
      await page.keyboard.press("ArrowDown");
      await page.keyboard.press("ArrowRight");
      equal(await opened(), ["conGame", "mnuspeed"], "Game and Speed open");
      await page.keyboard.press("Escape");
      equal([await opened(), await focused(page)], [["conGame"], "menuitem Speed"], "Escape closes Speed");
      await page.keyboard.press("Escape");
      equal([await opened(), await focused(page)], [[], "menuitem Game"], "Escape closes Game");
      await page.keyboard.press("Escape");
      equal(await focused(page), null, "Escape leaves the menu bar");
      for (const leave of ["Alt", "F10"]) {
        await page.keyboard.press("F10");
        await page.keyboard.press("ArrowLeft");
        equal(await focused(page), "menuitem Help", "Left from Game wraps to Help");
        await page.keyboard.press("ArrowUp");
        equal(await focused(page), "menuitem Key", "Up opens Help on its last item");
        await page.keyboard.press(leave);
        equal([await opened(), await focused(page)], [[], null], `${leave} leaves the menus`);
      }
      const typedBefore = await keysTyped(page);
      await page.keyboard.type("6");
      equal(await keysTyped(page), typedBefore + 1, "the game's keys after the menus");
      // Alt held with another key is not the menu bar.
      await page.keyboard.down("Alt");
      await page.keyboard.press("x");
      await page.keyboard.up("Alt");
      equal(await focused(page), null, "Alt with another key leaves the menu bar alone");
      equal(page.errors, [], "page errors");
    });
  },

  // Game keys neither scroll the page nor press a focused button; with no
  // game under way, Tab and Enter reach both buttons.
  async keys() {
    await withBrowser(async ({ browser, url }) => {
      const page = await openGame(browser, url);
      await page.setViewport({ width: 640, height: 240 });
      check(await page.evaluate(() => document.documentElement.scrollHeight > innerHeight), "the page is taller than the window");
      await page.evaluate(() => {
        window.presses = [];
        for (const id of ["download", "choose", "load"]) document.getElementById(id).addEventListener("click", () => presses.push(id));
      });
      await page.keyboard.press("Tab");
      equal(await page.evaluate(() => document.activeElement.id), "close", "Tab reaches the close box");
      await page.keyboard.press("Tab");
      equal(await page.evaluate(() => document.activeElement.id), "download", "Tab reaches Download");
      await page.keyboard.press("Enter");
      await waitFor("the answer", () => page.$eval("#status", (e) => e.textContent));
      await page.keyboard.press("Tab");
      equal(await page.evaluate(() => document.activeElement.id), "choose", "Tab reaches Load");
      await page.keyboard.press("Enter");
      // The file input's click is what opens the browser's file chooser.
      equal(await page.evaluate(() => presses.sort()), ["choose", "download", "load"], "Enter presses the focused button when no game runs");

      await page.click("#download");
      await page.keyboard.press("F2");
      await waitFor("the game", async () => (await trace(page)).some((e) => e[1] === "tick"));
      // The click scrolled the button into view; the keys must not move it.
      await page.evaluate(() => {
        window.presses = [];
        scrollTo(0, 0);
      });
      equal(await page.evaluate(() => document.activeElement.id), "download", "the focus stays on Download");
      for (const key of ["Enter", " ", "ArrowDown", "PageDown", "End", "ArrowRight"]) await page.keyboard.press(key);
      for (const key of ["ArrowDown", "PageDown", "End"]) await pressKeypad(page, key);
      await sleep(100);
      equal(await page.evaluate(() => [scrollX, scrollY]), [0, 0], "the page's scroll after the keys");
      equal(await page.evaluate(() => presses), [], "buttons pressed by game keys");
      equal(page.errors, [], "page errors");
    });
  },
};

await main(tests);
