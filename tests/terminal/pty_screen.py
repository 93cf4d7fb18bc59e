"""quellon-terminal under a pseudo-terminal, its screen read back by pyte."""

import fcntl
import os
import pty
import select
import signal
import struct
import subprocess
import termios
import time

import pyte

PATIENCE = 60  # seconds for anything the program must do on a loaded machine

KEYS = {"F2": b"\x1bOQ", "F3": b"\x1bOR", "F10": b"\x1b[21~", "Enter": b"\r", "Escape": b"\x1b",
        "Up": b"\x1bOA", "Down": b"\x1bOB", "Right": b"\x1bOC", "Left": b"\x1bOD", "Tab": b"\t"}


class Terminal:
    def __init__(self, program, folder, cols=80, rows=24, env=None, errors_shown=False):
        """With errors_shown, standard error goes to the terminal too, as a player has it."""
        self.master, slave = pty.openpty()
        self.size(cols, rows, slave)
        self.output = bytearray()
        self.stderr = open(os.path.join(folder, "stderr"), "w+b")
        self.trace = os.path.join(folder, "trace")
        if os.path.exists(self.trace):
            os.remove(self.trace)  # each program its own trace
        environment = {"PATH": os.environ["PATH"], "HOME": folder, "XDG_DATA_HOME": os.path.join(folder, "data"),
                       "TERM": "xterm", "LANG": "C.UTF-8", "QUELLON_TRACE": self.trace}
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                environment[name] = os.environ[name]
        environment.update(env or {})
        self.term = environment["TERM"]

        def controlling():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.process = subprocess.Popen([program], stdin=slave, stdout=slave,
                                        stderr=slave if errors_shown else self.stderr, env=environment,
                                        cwd=folder, preexec_fn=controlling, close_fds=True)
        os.close(slave)
        self.screen = pyte.Screen(cols, rows)
        self.stream = pyte.ByteStream(self.screen)

    def size(self, cols, rows, fd=None):
        fcntl.ioctl(self.master if fd is None else fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        if fd is None:
            self.screen.resize(rows, cols)

    def pump(self, wait=0.05):
        ready, _, _ = select.select([self.master], [], [], wait)
        if not ready:
            return
        try:
            data = os.read(self.master, 65536)
        except OSError:
            data = b""
        self.output += data
        self.stream.feed(data)

    def quiet(self, gap=0.3):
        """Reads until the program has written nothing for `gap` seconds: a screen drawn to its end."""
        deadline = time.monotonic() + PATIENCE
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.master], [], [], gap)
            if not ready:
                return
            self.pump(0)
        raise AssertionError("the program never stopped writing")

    def rows(self):
        # pyte's own display trips over half of a wide character that a narrow one overwrote.
        return ["".join(self.screen.buffer[y][x].data for x in range(self.screen.columns))
                for y in range(self.screen.lines)]

    def text(self):
        return "\n".join(self.rows())

    def wait(self, what, condition=None, patience=PATIENCE):
        """Reads the screen until `condition()` (or the text `what` is on it)."""
        test = condition or (lambda: what in self.text())
        deadline = time.monotonic() + patience
        while not test():
            if time.monotonic() > deadline:
                raise AssertionError("waited in vain for %s; the screen:\n%s" % (what, self.text()))
            self.pump()

    def send(self, *keys):
        for key in keys:
            os.write(self.master, KEYS.get(key, key.encode() if isinstance(key, str) else key))

    def paste(self, data):
        """Writes a long input while reading the screen, so that neither side blocks the other."""
        deadline = time.monotonic() + PATIENCE * 5
        while data:
            if time.monotonic() > deadline:
                raise AssertionError("the program stopped reading its input")
            readable, writable, _ = select.select([self.master], [self.master], [], 0.05)
            if readable:
                self.pump(0)
            if writable:
                data = data[os.write(self.master, data[:4096]):]

    def traced(self, prefix):
        try:
            with open(self.trace, "rb") as f:
                text = f.read()
        except FileNotFoundError:
            return []
        # The program may be writing its last line: only whole lines count.
        lines = text[:text.rfind(b"\n") + 1].decode("utf-8").splitlines()
        return [what for _, what in (line.split(" ", 1) for line in lines) if what.startswith(prefix)]

    def ended(self, patience=PATIENCE):
        """The exit status, reading the screen until the program has gone."""
        deadline = time.monotonic() + patience
        while self.process.poll() is None:
            if time.monotonic() > deadline:
                self.process.kill()
                raise AssertionError("the program did not end; the screen:\n" + self.text())
            self.pump()
        self.pump(0)
        return self.process.returncode

    def modes(self):
        return termios.tcgetattr(self.master)

    def errors(self):
        self.stderr.seek(0)
        return self.stderr.read().decode("utf-8", "replace")

    def signal(self, number):
        os.kill(self.process.pid, number)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        os.close(self.master)
