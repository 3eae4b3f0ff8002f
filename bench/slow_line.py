#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The door on slow lines: what the main menu's animation sends, and how soon
a key is answered after a long wait at the menu.

  bench/slow_line.py build-bench/dacfg [--before OLD/dacfg] [--idle 60]

Each case runs dacfg --door in a fresh directory, its standard input and
output one end of a socketpair. The other end is the caller, an 80 x 25 BBS
terminal (measure.py's screen model, code page 437) that answers the size
question, either directly or behind a line that carries a given number of
bytes a second: a tight line takes from the door's socket only what it can
carry, so what waits stays in that socket; a buffering line takes everything
at once and carries it on at its pace, as a BBS relaying a pseudo-terminal
does, so only the drop file's baud rate can tell the door.

Printed:
  - bytes a second at the idle main menu over 10 s (from 1 s after the first
    screen; with a baud rate from 30 s after it, once the first screen's time
    on such a line has passed), with no baud rate (--trusted-caller) and with
    a DOOR.SYS giving 2400 and 9600 baud;
  - behind 240 and 960 bytes a second (2400 and 9600 baud), a tight and a
    buffering line, with no baud rate and (this build) with the line's baud
    rate in a DOOR.SYS, after --idle seconds at the main menu: Right's answer (the hint "Setup Nodes" on row
    22), then Enter's (the Node Setup box, its hint on row 22, drawn last),
    each the time from the key and the bytes that arrived meanwhile.
With --before, the same for another build (one that takes --door alone, as
before the drop file), side by side. All cases run at the same time. A wait
longer than --give-up seconds is printed as such.
"""

import argparse
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from measure import Screen  # noqa: E402  (the bench's own screen model)

ROWS, COLS = 25, 80


def counted(text, width):
    data = text.encode("cp437")
    return len(data).to_bytes(2, "little") + data.ljust(width, b" ")


SITE = counted("Lantern Street", 40) + counted("Tam", 40) + counted("Reyes", 40) + counted("NO", 3)


def door_sys(baud):
    lines = ["COM1:", str(baud)] + ["8", "1", "19200", "Y", "Y", "Y", "Y", "Tam Reyes"]
    # Line 26, the user record, is the SysOp's 1; older builds go by the name.
    lines += ["x"] * 4 + ["100"] + ["0"] * 4 + ["GR"] + ["0"] * 5 + ["1"] + ["0"] * 8
    lines += ["Tam Reyes", "Tam"]
    lines += ["0"] * 16
    return ("\r\n".join(lines) + "\r\n").encode()


def takes_drop_files(binary):
    out = subprocess.run([binary, "--help"], capture_output=True, text=True).stdout
    return "--trusted-caller" in out


class Line(threading.Thread):
    """Carries the door's output to the caller at `rate` bytes a second."""

    def __init__(self, door_side, caller_side, rate, buffers):
        super().__init__(daemon=True)
        self.door_side, self.caller_side = door_side, caller_side
        self.rate, self.buffers = rate, buffers
        self.stop = False
        self.start()

    def run(self):
        try:
            self.carry()
        except OSError:
            pass  # an end went away: the case is over

    def carry(self):
        transit = bytearray()
        credit, last = 0.0, time.monotonic()
        self.door_side.setblocking(False)
        self.caller_side.setblocking(False)
        while not self.stop:
            time.sleep(0.005)
            try:  # keys, at once
                keys = self.caller_side.recv(65536)
                if not keys:
                    break
                self.door_side.sendall(keys)
            except BlockingIOError:
                pass
            now = time.monotonic()
            credit += (now - last) * self.rate
            last = now
            if self.buffers:
                try:
                    got = self.door_side.recv(65536)
                    if not got:
                        break
                    transit += got
                except BlockingIOError:
                    pass
                if not transit:
                    credit = min(credit, 1.0)
                n = min(int(credit), len(transit))
                if n:
                    self.caller_side.sendall(bytes(transit[:n]))
                    del transit[:n]
                    credit -= n
            else:
                n = int(credit)
                if n == 0:
                    continue
                try:
                    got = self.door_side.recv(n)
                except BlockingIOError:
                    credit = min(credit, 1.0)
                    continue
                if not got:
                    break
                self.caller_side.sendall(got)
                credit -= len(got)


