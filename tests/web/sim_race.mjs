// node sim_race.mjs SIM: two runs of the WebAssembly quellon-sim under node
// save into one folder at once; neither may lose the record the other saved,
// nor break the other's save. QUELLON_RACES sets how many races (40).
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const sim = process.argv[2];
const races = Number(process.env.QUELLON_RACES) > 0 ? Number(process.env.QUELLON_RACES) : 40;
const kHigh = '10,"high"\r\n';

// Scores 10 (one full row), then piles bars to the top: a record, named.
function recordGame(name) {
  let script = "random 0.3\nrandom 0.0\nnew\ntype 66\nrandom 0.3\nland\nrandom 0.3\nland\n" +
               "type 5555\nrandom 0.3\nland\n";
  for (let bar = 0; bar < 4; ++bar) script += "key 6\nrandom 0.3\nland\n";
  return script + `key 6\nname ${name}\nanswer no\nland\n`;
}

// Ends with a score of 0: no record, so it writes back the best it read at its start.
function zeroGame() {
  let script = "answer no\nrandom 0.3\nrandom 0.0\nnew\n";
  for (let piece = 0; piece < 30; ++piece) script += "random 0.3\nland\n";
  return script;
}

// quellon-sim reading its script from a pipe, so that the test decides when
// each part of it runs.
function pipedSim(dir) {
  const child = spawn(process.execPath, [sim, "--dir", dir, "--seed", "1", "-"], { stdio: ["pipe", "pipe", "pipe"] });
  const run = { out: "", err: "", child };
  child.stdout.on("data", (d) => (run.out += d));
  child.stderr.on("data", (d) => (run.err += d));
  run.done = new Promise((resolve) => child.on("close", (code) => resolve(code)));
  run.waitFor = (marker) => new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no "${marker.trim()}" in 60 s: ${run.out}${run.err}`)), 60000);
    const look = () => {
      if (run.out.includes(marker)) {
        clearTimeout(timer);
        child.stdout.off("data", look);
        resolve();
      }
    };
    child.stdout.on("data", look);
    look();
  });
  return run;
}

const root = mkdtempSync(join(tmpdir(), "quellon-race-"));
const failures = [];
let lost = 0, kept = 0, zeroFirst = 0;
try {
  for (let race = 0; race < races; ++race) {
    rmSync(join(root, "game.dat"), { force: true });
    const high = pipedSim(root), low = pipedSim(root);
    high.child.stdin.write("show\n");
    low.child.stdin.write("show\n");
    // Both have read the file (no record yet) before either plays on.
    await Promise.all([high.waitFor("\nturns "), low.waitFor("\nturns ")]);
    const [first, second] = race % 2 === 0 ? [high, low] : [low, high];
    first.child.stdin.end(first === high ? recordGame("high") : zeroGame());
    second.child.stdin.end(second === high ? recordGame("high") : zeroGame());
    const [h, l] = await Promise.all([high.done, low.done]);
    const fail = (what) => failures.push(`race ${race}: ${what}`);
    if (h !== 0) fail(`the record's run ended with ${h}: ${high.err}`);
    if (l !== 0) fail(`the game of 0 ended with ${l}: ${low.err}`);
    if (!high.out.includes('save "10,\\"high\\"\\r\\n"\n')) fail(`the record was not saved:\n${high.out.slice(-400)}`);
    if (low.out.includes("\nsave kept\n")) ++kept;
    else if (low.out.includes('\nsave "0,\\"\\"\\r\\n"\n')) ++zeroFirst;
    else fail(`the game of 0 neither saved nor kept the file:\n${low.out.slice(-400)}`);
    let onFile = null;
    try {
      onFile = readFileSync(join(root, "game.dat"), "latin1");
    } catch {}
    if (onFile !== kHigh) {
      ++lost;
      fail(`game.dat holds ${JSON.stringify(onFile)}`);
    }
  }
} finally {
  rmSync(root, { recursive: true, force: true });
}
console.log(`${races} races: ${lost} records lost; the game of 0 saved first ${zeroFirst} times and found the record ${kept} times`);
for (const f of failures.slice(0, 5)) console.log(`FAIL: ${f}`);
process.exit(failures.length === 0 ? 0 : 1);
