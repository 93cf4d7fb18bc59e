// game.dat to and from a file, outside the window.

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
  const bytes = await storage.shown();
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
  status(storage.unwritten ? "This is the record of this visit, which the browser's storage did not keep." : "");
});

$("choose").addEventListener("click", () => $("load").click());

// A file's record as the game reads it, and whether its bytes are the very
// line the game writes for it: the engine's side tells it by page.record.
let inspected = null;
function inspect(bytes) {
  engine._quellon_inspect(give(bytes));
  return inspected;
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
  const largest = limits.file;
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
  const now = inspect(await storage.shown());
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
  // The window reads and shows it at once when no game is under way.
  const shown = engine._quellon_imported(give(bytes), ok ? 1 : 0) === 1;
  if (shown) await storeSettled();
  status(!ok ? `The browser's storage refused ${file.name}: the page holds its record until it is closed.`
             : `${file.name} is now the game's game.dat, ${describe(loaded)}` +
               (shown ? "." : "; the window shows it from the next game on."));
});
