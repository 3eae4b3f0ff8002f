#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The test door of docs/examples/README.md, run as it stands there.

Takes the socat command line of the README's test door, with a free port
of 127.0.0.1 for 2323 and the built dacfg for `dacfg`, runs it in a
scratch directory holding the sample DOOR32.SYS, and connects as a telnet
client: the door offers telnet's options and draws the main screen.

Usage: socat_test_door_test.py DACFG SOCAT EXAMPLES_DIR
"""
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def socat_line(readme):
    """The command line of the README's block that starts socat."""
    text = open(readme, encoding="utf-8").read()
    match = re.search(r"^socat .*?(?<!\\)$", text, re.M | re.S)
    if not match:
        fail(readme + ": no socat line")
    return match.group(0).replace("\\\n", " ")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def connect(port, deadline):
    while time.monotonic() < deadline:
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=1)
        except OSError:
            time.sleep(0.1)
    fail("socat never listened on port %d" % port)


def read_until(conn, wanted, deadline):
    got = b""
    conn.settimeout(0.2)
    while wanted not in got and time.monotonic() < deadline:
        try:
            data = conn.recv(65536)
        except socket.timeout:
            continue
        if not data:
            break
        got += data
    return got


def main():
    dacfg, socat, examples = sys.argv[1:4]
    line = socat_line(os.path.join(examples, "README.md"))
    if "bind=127.0.0.1" not in line:
        fail("the test door is not bound to the loopback address: " + line)
    port = free_port()
    line = line.replace("2323", str(port)).replace("'dacfg ", "'" + dacfg + " ")
    line = re.sub(r"^socat ", socat + " ", line)
    with tempfile.TemporaryDirectory() as scratch:
        shutil.copy(os.path.join(examples, "DOOR32.SYS"), scratch)
        server = subprocess.Popen(["sh", "-c", "exec " + line], cwd=scratch,
                                  stderr=subprocess.PIPE)
        try:
            deadline = time.monotonic() + 30
            with connect(port, deadline) as conn:
                got = read_until(conn, b"Setup configuration file", deadline)
        finally:
            server.terminate()
            errors = server.communicate(timeout=30)[1].decode(errors="replace")
    # socat's own complaints after the hang-up (the door's last bytes to a
    # closed socket, its status 129) are no fault; they are shown with one.
    if not got.startswith(b"\xff\xfb\x01"):
        fail("no telnet offer to echo first: %r\n%s" % (got[:12], errors))
    if b"Setup configuration file" not in got:
        fail("no main screen: %r\n%s" % (got[-200:], errors))
    print("the test door of docs/examples/README.md showed the main screen on port %d" % port)


main()
