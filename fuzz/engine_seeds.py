#!/usr/bin/env python3
"""Writes the engine fuzzer's seed streams: python3 fuzz/engine_seeds.py fuzz/corpus/engine

The fuzzer takes each event's code and numbers from the end of its input and
texts (names, game.dat contents) from the front, so each stream is listed in
the order the fuzzer takes it and then reversed.
"""
import os
import sys

def stream(back, front=b""):
    return front + bytes(reversed(back))

NEW = [205, 0]
QUIT = [205, 5]
LEVEL4 = [205, 4]
def key(i): return [120, i]          # 0..5: "4" "5" "6" "1" "+" "-"
def ticks(n): return [0] * n         # the enabled timer
def fraction(byte): return [239] + [byte] * 8

seeds = {
    "play": stream(NEW + sum(([0, 0, 0] + key(i % 3) for i in range(300)), [])),
    "game_over": stream(LEVEL4 + NEW + ticks(1500) + QUIT),
    # Keys and menus sent while the pause, about and key boxes are open.
    "boxes": stream(NEW + [248, 3] + key(4) + [0] + key(2) + NEW + ticks(5) + [205, 6] + [205, 7]
                    + [248, 2] + [205, 6] + ticks(1) + key(5) + ticks(20)),
    # game.dat holds 5,a"b; the program quits and starts again to read it.
    "file_name": stream(QUIT + [243] + NEW + ticks(1500) + key(0) * 3, front=b'5,a"b\\x'),
    # Saves fail from the start; a second game over after the toggle saves again.
    "save_fails": stream([245] + NEW + ticks(1500) + [245] + NEW + ticks(1500)),
    # Characters that are no command, and ticks of timers 19 and none.
    "keys_anywhere": stream(NEW + sum(([190, 0x34, 0, 0, 0, 0] + [190, 0x42, 0x56, 0, 0] + key(3)
                                       + [100, 19] + [100, 0] for _ in range(40)), [])),
    # Kind 7 turned 65536 times in one storm: its 16-bit counter wraps twice.
    "storm_turn7": stream(fraction(0xF0) + fraction(0x00) + NEW + ticks(30) + [246, 2, 16, 0xFF, 0xFF] + ticks(30)),
}

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
