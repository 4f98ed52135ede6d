#!/usr/bin/env python3
"""A simulated serial torque tool (one or more nodes behind one port) on a pseudo-terminal.

    serial_tool.py CONFIG.json

Prints "PTY <path>" once the terminal is ready; the program under test opens that path as its
port. Runs until killed, or until a "close" fault closes the terminal. Everything is written
from the frame layout alone (its own CRC-16/MODBUS), so it checks the program independently.

CONFIG (JSON):
  tools: [{node, serial, model, version_text, rated, max_torque, options, software, units,
           capacity, clock_offset}]  (missing fields take defaults)
  faults: [{reply: N, kind: K}]  N counts the replies this peer makes (1 = the first), readings
          not counted. Or [{on: L, node: D, id: I, nth: M, kind: K}]: the M-th (default first) frame
          with letter L (to node D when given; for 'F', asking for record I when given), however
          many frames came before it, so that resends never move a fault. Kinds:
            drop, delay:MS (sent MS ms late), cut (the first half only), crc, etx, seq, letter,
            len5, len40000 (a length field below or above what a frame may have), short (a whole
            frame whose payload is cut to 3 bytes), junk (bytes without 0x02 before the frame),
            split:MS (the frame in two parts, MS ms apart), dup, close,
            silent (no reply from here on, node polls included),
            mute (this node answers nothing from here on; node polls still answered),
            lose:D (node D answers nothing from here on and node polls leave it out).
          After the "<<" line of a frame the transcript notes "# sent" once the whole answer is
          written, or "# stall" when no usable answer will come in time (drop, delay, cut, seq,
          silent, mute).
  reading_interval_ms: pause between live readings 'R' while a tool streams (default 100)
  tool "ring": JSON file read at every 'f' and 'F': {"first": id, "top": id, "records": {"id": HEX}}
          'f' answers first and top; 'F' answers the record of the id asked for (HEX of 32 bytes,
          or 64 for a test with its work-id record), an empty slot (0xFF 0xFF...) when none
  tool "results": live results sent once each, in order, while the tool streams: HEX, or
          [HEX, seq] to send it with that sequence number (a repeat)
  'X' sets the tool's clock to the time it carries.
  transcript: file that gets one line per frame: "<< HEX" received, ">> HEX" sent, "# note"
"""
import json
import os
import select
import struct
import sys
import time
import tty


