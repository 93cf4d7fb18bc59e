"""quellon-terminal played under a pseudo-terminal: terminal_test.py CASE PROGRAM SIM SOURCE

Each case copies the program into a folder of its own, where it keeps game.dat."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_screen import PATIENCE, Terminal  # noqa: E402

case, program, sim, source = sys.argv[1:5]
work = tempfile.mkdtemp(prefix="quellon-terminal-")
shutil.copy(program, work)
program = os.path.join(work, os.path.basename(program))
record = [line.split() for line in open(os.path.join(source, "tests/wine/record_game.txt")) if line[0] != "#"]
seed = next(words[1] for words in record if words[0] == "seed")
pieces = [keys for words in record if words[0] == "keys" for keys in words[1:]]
# The curses of Debian draws lines in the terminal's own line set, which pyte lacks.
plain = {"NCURSES_NO_UTF8_ACS": "1"}


def fail(message):
    sys.exit("FAIL: " + message)


def start(**options):
    options.setdefault("env", {})
    options["env"] = dict(plain, **options["env"])
    return Terminal(program, work, **options)


def flat(t):
    return "".join(t.rows())


def board(t):
    return [row[0:24] for row in t.rows()[1:23]]


# How many drop periods after its piece appears a piece's keys may come (a
# loaded machine) and the record game still end the same.
LATE_TICKS = 10


def expected_record(name, answer):
    """game.dat as quellon-sim writes it for the same seed and keys, typed as each piece appears or late."""
    got = []
    for late in (0, LATE_TICKS):
        folder = tempfile.mkdtemp(dir=work)
        script = ["name " + name, "answer " + answer, "new"]
        script += [line for keys in pieces for line in ("tick %d" % late, "type " + keys, "land")] + ["land"]
        subprocess.run([sim, "--dir", folder, "--seed", seed], input="\n".join(script) + "\n", text=True, check=True,
                       stdout=subprocess.DEVNULL)
        got.append(open(os.path.join(folder, "game.dat"), "rb").read())
    if got[0] != got[1]:
        fail("the record game ends in %r, but in %r when each piece's keys come %d drop periods late: "
             "its end depends on the keys' timing" % (got[0], got[1], LATE_TICKS))
    return got[0]


def play_to_the_name_box(t):
    """Types each piece's keys once it appears (expected_record allows them to come late); the piece after the last
    ends the game by itself and opens the name box."""
    t.send("F2")
    t.wait("the silent line", lambda: "the game is silent" in t.text())
    for n, keys in enumerate(pieces):
        before = len([line for line in t.traced("tick") if line.endswith("locked")])
        t.send(keys)
        t.wait("piece %d to lock" % (n + 1),
               lambda: "输入你的名字" in t.text() or len([l for l in t.traced("tick") if l.endswith("locked")]) > before)
    t.wait("the name box after the record game", lambda: "输入你的名字" in t.text())
    # Keys that came after their piece had ended the game are in the box.
    t.send("\x7f" * max(map(len, pieces)))


def restored(t):
    attributes = t.modes()
    if not attributes[3] & termios.ECHO or not attributes[3] & termios.ICANON:
        fail("the terminal was left without echo or line editing")
    # An xterm's own screen comes back (a vt100 has no second one).
    if t.term == "xterm" and b"\x1b[?1049l" not in t.output[-200:]:
        fail("the terminal's own screen was not restored at the end")


def case_record():
    want = expected_record("王e2e", "no")
    t = start(env={"QUELLON_SEED": seed})
    t.wait("最高分")
    play_to_the_name_box(t)
    t.send("王e2e")
    t.wait("the typed name", lambda: "王e2e" in t.text())
    t.send("Enter")
    t.wait("Once more?")
    # Escape and the close of a menu answer nothing here.
    t.send("Escape")
    time.sleep(0.3)  # apart from the next key, or the two read as Alt and that key
    t.send("F10", "F2")
    # Tab moves the box's focus: once that shows, the keys before it have been handled.
    t.send("Tab")
    t.wait("the focus on No after Escape, F10 and F2", lambda: "[>No<]" in t.text())
    if "Once more?" not in t.text():
        fail("Escape, F10 or F2 closed the lose question")
    got = open(os.path.join(work, "game.dat"), "rb").read()
    if got != want:
        fail("game.dat holds %r; quellon-sim wrote %r" % (got, want))
    t.send("y")
    t.wait("a new game", lambda: "Once more?" not in t.text() and "王e2e" in t.text())
    # The new game's piece falls.
    ticks = len(t.traced("tick"))
    t.wait("a tick of the new game", lambda: len(t.traced("tick")) > ticks)
    t.send("F3")
    if t.ended() != 0:
        fail("F3 ended with status %d: %s" % (t.process.returncode, t.errors()))
    restored(t)
    if open(os.path.join(work, "game.dat"), "rb").read() != want:
        fail("the restart or F3 changed game.dat")
    print("ok: a record by the same keys as quellon-sim, game.dat the same bytes %r; Y restarted; F3 ended" % want)


def case_session_end():
    # SIGTERM while the name box is open keeps the record with the name typed so far.
    want = expected_record("终端", "no")
    t = start(env={"QUELLON_SEED": seed})
    play_to_the_name_box(t)
    t.send("终端")
    t.wait("the typed name", lambda: "终端" in t.text())
    t.signal(signal.SIGTERM)
    if t.ended() != 0:
        fail("SIGTERM ended with status %d: %s" % (t.process.returncode, t.errors()))
    restored(t)
    got = open(os.path.join(work, "game.dat"), "rb").read()
    if got != want:
        fail("game.dat holds %r after SIGTERM; quellon-sim wrote %r" % (got, want))
    # A wait that fails for good (not a signal's EINTR) ends the session as SIGTERM does.
    os.remove(os.path.join(work, "game.dat"))
    failing = os.path.join(work, "poll fails")
    asan = os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"  # the shim comes before its runtime
    t = start(env={"QUELLON_SEED": seed, "LD_PRELOAD": os.environ["QUELLON_FAILING_POLL"],
                   "QUELLON_POLL_FAILS": failing, "ASAN_OPTIONS": asan})
    play_to_the_name_box(t)
    t.send("终端")
    t.wait("the typed name", lambda: "终端" in t.text())
    open(failing, "w").close()
    t.size(81, 24)  # its SIGWINCH ends the wait under way; the next one fails
    if t.ended() != 0:
        fail("a failed wait ended with status %d: %s" % (t.process.returncode, t.errors()))
    restored(t)
    saved = os.path.join(work, "game.dat")
    got = open(saved, "rb").read() if os.path.exists(saved) else None
    if got != want:
        fail("game.dat holds %r after a failed wait (None: no file); quellon-sim wrote %r" % (got, want))
    os.remove(os.path.join(work, "game.dat"))
    # Ctrl+C (SIGINT) and SIGHUP at a plain game write nothing and end as the close box.
    for end in (lambda t: t.send("\x03"), lambda t: t.signal(signal.SIGHUP)):
        t = start()
        t.send("F2")
        t.wait("the silent line", lambda: "the game is silent" in t.text())
        end(t)
        if t.ended() != 0 or os.path.exists(os.path.join(work, "game.dat")):
            fail("Ctrl+C or SIGHUP during a game did not end it as the close box")
        restored(t)
    print("ok: SIGTERM kept the record with the half-typed name %r, and so did a failed wait; Ctrl+C and SIGHUP ended "
          "a game" % got)


def case_paste():
    # A paste longer than a name may be is cut at 1 MiB, at a character's boundary, and the player is told.
    t = start(env={"QUELLON_SEED": seed})
    play_to_the_name_box(t)
    name = "名" * 400_000  # 1.2 MB of UTF-8, written as fast as the terminal takes it
    t.paste(name.encode())
    t.wait("the cut told", lambda: "The name is cut at 1 MiB." in t.text())
    t.send("Enter")
    t.wait("Once more?")
    kept = (2 ** 20 - 64) // 3  # a name keeps 1 MiB but the room of the line's other fields
    want = b'10,"' + ("名" * kept).encode() + b'"\r\n'
    got = open(os.path.join(work, "game.dat"), "rb").read()
    if got != want:
        fail("game.dat holds a name of %d bytes; a name of %d bytes was to be kept" % (len(got) - 7, kept * 3))
    t.send("n")
    if t.ended() != 0:
        fail("No ended with status %d" % t.process.returncode)
    restored(t)
    print("ok: a paste of %d bytes kept its first %d characters (%d bytes)" % (len(name.encode()), kept, kept * 3))


def case_menus():
    t = start()
    t.wait("最高分")
    t.send("F10")
    t.wait("Quit")
    t.send("Down")
    t.send("Right")
    t.wait("level1")
    t.send("Down", "Down", "Enter")
    t.wait("the menu closed", lambda: "level1" not in t.text())
    t.send("\x1bh")  # Alt+H
    t.wait("About")
    t.send("Enter")
    t.wait("Quellon.ver 1.0")
    t.send("Escape")
    t.wait("the about box closed", lambda: "Quellon.ver" not in t.text())
    t.send("F10")
    t.wait("Quit")
    t.send("Right")
    t.wait("Key")
    t.send("Down", "Enter")
    t.wait("小键盘4----左")
    t.send("Enter")
    t.wait("the key box closed", lambda: "小键盘" not in t.text())
    t.send("\x1bg")  # Alt+G
    t.wait("Quit")
    t.send("Up", "Enter")
    if t.ended() != 0:
        fail("Quit from the menu ended with status %d" % t.process.returncode)
    got = t.traced("menu")
    if got != ["menu level3", "menu about", "menu key", "menu quit"]:
        fail("the menus ran %s" % got)
    print("ok: F10, Alt+G and Alt+H, the arrows, Enter and Escape ran", got)


def case_box_keys():
    t = start(env={"QUELLON_SEED": seed})
    t.send("F2")
    t.wait("the silent line", lambda: "the game is silent" in t.text())
    t.send("+")
    t.wait("the pause box", lambda: "暂停" in t.text() and "[>Yes<]" in t.text())
    t.quiet()
    shown = board(t)
    keys = len(t.traced("key"))
    for key in ("4", "5", "6", "1", "-", "+", "F2", "F3", "F10", "\x1bg", "Escape"):
        t.send(key)
    t.send("4561")
    # Tab moves the box's focus there and back: once that shows, the keys before it have been handled.
    t.send("Tab")
    t.wait("the focus on No after the keys", lambda: "[>No<]" in t.text())
    t.send("Tab")
    t.wait("the focus back on Yes", lambda: "[>Yes<]" in t.text())
    if board(t) != shown or "暂停" not in t.text():
        fail("keys under the pause box reached the game:\n" + t.text())
    if len(t.traced("key")) != keys or t.traced("menu") != ["menu new"]:
        fail("keys under the pause box reached the driver: %s" % t.traced(""))
    ticks = len(t.traced("tick"))
    t.send("Enter")
    t.wait("the pause box closed", lambda: "暂停" not in t.text())
    t.wait("the game going on", lambda: len(t.traced("tick")) > ticks)
    t.send("F3")
    t.ended()
    print("ok: the pause box dropped every key; the game went on after it")


def case_small():
    t = start(cols=30, rows=10)
    t.wait("the size line", lambda: "needs a terminal of 40 x 24; this one is 30 x 10." in flat(t))
    t.send("F2")
    time.sleep(0.5)
    t.size(80, 24)
    t.wait("最高分")
    if t.traced("menu"):
        fail("a key reached the game while the terminal was too small")
    t.send("F2")
    t.wait("the first tick", lambda: len(t.traced("tick")) > 0)
    t.size(39, 24)
    t.wait("the size line", lambda: "needs a terminal of 40 x 24; this one is 39 x 24." in flat(t))
    held = len(t.traced("tick"))
    time.sleep(1.5)
    t.pump()
    if len(t.traced("tick")) != held:
        fail("the game went on while the terminal was too small")
    t.size(40, 24)
    t.wait("最高分")
    t.wait("a tick after the resize", lambda: len(t.traced("tick")) > held)
    t.send("F3")
    t.ended()
    restored(t)
    print("ok: too small, one line and the game held; it went on once the form fitted")


def case_cells():
    # The board and the preview two columns a cell, each as quellon-sim shows the same game after as
    # many drop steps: in the game's colours where the terminal has colours, in marks where it has none.
    folder = tempfile.mkdtemp(dir=work)
    wanted = {}

    def expected(ticks):  # None: the window as it first shows, before a game
        if ticks not in wanted:
            script = "show\n" if ticks is None else "new\n" + "tick\n" * ticks + "show\n"
            shown = subprocess.run([sim, "--dir", folder, "--seed", seed], input=script, text=True, check=True,
                                   stdout=subprocess.PIPE).stdout.splitlines()
            preview = next(line for line in shown if line.startswith("preview ")).split()[1].split("|")
            wanted[ticks] = [line[3:] for line in shown[1:21]] + preview
        return wanted[ticks]

    def drawn(t, colour):
        def kind(y, x):
            cell = t.screen.buffer[y][x]
            if colour:
                return {"red": "o", "white": "g"}.get(cell.bg, ".")
            return {"[": "o", ":": "g"}.get(cell.data, ".")
        board = ["".join(kind(2 + r, 1 + 2 * c) for c in range(11)) for r in range(20)]
        return board + ["".join(kind(2 + r, 26 + 2 * c) for c in range(4)) for r in range(3)]

    for term, colour in (("xterm", True), ("vt100", False)):
        t = start(env={"QUELLON_SEED": seed, "TERM": term})
        # As the window first shows (its grey cells), and once a game's piece has fallen.
        t.wait("the first board of %s as quellon-sim has it" % term, lambda: drawn(t, colour) == expected(None))
        t.send("F2")
        t.wait("the board of %s as quellon-sim has it" % term,
               lambda: len(t.traced("tick")) >= 3 and drawn(t, colour) == expected(len(t.traced("tick"))))
        t.send("F3")
        if t.ended() != 0:
            fail("F3 on %s ended with status %d" % (term, t.process.returncode))
        restored(t)
    print("ok: the board and the preview as quellon-sim has them, in colours on an xterm and in marks on a vt100")


def case_holder_name():
    # A name in game.dat with characters that would move the cursor shows them as U+FFFD, inside its frame.
    for name, shown in (("E\td" + "\t" * 6, "E\ufffdd" + "\ufffd" * 6), ("\b" * 6 + "Ed", "\ufffd" * 6 + "Ed")):
        with open(os.path.join(work, "game.dat"), "wb") as f:
            f.write(b'7,"' + name.encode() + b'"\r\n')
        t = start()
        # The best score comes in the same draw as its holder's name, whose
        # frame's bottom line curses writes after the name's row.
        t.wait("the holder's frame", lambda: t.rows()[8][26:38].strip() == "7" and t.rows()[13][25] == "└")
        best, holder = t.rows()[8], t.rows()[12]
        if holder[26:38].strip() != shown or (holder[25], holder[38]) != (best[25], best[38]):
            fail("the name %r broke its frame:\n%s" % (name, t.text()))
        t.send("F3")
        t.ended()
        restored(t)
    print("ok: a name's tabs and backspaces show as U+FFFD, inside its frame")


def case_trace():
    # A trace file that cannot be opened is said before the game takes the screen, so that the line stays in sight.
    missing = os.path.join(work, "missing", "trace")
    t = start(env={"QUELLON_TRACE": missing}, errors_shown=True)
    t.wait("最高分")
    t.send("F3")
    if t.ended() != 0:
        fail("F3 ended with status %d" % t.process.returncode)
    restored(t)
    said = t.output.find(b"quellon: cannot open the trace file " + missing.encode())
    taken = t.output.find(b"\x1b[?1049h")
    if said < 0 or said > taken:
        fail("the trace's line came at byte %d, the game's screen at %d:\n%r" % (said, taken, bytes(t.output[:300])))
    print("ok: a trace that cannot be opened is said on the terminal before the game's screen")


def case_no_terminal():
    for stdin, stdout in ((subprocess.DEVNULL, None), (None, subprocess.PIPE)):
        got = subprocess.run([program], stdin=stdin, stdout=stdout, stderr=subprocess.PIPE, cwd=work,
                             timeout=PATIENCE, text=True)
        if got.returncode != 1 or got.stderr.count("\n") != 1 or "must be a terminal" not in got.stderr:
            fail("without a terminal: status %d, %r" % (got.returncode, got.stderr))
    print("ok: without a terminal, one line and status 1")


globals()["case_" + case]()
shutil.rmtree(work, ignore_errors=True)