class Caller:
    """The door started, and the caller's end of its connection."""

    def __init__(self, binary, args, files, rate=0, buffers=False):
        self.dir = tempfile.TemporaryDirectory(prefix="dacfg-slow-")
        for name, data in files.items():
            with open(os.path.join(self.dir.name, name), "wb") as f:
                f.write(data)
        caller, door = socket.socketpair()
        self.line = None
        if rate:
            line_caller, line_door = socket.socketpair()
            self.line = Line(line_door, door, rate, buffers)
            door = line_caller
        env = {"PATH": "/usr/bin:/bin", "TERM": "xterm-256color", "LANG": "C.UTF-8"}
        self.proc = subprocess.Popen([binary, "--door"] + args, stdin=door, stdout=door,
                                     stderr=subprocess.DEVNULL, cwd=self.dir.name, env=env,
                                     start_new_session=True)
        door.close()
        self.sock = caller
        self.sock.setblocking(False)
        self.screen = Screen(cp437=True)
        self.screen.bbs = True
        self.received = 0

    def pump(self, seconds, until=None):
        """Reads for `seconds`, or until `until()` holds; True if it did."""
        deadline = time.monotonic() + seconds
        while True:
            if until and until():
                return True
            if time.monotonic() >= deadline:
                return False
            try:
                data = self.sock.recv(65536)
            except BlockingIOError:
                time.sleep(0.002)
                continue
            if not data:
                return bool(until and until())
            self.received += len(data)
            self.screen.feed(data)
            if b"\x1b[6n" in data:
                self.sock.sendall(f"\x1b[{ROWS};{COLS}R".encode())

    def text(self, row, col, length):
        return self.screen.text(row - 1)[col - 1:col - 1 + length]

    def main_screen(self):
        return (self.text(22, 28, 24) == "Setup configuration file"
                and self.text(15, 24, 11) == " Dial-Atlas")

    def close(self):
        self.proc.kill()
        self.proc.wait()
        if self.line:
            self.line.stop = True
        self.sock.close()
        self.dir.cleanup()


def idle_rate(binary, args, files, settle):
    c = Caller(binary, args, files)
    try:
        if not c.pump(20, c.main_screen):
            return None
        # With a baud rate the door counts the first screen's time on the
        # line (4,700 bytes: 20 s at 2400 baud) before the animation starts.
        c.pump(settle)
        start = c.received
        c.pump(10)
        return (c.received - start) / 10
    finally:
        c.close()


def answers(binary, args, files, rate, buffers, idle, give_up):
    """(seconds, bytes) for Right's and Enter's answers after `idle` s."""
    c = Caller(binary, args, files, rate, buffers)
    out = []
    try:
        if not c.pump(120, c.main_screen):
            return None
        c.pump(idle)
        for key, shown in (("\x1b[C", lambda: c.text(22, 35, 11) == "Setup Nodes"),
                           ("\r", lambda: c.text(22, 27, 26) == "Drop file location & name ")):
            mark, start = c.received, time.monotonic()
            c.sock.sendall(key.encode())
            done = c.pump(give_up, shown)
            out.append((time.monotonic() - start if done else None, c.received - mark))
        return out
    finally:
        c.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("dacfg")
    parser.add_argument("--before", help="another build of dacfg, measured beside it")
    parser.add_argument("--idle", type=float, default=60.0)
    parser.add_argument("--give-up", type=float, default=600.0)
    a = parser.parse_args()

    builds = [("this build", os.path.abspath(a.dacfg))]
    if a.before:
        builds.append(("before", os.path.abspath(a.before)))
    jobs, results = [], {}

    def run(key, fn, *args):
        results[key] = fn(*args)

    for label, binary in builds:
        new = takes_drop_files(binary)
        trusted = ["--trusted-caller"] if new else []
        cases = [("idle", None, 0, False, trusted, {"DA.CFG": SITE})]
        if new:
            for baud in (2400, 9600):
                cases.append(("idle", baud, 0, False, ["--drop-file=DOOR.SYS"],
                              {"DA.CFG": SITE, "DOOR.SYS": door_sys(baud)}))
        for rate in (240, 960):
            for buffers in (False, True):
                cases.append(("answer", None, rate, buffers, trusted, {"DA.CFG": SITE}))
            if new:
                baud = rate * 10
                cases.append(("answer", baud, rate, True, ["--drop-file=DOOR.SYS"],
                              {"DA.CFG": SITE, "DOOR.SYS": door_sys(baud)}))
        for kind, baud, rate, buffers, args, files in cases:
            key = (label, kind, baud, rate, buffers)
            if kind == "idle":
                settle = 1 if baud is None else 30
                t = threading.Thread(target=run,
                                     args=(key, idle_rate, binary, args, files, settle))
            else:
                t = threading.Thread(target=run, args=(key, answers, binary, args, files, rate,
                                                       buffers, a.idle, a.give_up))
            jobs.append(t)
            t.start()
    for t in jobs:
        t.join()

    print("Bytes a second at the idle main menu, door mode, no line between:")
    def order(key):
        return tuple(-1 if v is None else v for v in key[2:])

    for key in sorted((k for k in results if k[1] == "idle"), key=order):
        label, _, baud, _, _ = key
        value = results[key]
        shown = "not available" if value is None else f"{value:.0f} B/s"
        print(f"  {label:11} {'no baud rate' if baud is None else f'{baud} baud':14} {shown}")
    print(f"\nKey answers after {a.idle:.0f} s at the main menu, behind a slow line:")
    for key in sorted((k for k in results if k[1] == "answer"), key=order):
        label, _, baud, rate, buffers = key
        line = f"{rate} B/s {'buffering' if buffers else 'tight'}"
        given = "no baud rate" if baud is None else f"{baud} baud"
        value = results[key]
        if value is None:
            print(f"  {label:11} {line:18} {given:14} the main screen did not come")
            continue
        parts = []
        for name, (seconds, nbytes) in zip(("Right", "Enter"), value):
            took = f"> {a.give_up:.0f} s" if seconds is None else f"{seconds:.2f} s"
            parts.append(f"{name} {took} ({nbytes} B)")
        print(f"  {label:11} {line:18} {given:14} " + ", ".join(parts))


if __name__ == "__main__":
    main()