def crc16(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def frame(letter, node, seq, payload=b""):
    head = struct.pack("<BHBBB", 2, len(payload) + 9, seq, node, ord(letter)) + payload
    return head + struct.pack("<H", crc16(head)) + b"\x03"


def text_field(text, width):
    return text.encode("cp1252")[:width].ljust(width, b" ")


class Tool:
    def __init__(self, cfg):
        self.node = cfg.get("node", 1)
        self.serial = cfg.get("serial", "T%03d" % self.node)
        self.model = cfg.get("model", "WT-200")
        self.version_text = cfg.get("version_text", "1.20")
        self.rated = cfg.get("rated", 200)
        self.max_torque = cfg.get("max_torque", 123.5)
        self.options = cfg.get("options", 0x01)
        self.software = cfg.get("software", 12)
        self.units = cfg.get("units", 0)
        self.capacity = cfg.get("capacity", 200)
        self.clock_offset = cfg.get("clock_offset", 0)
        self.tool_options = bytes(cfg.get("tool_options", [1, 0, 0x09, 3, 60, 0, 50, 0, 3, 25, 0]))
        self.streaming = False
        self.reading_seq = 0
        self.ring = cfg.get("ring")
        self.results = list(cfg.get("results", []))
        self.has_results = "results" in cfg

    def ring_data(self):
        if not self.ring:
            return {"first": 4, "top": 4, "records": {}}
        with open(self.ring) as f:
            return json.load(f)

    def stored(self, payload):
        ident = struct.unpack("<h", payload[:2])[0]
        record = self.ring_data()["records"].get(str(ident))
        return bytes.fromhex(record) if record else b"\xff" * 32

    def set_clock(self, payload):
        if len(payload) < 6:
            return
        sec, mins, hour, day, month, year = payload[:6]
        wanted = time.mktime((2000 + year, month, day, hour, mins, sec, 0, 0, -1))
        self.clock_offset = wanted - time.time()

    def identity(self):
        return (text_field(self.serial, 12) + text_field(self.model, 6) + text_field(self.version_text, 6)
                + struct.pack("<HfBBBH", self.rated, self.max_torque, self.options, self.software,
                              self.units, self.capacity))

    def clock(self):
        t = time.localtime(time.time() + self.clock_offset)
        return bytes([t.tm_sec, t.tm_min, t.tm_hour, t.tm_mday, t.tm_mon, t.tm_year - 2000])


class Peer:
    def __init__(self, cfg):
        self.tools = {t.node: t for t in (Tool(c) for c in cfg.get("tools", []))}
        self.faults = {f["reply"]: f["kind"] for f in cfg.get("faults", []) if "reply" in f}
        self.keyed = [dict(f, seen=0) for f in cfg.get("faults", []) if "on" in f]
        self.muted = set()
        self.lost = set()
        self.interval = cfg.get("reading_interval_ms", 100) / 1000.0
        self.transcript = open(cfg["transcript"], "a", buffering=1) if cfg.get("transcript") else None
        self.replies = 0
        self.silent = False
        self.delayed = []  # (time, bytes, note written after them)
        self.buffer = b""
        self.next_reading = 0.0
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.path = os.ttyname(self.slave)

    def note(self, prefix, data):
        if self.transcript:
            self.transcript.write("%s %s\n" % (prefix, data.hex().upper() if isinstance(data, bytes) else data))

    def write(self, data):
        # Noted once written: a line in the transcript means the bytes are on their way.
        os.write(self.master, data)
        self.note(">>", data)

    def keyed_fault(self, letter, node, request):
        """The kind of the keyed fault this frame triggers, or ""."""
        for f in self.keyed:
            if f["on"] != letter or f.get("node", node) != node:
                continue
            if "id" in f and (len(request) < 2 or struct.unpack("<h", request[:2])[0] != f["id"]):
                continue
            f["seen"] += 1
            if f["seen"] == f.get("nth", 1):
                return f["kind"]
        return ""

    def reply(self, letter, node, seq, payload=b"", request=b""):
        """Answers one frame, with the fault due for it if any. Ends by noting "# sent" when the
        whole answer is written, or "# stall" when no usable answer will come in time."""
        self.replies += 1
        keyed = self.keyed_fault(letter, node, request)
        kind = self.faults.get(self.replies, "") or keyed
        if kind:
            self.note("#", "fault %s at reply %d" % (kind, self.replies))
        if kind == "silent":
            self.silent = True
        if kind == "mute":
            self.muted.add(node)
        if kind.startswith("lose:"):
            self.lost.add(int(kind[5:]))
            self.muted.add(int(kind[5:]))
            if letter == "N":
                payload = bytes(n for n in payload if n not in self.lost)
        if self.silent or kind == "drop" or (node in self.muted and letter != "N"):
            self.note("#", "stall: reply %d not sent" % self.replies)
            return
        if kind == "close":
            self.note("#", "closing at reply %d" % self.replies)
            os.close(self.master)
            sys.exit(0)
        data = frame(letter, node, seq, payload)
        if kind == "seq":
            data = frame(letter, node, (seq - 1) or 63, payload)
        elif kind == "letter":
            data = frame("Q", node, seq, payload)
        elif kind == "crc":
            data = data[:-3] + bytes([data[-3] ^ 0xFF]) + data[-2:]
        elif kind == "etx":
            data = data[:-1] + b"\x04"
        elif kind == "cut":
            data = data[: len(data) // 2]
        elif kind == "len5":
            data = b"\x02\x05\x00" + data[3:]
        elif kind == "len40000":
            data = b"\x02" + struct.pack("<H", 40000) + data[3:]
        elif kind == "short":
            data = frame(letter, node, seq, payload[:3])
        elif kind == "junk":
            data = b"\x00\xff\x55\xaa~junk\r\n\x03" + data
        if kind.startswith("delay:"):
            self.later(int(kind[6:]), data)
            self.note("#", "stall: reply %d delayed" % self.replies)
            return
        if kind.startswith("split:"):
            half = len(data) // 2
            self.write(data[:half])
            self.later(int(kind[6:]), data[half:], "sent")
            return
        self.write(data)
        if kind == "dup":
            self.write(data)
        if kind in ("cut", "seq"):
            self.note("#", "stall: reply %d not usable" % self.replies)
        else:
            self.note("#", "sent")

    def later(self, ms, data, note=None):
        self.delayed.append((time.monotonic() + ms / 1000.0, data, note))

    def handle(self, data):
        self.note("<<", data)
        length, seq, node, letter = struct.unpack("<HBBB", data[1:6])
        payload, letter = data[6:-3], chr(letter)
        if data[-1] != 3 or crc16(data[:-3]) != struct.unpack("<H", data[-3:-1])[0]:
            self.note("#", "stall: bad frame ignored")
            return
        if letter == "N":
            self.reply("N", 0, seq, bytes(sorted(n for n in self.tools if n not in self.lost)), payload)
            return
        tool = self.tools.get(node)
        if tool is None:
            self.note("#", "stall: no tool at node %d" % node)
            return
        if letter == "R":  # acknowledgement of a reading: no reply
            return
        answers = {"H": b"OK", "Z": tool.identity(), "G": tool.tool_options, "Y": tool.clock(),
                   "A": struct.pack("<fh", 12.5, 30), "B": b"B" + payload}
        if letter == "f":
            ring = tool.ring_data()
            answers["f"] = struct.pack("<hh", ring["first"], ring["top"])
        elif letter == "F":
            answers["F"] = tool.stored(payload)
        elif letter == "X":
            tool.set_clock(payload)
        if letter == "J":
            tool.streaming = True
        elif letter == "K":
            tool.streaming = False
        elif letter == "C":
            tool.tool_options = payload
        self.reply(letter, node, seq, answers.get(letter, b"OK"), payload)

    def take_frames(self):
        while True:
            start = self.buffer.find(b"\x02")
            if start < 0:
                self.buffer = b""
                return
            self.buffer = self.buffer[start:]
            if len(self.buffer) < 3:
                return
            length = struct.unpack("<H", self.buffer[1:3])[0]
            if length < 9:
                self.buffer = self.buffer[1:]
                continue
            if len(self.buffer) < length:
                return
            data, self.buffer = self.buffer[:length], self.buffer[length:]
            self.handle(data)

    def stream(self, now):
        if now < self.next_reading:
            return
        self.next_reading = now + self.interval
        for tool in self.tools.values():
            if not tool.streaming or self.silent:
                continue
            if tool.has_results:
                if not tool.results:
                    continue
                result = tool.results.pop(0)
                data, seq = (result, None) if isinstance(result, str) else result
                if seq is None:
                    tool.reading_seq = tool.reading_seq % 63 + 1
                    seq = tool.reading_seq
                self.write(frame("R", tool.node, seq, bytes.fromhex(data)))
                continue
            tool.reading_seq = tool.reading_seq % 63 + 1
            self.write(frame("R", tool.node, tool.reading_seq, struct.pack("<fh", 10.0 + tool.reading_seq, 5)))

    def serve(self):
        print("PTY " + self.path, flush=True)
        while True:
            readable, _, _ = select.select([self.master], [], [], 0.02)
            if readable:
                try:
                    chunk = os.read(self.master, 4096)
                except OSError:
                    chunk = b""
                self.buffer += chunk
                self.take_frames()
            now = time.monotonic()
            for item in [d for d in self.delayed if d[0] <= now]:
                self.delayed.remove(item)
                self.write(item[1])
                if item[2]:
                    self.note("#", item[2])
            self.stream(now)


if __name__ == "__main__":
    with open(sys.argv[1]) as f:
        Peer(json.load(f)).serve()
