// Boxes: modal, drawn like the desktop's.

const modal = $("modal");
let modalKeys = null;  // the open box's keyboard, if any

const infoIcon = `<svg class="info-icon" viewBox="0 0 32 32" aria-hidden="true">
<circle cx="16" cy="16" r="15" fill="#2a6cc9" stroke="#1b4f99"/>
<circle cx="16" cy="9" r="2.4" fill="#fff"/><rect x="13.6" y="13" width="4.8" height="12" rx="1" fill="#fff"/></svg>`;

// The game's own texts are Chinese or English; the page is Chinese.
const markLanguage = (element, text) => {
  if (!/[\u2e80-\u9fff\uff00-\uffef]/.test(text)) element.lang = "en";
};
// Where the focus was before the box, for when it closes.
let focusBeforeBox = null;

// A box is a dialog named by its caption; describedBy: the element of its text.
function openDialog(title, build) {
  leaveMenus();
  focusBeforeBox = document.activeElement;
  const dialog = document.createElement("div");
  dialog.className = "dialog";
  dialog.setAttribute("role", "dialog");
  dialog.setAttribute("aria-modal", "true");
  dialog.setAttribute("aria-labelledby", "box-caption");
  const bar = document.createElement("div");
  bar.className = "titlebar";
  const caption = document.createElement("span");
  caption.className = "caption";
  caption.id = "box-caption";
  caption.textContent = title;
  markLanguage(caption, title);
  bar.append(caption);
  dialog.append(bar);
  const parts = build(dialog);
  dialog.setAttribute("aria-describedby", parts.describedBy.id = "box-text");
  modal.replaceChildren(dialog);
  modal.hidden = false;
  const frame = $("window").getBoundingClientRect();
  const box = dialog.getBoundingClientRect();
  dialog.style.left = `${Math.max(0, Math.round(frame.left + (frame.width - box.width) / 2))}px`;
  dialog.style.top = `${Math.max(0, Math.round(frame.top + (frame.height - box.height) / 2))}px`;
  parts.focus.focus();
  return parts;
}

function closeDialog() {
  modal.hidden = true;
  modal.replaceChildren();
  modalKeys = null;
  if (focusBeforeBox?.isConnected && focusBeforeBox !== document.body) focusBeforeBox.focus();
  else document.activeElement?.blur();
  focusBeforeBox = null;
}

function buttonRow(dialog, captions) {
  const row = document.createElement("div");
  row.className = "buttons";
  row.lang = "en";
  const buttons = captions.map((caption) => {
    const b = document.createElement("button");
    b.type = "button";
    b.textContent = caption;
    row.append(b);
    return b;
  });
  dialog.append(row);
  return buttons;
}

// A Yes/No box answers Yes or No only: the buttons, their letters and Enter
// on the focused one; Escape, which would end the game at the lose question,
// does nothing there, as on the desktop. An OK box takes Escape as OK.
function messageBox(title, text, yesNo, info) {
  return new Promise((resolve) => {
    let buttons;
    const answer = (a) => {
      closeDialog();
      resolve(a);
    };
    openDialog(title, (dialog) => {
      const body = document.createElement("div");
      body.className = "body";
      if (info) body.insertAdjacentHTML("beforeend", infoIcon);
      const p = document.createElement("div");
      p.className = "text";
      p.textContent = text.replaceAll("\r\n", "\n");
      markLanguage(p, text);
      body.append(p);
      dialog.append(body);
      buttons = buttonRow(dialog, yesNo ? ["Yes", "No"] : ["OK"]);
      if (yesNo) {
        buttons[0].onclick = () => answer(Answer.Yes);
        buttons[1].onclick = () => answer(Answer.No);
      } else {
        buttons[0].onclick = () => answer(Answer.Ok);
      }
      return { focus: buttons[0], describedBy: p };
    });
    modalKeys = (e) => {
      const key = e.key.toLowerCase();
      const focused = buttons.indexOf(document.activeElement);
      if (key === "enter" || key === " ") {
        (buttons[focused] ?? buttons[0]).click();
      } else if (yesNo && key === "y") {
        answer(Answer.Yes);
      } else if (yesNo && key === "n") {
        answer(Answer.No);
      } else if (key === "escape") {
        if (!yesNo) answer(Answer.Ok);
      } else if (key === "tab" || key.startsWith("arrow")) {
        buttons[(Math.max(focused, 0) + 1) % buttons.length].focus();
      } else {
        return;
      }
      e.preventDefault();
    };
  });
}

function inputBox(prompt) {
  return new Promise((resolve) => {
    let field;
    const answer = (text) => {
      closeDialog();
      resolve(text);
    };
    const parts = openDialog(kTitle, (dialog) => {
      const body = document.createElement("div");
      body.className = "body";
      const label = document.createElement("label");
      const caption = document.createElement("span");
      caption.className = "prompt";
      caption.textContent = prompt;
      markLanguage(caption, prompt);
      field = document.createElement("input");
      field.type = "text";
      field.autocomplete = "off";
      // A paste too long, or a NUL, is mended at once, where the player sees it.
      field.addEventListener("input", () => {
        const fitted = fitName(field.value);
        if (fitted !== field.value) field.value = fitted;
      });
      label.append(caption, field);
      body.append(label);
      dialog.append(body);
      const [ok, cancel] = buttonRow(dialog, ["OK", "Cancel"]);
      ok.onclick = () => answer(fitName(field.value));
      cancel.onclick = () => answer(null);
      return { focus: field, ok, cancel, describedBy: caption };
    });
    modalKeys = (e) => {
      if (e.key === "Enter" && document.activeElement !== parts.cancel) {
        answer(fitName(field.value));
      } else if (e.key === "Enter") {
        answer(null);
      } else if (e.key === "Escape") {
        answer(null);
      } else if (e.key === "Tab") {
        // The focus stays in the box: the field, OK, Cancel.
        const order = [field, parts.ok, parts.cancel];
        const at = order.indexOf(document.activeElement);
        order[(Math.max(at, 0) + (e.shiftKey ? order.length - 1 : 1)) % order.length].focus();
      } else {
        return;  // typing goes to the field
      }
      e.preventDefault();
    };
  });
}

// Clicks beside the box's buttons and field do nothing, not even take the
// focus from them.
for (const type of ["pointerdown", "mousedown"]) {
  modal.addEventListener(type, (e) => {
    if (!e.target.closest("button, input")) e.preventDefault();
  });
}
