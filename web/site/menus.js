// The menus, by pointer and by keyboard as a desktop's menus: F10 or
// Alt alone takes the menu bar, the arrows move, Enter or Space chooses,
// Escape goes back one level and from the bar to where the focus was.

const menuBar = $("menubar");
const titles = [...menuBar.querySelectorAll(".menu > .title")];
// Where the focus was before the menu bar took it.
let focusBefore = null;

const menuOf = (title) => title.parentElement;
const entries = (list) => [...list.children].filter((e) => e.matches(".item"));
const listOf = (item) => item.parentElement;
const openSubmenus = () => document.querySelectorAll(".item.submenu.open");

function setOpen(element, open) {
  element.classList.toggle("open", open);
  (element.matches(".menu") ? element.querySelector(".title") : element).setAttribute("aria-expanded", String(open));
}

function closeMenus() {
  for (const e of [...document.querySelectorAll(".menu.open")]) setOpen(e, false);
  for (const e of [...openSubmenus()]) setOpen(e, false);
}

// Leaves the menus; the focus goes back to the game, where it was.
function leaveMenus() {
  const inBar = menuBar.contains(document.activeElement);
  closeMenus();
  if (!inBar) return;
  if (focusBefore?.isConnected && focusBefore !== document.body) focusBefore.focus();
  else document.activeElement.blur();
  focusBefore = null;
}

function enterMenuBar() {
  if (!menuBar.contains(document.activeElement)) focusBefore = document.activeElement;
  closeMenus();
  titles[0].focus();
}

// Opens a title's menu; `at` 0 focuses its first entry, -1 its last, null none.
function openMenu(title, at = null) {
  closeMenus();
  setOpen(menuOf(title), true);
  if (at === null) {
    title.focus();
    return;
  }
  const list = entries(menuOf(title).querySelector(".items"));
  list.at(at).focus();
}

function openSubmenu(item) {
  setOpen(item, true);
  entries(item.querySelector(".items"))[0].focus();
}

function choose(item) {
  if (item.matches(".submenu")) {
    openSubmenu(item);
    return;
  }
  leaveMenus();
  command(Number(item.dataset.command));
}

// A key while the focus is in the menu bar; the menus take every key.
function menuKey(e) {
  const focused = document.activeElement;
  const title = titles.includes(focused) ? focused : null;
  const item = !title && focused.closest?.(".item");
  const top = title ? menuOf(title) : focused.closest(".menu");
  // The submenu item whose list holds the focused item, if any.
  const parent = item && listOf(item).closest(".item.submenu");
  const next = (step) => titles[(titles.indexOf(top.querySelector(".title")) + step + titles.length) % titles.length];
  const opened = top.classList.contains("open");
  switch (e.key) {
    case "Escape":
      if (parent) {
        setOpen(parent, false);
        parent.focus();
      } else if (item || opened) {
        closeMenus();
        top.querySelector(".title").focus();
      } else {
        leaveMenus();
      }
      break;
    case "ArrowLeft":
    case "ArrowRight": {
      const right = e.key === "ArrowRight";
      if (item && right && item.matches(".submenu")) {
        openSubmenu(item);
      } else if (!right && parent) {
        setOpen(parent, false);
        parent.focus();
      } else if (item || opened) {
        openMenu(next(right ? 1 : -1), 0);
      } else {
        next(right ? 1 : -1).focus();
      }
      break;
    }
    case "ArrowDown":
    case "ArrowUp":
    case "Home":
    case "End": {
      const down = e.key === "ArrowDown" || e.key === "Home";
      if (title) {
        openMenu(title, down ? 0 : -1);
      } else if (item) {
        const list = entries(listOf(item));
        const i = list.indexOf(item);
        const to = e.key === "Home" ? 0 : e.key === "End" ? list.length - 1
                 : (i + (down ? 1 : -1) + list.length) % list.length;
        list[to].focus();
      }
      break;
    }
    case "Enter":
    case " ":
      if (title) openMenu(title, 0);
      else if (item) choose(item);
      break;
    case "Tab":
      leaveMenus();
      break;
  }
}

for (const title of titles) {
  const menu = menuOf(title);
  title.addEventListener("pointerdown", (e) => {
    e.preventDefault();
    const open = menu.classList.contains("open");
    if (!menuBar.contains(document.activeElement)) focusBefore = document.activeElement;
    closeMenus();
    if (!open) setOpen(menu, true);
  });
  // Only a mouse slides from one open menu to the next: a finger's tap on
  // another title enters it too, just before the tap, which would open it
  // only for the tap to close it again.
  menu.addEventListener("pointerenter", (e) => {
    if (e.pointerType !== "mouse") return;
    if (document.querySelector(".menu.open") && !menu.classList.contains("open")) {
      const keyboard = menuBar.contains(document.activeElement);
      closeMenus();
      setOpen(menu, true);
      if (keyboard) title.focus();
    }
  });
}
for (const item of document.querySelectorAll(".item[data-command]")) {
  item.addEventListener("click", (e) => {
    e.stopPropagation();
    choose(item);
  });
}
// The pointer moves the keyboard's place too, as in a desktop's menu, but
// never takes the focus into the menus itself.
for (const item of document.querySelectorAll(".item")) {
  item.addEventListener("pointerdown", (e) => e.preventDefault());
  item.addEventListener("pointerenter", () => {
    if (!menuBar.contains(document.activeElement)) return;
    for (const sibling of entries(listOf(item))) {
      if (sibling !== item && sibling.matches(".submenu.open")) setOpen(sibling, false);
    }
    item.focus();
  });
}
document.addEventListener("pointerdown", (e) => {
  if (!e.target.closest(".menu")) leaveMenus();
});
menuBar.addEventListener("focusout", (e) => {
  if (!menuBar.contains(e.relatedTarget)) closeMenus();
});
$("close").addEventListener("click", () => command(Menu.Close));

// The level the engine runs at, for the Speed menu's radio items.
const speedItems = kLevelItems.map((id) => $(id));
function showLevel(level) {
  speedItems.forEach((item, i) => {
    const checked = String(i + 1 === level);
    if (item.getAttribute("aria-checked") !== checked) item.setAttribute("aria-checked", checked);
  });
}
