#!/usr/bin/env python3
"""A simulated calibration tester on a socat pseudo-terminal pair.

    cal_tester.py FOLDER

Starts socat with two linked terminals, FOLDER/port (the program opens it as its serial port)
and FOLDER/tester (this peer's end), and prints "PTY FOLDER/port" once both exist. Then it reads
commands from standard input, one per line, writes what they say to the tester's end, and
answers each with "OK <bytes written>":

  line TEXT            TEXT in code page 1252 and CR LF, in one write
  split N TEXT         the same in two writes, cut after N bytes, with a pause between them
  merged TEXT|TEXT...  several lines, each ended by CR LF, in one write
  raw LITERAL          the bytes of a Python bytes literal, e.g. raw b'10.'
  unplug               the tester goes away: socat stops, both terminals vanish (the program's
                       end hangs up)
  replug               the tester comes back: new terminals at the same two paths

At the end of its input (or on "quit") it stops socat and exits. Everything it writes is the
tester's line format alone: a value, a blank, the units, a line end.
"""
import ast
import os
import subprocess
import sys
import time


def plug(port, tester):
    """Starts socat with the two linked terminals; (socat, the tester's fd) or None."""
    for link in (port, tester):
        if os.path.lexists(link):
            os.unlink(link)
    socat = subprocess.Popen(["socat", "pty,raw,echo=0,link=" + port, "pty,raw,echo=0,link=" + tester])
    deadline = time.time() + 20
    while not (os.path.exists(port) and os.path.exists(tester)):
        if time.time() > deadline or socat.poll() is not None:
            socat.kill()
            return None
        time.sleep(0.01)
    return socat, os.open(tester, os.O_RDWR | os.O_NOCTTY)


def unplug(socat, fd):
    os.close(fd)
    socat.terminate()
    socat.wait(5)


def main():
    folder = sys.argv[1]
    port = os.path.join(folder, "port")
    tester = os.path.join(folder, "tester")
    plugged = plug(port, tester)
    if plugged is None:
        print("FAILED socat", flush=True)
        return 1
    socat, fd = plugged
    print("PTY " + port, flush=True)
    try:
        for command in sys.stdin:
            command = command.rstrip("\n")
            if command == "quit":
                break
            verb, _, rest = command.partition(" ")
            if verb == "unplug":
                if socat is not None:
                    unplug(socat, fd)
                    socat = None
                    for link in (port, tester):
                        if os.path.lexists(link):
                            os.unlink(link)
                print("OK 0", flush=True)
                continue
            if verb == "replug":
                if socat is None:
                    plugged = plug(port, tester)
                    if plugged is None:
                        print("FAILED socat", flush=True)
                        continue
                    socat, fd = plugged
                print("OK 0", flush=True)
                continue
            if socat is None:
                print("ERROR unplugged", flush=True)
                continue
            if verb == "line":
                chunks = [rest.encode("cp1252") + b"\r\n"]
            elif verb == "split":
                cut, _, text = rest.partition(" ")
                data = text.encode("cp1252") + b"\r\n"
                chunks = [data[: int(cut)], data[int(cut):]]
            elif verb == "merged":
                chunks = [b"".join(t.encode("cp1252") + b"\r\n" for t in rest.split("|"))]
            elif verb == "raw":
                chunks = [ast.literal_eval(rest)]
            else:
                print("ERROR " + verb, flush=True)
                continue
            written = 0
            for i, chunk in enumerate(chunks):
                if i:
                    time.sleep(0.05)
                written += os.write(fd, chunk)
            print("OK %d" % written, flush=True)
    finally:
        if socat is not None:
            unplug(socat, fd)
    return 0


if __name__ == "__main__":
    sys.exit(main())
