#!/usr/bin/env python3
"""A simulated bench tester: a TCP client of the program's link server.

    zrig_tester.py CONFIG.json

Connects to the server (retrying for 20 s), then answers every framed command as a tester does,
until the server closes the connection or the peer is killed. Written from the frame layout
alone (its own CRC-16/MODBUS), so it checks the program independently.

CONFIG (JSON):
  host, port, bind (source address, optional)
  serial, xl (the identity it gives to Z), mask (the change mask of its first U; later U say 0)
  lists: {"T": "HEX", "R": ..., "L": ..., "D": ...}  the lists it serves (missing: empty)
  endless: a letter whose list never ends (a chunk of 'chunk' bytes to every request)
  chunk: bytes per list chunk (default 200)
  records: ["HEX", ...] its stored tests; field 1 (0xFF- or comma-separated) is the test id
  in_order: F answers with the records one after another, whatever id it asks for (a tester whose
            numbering went back), starting again from the first at every X
  faults: [{reply: N, kind: K}]  N counts this peer's replies (1 = the first).
          K: drop, delay:MS, cut, crc, etx, seq, letter, len7, len40000, junk, split, dup,
          close (closes instead of replying), stop (stops reading, stays connected)
  close_after_records: closes the connection after sending that many test records
  transcript: file that gets one JSON line per frame: {"dir": "in"|"out", "letter", "seq",
              "payload" (hex)} and {"note": ...}
"""
import json
import socket
import struct
import sys
import time


def crc16(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def frame(letter, seq, payload=b""):
    head = struct.pack("<BHBB", 2, len(payload) + 8, seq, ord(letter)) + payload
    return head + struct.pack("<H", crc16(head)) + b"\x03"


def record_id(record):
    sep = b"\xff" if b"\xff" in record else b","
    fields = record.split(sep)
    return int(fields[1]) if len(fields) > 1 and fields[1].strip() else 0


class Tester:
    def __init__(self, cfg):
        self.cfg = cfg
        self.lists = {k: bytes.fromhex(v) for k, v in cfg.get("lists", {}).items()}
        self.records = [bytes.fromhex(r) for r in cfg.get("records", [])]
        self.mask = cfg.get("mask", 0)
        self.chunk = cfg.get("chunk", 200)
        self.faults = {f["reply"]: f["kind"] for f in cfg.get("faults", [])}
        self.replies = 0
        self.positions = {}
        self.received = {}
        self.records_sent = 0
        self.position = 0
        self.log = open(cfg["transcript"], "a") if cfg.get("transcript") else None

    def note(self, **entry):
        if self.log:
            self.log.write(json.dumps(entry) + "\n")
            self.log.flush()

    def connect(self):
        deadline = time.time() + 20
        while True:
            try:
                s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                if self.cfg.get("bind"):
                    s.bind((self.cfg["bind"], 0))
                s.connect((self.cfg.get("host", "127.0.0.1"), self.cfg["port"]))
                self.note(note="connected")
                return s
            except OSError:
                s.close()
                if time.time() > deadline:
                    raise
                time.sleep(0.1)

    def answer(self, letter, payload):
        up = letter.upper()
        if up == "X":
            self.position = 0
        if up in "HXABCE":
            if up in "ABCE":
                key = up
                if letter.isupper():
                    self.received[key] = b""
                self.received[key] = self.received.get(key, b"") + payload
                if not payload:
                    self.note(note="list", letter=key, text=self.received[key].hex())
            return b"OK"
        if up == "Z":
            return (b"XL" if self.cfg.get("xl") else b"") + self.cfg["serial"].encode("latin-1")
        if up == "U":
            mask, self.mask = self.mask, 0
            return bytes([mask])
        if up in "TRLD":
            if letter.isupper():
                self.positions[up] = 0
            if self.cfg.get("endless") == up:
                return b"x" * self.chunk
            data = self.lists.get(up, b"")
            pos = self.positions.get(up, 0)
            piece = data[pos:pos + self.chunk]
            self.positions[up] = pos + len(piece)
            return piece
        if up == "F":
            wanted = struct.unpack("<i", payload[:4])[0] if len(payload) >= 4 else 0
            if self.cfg.get("in_order"):
                if self.position >= len(self.records):
                    return b""
                self.position += 1
                self.records_sent += 1
                return self.records[self.position - 1]
            for record in self.records:
                if record_id(record) >= wanted:
                    self.records_sent += 1
                    return record
            return b""
        return b""

    def send(self, s, letter, seq, reply):
        self.replies += 1
        kind = self.faults.get(self.replies, "")
        data = frame(letter, seq, reply)
        self.note(dir="out", letter=letter, seq=seq, payload=reply.hex(), fault=kind)
        if kind == "drop":
            return True
        if kind == "close":
            return False
        if kind == "stop":
            self.note(note="stopped reading")
            time.sleep(3600)
        if kind.startswith("delay:"):
            time.sleep(int(kind[6:]) / 1000.0)
        if kind == "cut":
            data = data[:-3]
        if kind == "crc":
            data = data[:-3] + bytes([data[-3] ^ 0x5A]) + data[-2:]
        if kind == "etx":
            data = data[:-1] + b"\x04"
        if kind == "seq":
            data = data[:3] + bytes([(seq + 62) % 63 + 1]) + data[4:]
        if kind == "letter":
            head = data[:4] + bytes([data[4] ^ 0x20]) + data[5:-3]
            data = head + struct.pack("<H", crc16(head)) + b"\x03"
        if kind == "len7":
            data = b"\x02\x07\x00" + data[3:]
        if kind == "len40000":
            data = b"\x02\x40\x9c" + data[3:]
        if kind == "junk":
            data = b"\x00\x55\xaa\x03junk" + data
        if kind == "split":
            third = max(1, len(data) // 3)
            for piece in (data[:third], data[third:2 * third], data[2 * third:]):
                s.sendall(piece)
                time.sleep(0.05)
            return True
        s.sendall(data)
        if kind == "dup":
            s.sendall(data)
        return True

    def run(self):
        s = self.connect()
        buf = b""
        while True:
            try:
                chunk = s.recv(65536)
            except OSError:
                chunk = b""
            if not chunk:
                self.note(note="closed by server")
                return 0
            buf += chunk
            while True:
                start = buf.find(b"\x02")
                if start < 0:
                    buf = b""
                    break
                buf = buf[start:]
                if len(buf) < 3:
                    break
                length = struct.unpack("<H", buf[1:3])[0]
                if length < 8:
                    buf = buf[1:]
                    continue
                if len(buf) < length:
                    break
                data, buf = buf[:length], buf[length:]
                if crc16(data[:-3]) != struct.unpack("<H", data[-3:-1])[0] or data[-1] != 3:
                    self.note(note="bad frame", data=data.hex())
                    continue
                seq, letter, payload = data[3], chr(data[4]), data[5:-3]
                self.note(dir="in", letter=letter, seq=seq, payload=payload.hex())
                if not self.send(s, letter, seq, self.answer(letter, payload)):
                    self.note(note="closing")
                    s.close()
                    return 0
                limit = self.cfg.get("close_after_records")
                if limit and self.records_sent >= limit:
                    self.note(note="closing after records")
                    s.close()
                    return 0


if __name__ == "__main__":
    with open(sys.argv[1]) as f:
        sys.exit(Tester(json.load(f)).run())
