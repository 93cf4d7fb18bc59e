// The keyboard: the menu's shortcuts (F2, F3) are the game's, and every typed
// character, from the keypad or the main keys, repeats included, is the game's.

// Keys that scroll the page or press a focused button; the keypad's keys
// with NumLock off are among them.
const scrollKeys = new Set(["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "PageUp", "PageDown", "Home", "End", " "]);
// A game under way: its drop timer runs. Otherwise Tab, Enter and Space are
// the page's, for its buttons.
const playing = () => engine && !ended && armed;

// Alt pressed and let go with no other key between: the menu bar, as on a desktop.
let altAlone = false;

window.addEventListener("keydown", (e) => {
  sound.start();
  // The keys of an input method's composition are its own, not a box's.
  if (e.isComposing || e.keyCode === 229) return;
  altAlone = e.key === "Alt" && !e.repeat && !e.ctrlKey && !e.metaKey && !e.shiftKey;
  if (!modal.hidden) {
    modalKeys?.(e);
    return;
  }
  const shortcut = Shortcuts.get(e.key);
  if (shortcut !== undefined) {
    e.preventDefault();
    leaveMenus();
    command(shortcut);
    return;
  }
  const inMenus = menuBar.contains(document.activeElement);
  if (e.key === "F10" && !e.altKey && !e.ctrlKey && !e.metaKey) {
    e.preventDefault();
    if (inMenus) leaveMenus();
    else if (!ended && engine) enterMenuBar();
    return;
  }
  if (e.key === "Alt") {
    e.preventDefault();  // Firefox would show its own menu bar
    return;
  }
  // An open menu takes every key, as a desktop menu does. One opened by the
  // pointer closes at once on Escape, and the arrows take it on from there.
  const pointed = !inMenus && document.querySelector(".menu.open > .title");
  if (inMenus || pointed) {
    e.preventDefault();
    if (pointed && e.key === "Escape") {
      closeMenus();
    } else if (pointed && e.key.startsWith("Arrow")) {
      focusBefore = document.activeElement;
      pointed.focus();
      menuKey(e);
    } else if (inMenus) {
      menuKey(e);
    }
    return;
  }
  const onButton = e.target instanceof HTMLButtonElement;
  if (scrollKeys.has(e.key) && !(onButton && e.key === " " && !playing())) e.preventDefault();
  if (e.key === "Enter" && playing()) e.preventDefault();
  if ((e.ctrlKey || e.metaKey || e.altKey) && !e.getModifierState("AltGraph")) return;
  const characters = [...e.key];
  if (characters.length !== 1) return;  // a named key (Shift, ArrowLeft, ...) types nothing
  e.preventDefault();
  typed(characters[0].codePointAt(0));
});
window.addEventListener("keyup", (e) => {
  if (e.key === "Alt" && altAlone && modal.hidden && engine && !ended) {
    e.preventDefault();
    if (menuBar.contains(document.activeElement)) leaveMenus();
    else enterMenuBar();
  }
  altAlone = false;
});
// A focused button takes Space on its release.
window.addEventListener("keyup", (e) => {
  if (e.key === " " && modal.hidden && playing()) e.preventDefault();
});
window.addEventListener("pointerdown", () => {
  sound.start();
  altAlone = false;
});
// Alt+Tab to another window is not Alt alone.
window.addEventListener("blur", () => (altAlone = false));
