// game.dat: its exact bytes in the browser's IndexedDB, which, unlike
// localStorage, shows every tab what another committed before.

// What a read gives when the storage cannot be read (the player is told why).
const unreadable = Symbol("unreadable");

const storage = {
  db: null,
  first: null,
  release: () => {},
  // The line of the record that the storage refused, as the engine's side
  // keeps it until it is written (page.unwritten): what the download gives.
  unwritten: null,
  // What went wrong with the storage, for the download's answer.
  fault: null,
  // The bytes this visit last read or wrote, which the download gives where
  // the storage writes but cannot read back.
  known: null,

  open() {
    // early.js began opening it, the page's first script.
    this.db ??= window.quellonDb ?? new Promise((resolve, reject) => {
      const request = indexedDB.open("quellon", 1);
      request.onupgradeneeded = () => request.result.createObjectStore("files");
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    return this.db;
  },

  // The load step's read. The first one, at the program's start, was begun
  // while the engine loaded.
  load() {
    const first = this.first;
    this.first = null;
    return first ?? this.stored();
  },

  // What the storage holds: its bytes, null for no file, or `unreadable`.
  // begun: a read under way (early.js begins the first one).
  async stored(begun = null) {
    try {
      const value = await (begun ?? this.open().then((db) => new Promise((resolve, reject) => {
        const request = db.transaction("files").objectStore("files").get(kFileKey);
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      })));
      this.known = value === undefined ? null : new Uint8Array(value);
      return this.known;
    } catch (e) {
      this.failed(`cannot read game.dat: ${reason(e)}`);
      return unreadable;
    }
  },

  // What the download gives: the record the storage refused, or what it holds.
  async shown() {
    if (this.unwritten) return this.unwritten;
    const bytes = await this.stored();
    return bytes === unreadable ? this.known : bytes;
  },

  failed(what) {
    this.fault = what;
    console.warn(`Quellon: the browser's storage ${what}`);
    $("warning").textContent = `The browser's storage ${what}. The record of this visit stays in the page until ` +
                               "it is closed; \"Download game.dat\" keeps it in a file.";
    $("warning").hidden = false;
  },

  async write(bytes) {
    try {
      const db = await this.open();
      await new Promise((resolve, reject) => {
        const t = db.transaction("files", "readwrite");
        t.objectStore("files").put(bytes, kFileKey);
        t.oncomplete = resolve;
        t.onerror = t.onabort = () => reject(t.error);
      });
      this.known = bytes;
      return true;
    } catch (e) {
      this.failed(`did not save game.dat: ${reason(e)}`);
      return false;
    }
  },

  // Two tabs of the game save one at a time: each reads, compares and writes
  // under the same lock, and lets it go only once its write is committed.
  lockAndRead() {
    if (!navigator.locks) {
      console.warn("Quellon: this browser cannot lock game.dat; two tabs saving at once may lose a record");
      this.release = () => {};
      return this.stored();
    }
    return new Promise((resolve) => {
      let granted = false;
      navigator.locks.request(kLockName, () => new Promise((unlock) => {
        granted = true;
        this.release = unlock;
        resolve(this.stored());
      })).catch((e) => {
        if (granted) return;
        // A page that may not take locks (an opaque origin) saves unlocked
        // rather than never.
        console.warn(`Quellon: saving game.dat without a lock: ${e.message}`);
        this.release = () => {};
        resolve(this.stored());
      });
    });
  },

  async writeAndUnlock(bytes) {
    const ok = bytes === null || (await this.write(bytes));
    const release = this.release;
    this.release = () => {};
    release();
    return ok;
  },

  async replace(bytes) {
    await this.lockAndRead();
    return this.writeAndUnlock(bytes);
  },
};

const reason = (e) => e?.message || e?.name || String(e);
