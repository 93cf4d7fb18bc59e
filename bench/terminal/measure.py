"""quellon-terminal's figures: key to screen, idle wake-ups, memory. A benchmark: CI does not run it.

    /usr/bin/python3 bench/terminal/measure.py build/terminal/quellon-terminal
"""

import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../tests/terminal"))
from pty_screen import Terminal  # noqa: E402


def status(pid, field):
    with open("/proc/%d/status" % pid) as f:
        return next(int(line.split()[1]) for line in f if line.startswith(field + ":"))


def idle(t, what, seconds=10):
    before = status(t.process.pid, "voluntary_ctxt_switches") + status(t.process.pid, "nonvoluntary_ctxt_switches")
    time.sleep(seconds)
    after = status(t.process.pid, "voluntary_ctxt_switches") + status(t.process.pid, "nonvoluntary_ctxt_switches")
    print("wake-ups in %d s %s: %d" % (seconds, what, after - before))


work = tempfile.mkdtemp(prefix="quellon-terminal-bench-")
shutil.copy(sys.argv[1], work)
t = Terminal(os.path.join(work, os.path.basename(sys.argv[1])), work, env={"NCURSES_NO_UTF8_ACS": "1"})
t.wait("最高分")
time.sleep(0.5)
t.pump()
idle(t, "before a game")
t.send("F2")
t.wait("silent")
t.send("+")
t.wait("暂停")
time.sleep(0.5)
t.pump()
idle(t, "paused")
t.send("Enter")
t.wait("the box closed", lambda: "暂停" not in t.text())


def latency(keys, what):
    """Median time from a key written to the pty to the first bytes of the screen it changed."""
    latencies = []
    for i in range(100):
        t.quiet(0.05)  # the screen of the key before, drawn to its end
        start = time.perf_counter()
        t.send(keys[i % len(keys)])
        got = b""
        while not got:
            got = os.read(t.master, 65536)
        latencies.append((time.perf_counter() - start) * 1000)
        t.stream.feed(got)
    print("key to screen, %s, median of 100 keys: %.3f ms (min %.3f, max %.3f)" %
          (what, statistics.median(latencies), min(latencies), max(latencies)))


# A moving key shows at the piece's next drop step, as the game draws it; these show at once.
latency(["F10", "F10"], "F10 opening and closing the menu")
latency(["+", "Enter"], "+ and Enter, the pause box through the driver and the engine")
print("memory: VmRSS %d KiB, VmHWM %d KiB" % (status(t.process.pid, "VmRSS"), status(t.process.pid, "VmHWM")))
t.send("F3")
t.ended()
shutil.rmtree(work, ignore_errors=True)
