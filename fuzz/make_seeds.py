#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets: the worked ramp examples,
encoded the way fuzz_input.h decodes bytes, so each fuzzer starts from
configurations that are accepted, rejected and on the edge between.

Usage: fuzz/make_seeds.py [output directory, default fuzz/corpus]
"""
import hashlib
import os
import struct
import sys

INT32 = (-(1 << 31), (1 << 31) - 1, 4)
INT64 = (-(1 << 63), (1 << 63) - 1, 8)


class Encoder:
    """Mirror of FuzzedDataProvider's integral reads: numbers are taken from
    the end of the input, most significant byte first."""

    def __init__(self):
        self.consumed = bytearray()

    def integral(self, value, lo, hi, size):
        span, offset = hi - lo, value - lo
        assert 0 <= offset <= span, (value, lo, hi)
        length = 0
        while length < size and (span >> (8 * length)) > 0:
            length += 1
        self.consumed += offset.to_bytes(length, "big")

    def byte(self, value):
        self.integral(value, 0, 255, 1)

    def boolean(self, value):
        self.byte(1 if value else 0)

    # FuzzInput::AnyDouble: eighths exactly, anything else as raw bits.
    def double(self, value):
        if float(value * 8).is_integer() and -64 <= value * 8 <= 1024:
            self.byte(2)
            self.integral(int(value * 8), -64, 1024, 4)
        else:
            self.byte(1)
            bits = struct.unpack("<Q", struct.pack("<d", value))[0]
            self.integral(bits, 0, (1 << 64) - 1, 8)

    def single(self, value):
        """A value the script passed as single precision."""
        self.double(struct.unpack("<f", struct.pack("<f", value))[0])

    # FuzzInput::AnyInt32 / AnyInt64: small values in range, others raw.
    def int32(self, value):
        self._integer(value, INT32)

    def int64(self, value):
        self._integer(value, INT64)

    def _integer(self, value, kind):
        lo, hi, size = kind
        if 0 <= value <= 400:
            self.byte(3)
            self.integral(value, 0, 400, size)
        else:
            self.byte(1)
            self.integral(value, lo, hi, size)

    def near(self, anchor_index, delta, anchors):
        self.integral(anchor_index, 0, anchors - 1, 4)
        self.integral(delta, -3, 3, 8)

    def data(self):
        return bytes(reversed(self.consumed))


# (N, a, b, fps, up, down, S, F, E, spf) of the worked examples.
CORE_CONFIGS = [
    (240, 48, 191, 24.0, 1.0, 1.0, 1.0, 2.0, 1.0, 2000),  # typical request
    (300, 0, 299, 29.0, "2.5862069f", "2.5862069f", 1.0, 2.0, 1.0, 1601),  # defaults, 30000/1001
    (240, 48, 100, 24.0, 1.0, 1.0, 1.0, 2.0, 1.0, 2000),  # overlap
    (240, 48, 120, 24.0, 1.0, 1.0, 1.0, 2.0, 1.0, 2000),  # empty full-speed section
    (400, 152, 232, 24.0, 0.25, 0.5, 1.5, 8.0, 1.5, 2000),  # threshold moved by the snapping
    (240, 0, 191, 24.0, 1.0, 1.0, 1.0, 2.0, 1.5, 2000),  # last frame maps past the end
    (240, 0, 191, 24.0, 2.0, 2.0, 1.0, 2.5, 2.0, 2000),  # ramps almost touch
    (240, 10, 191, 24.0, 1.0, 1.0, 0.5, 2.0, 0.25, 2000),  # slow start and end repeat frames
    (240, 48, 191, 24.0, "0.05f", 1.0, 1.0, 2.0, 1.0, 2000),  # one-frame ramp up
    (240, 48, 191, 24.0, 1.0, "0.05f", 1.0, 2.0, 1.0, 1),  # one-frame ramp down, one sample per frame
    (240, 0, 191, 24.0, 0.0, 0.0, 1.0, 2.0, 1.0, 0),  # no ramps, no audio
    (1000, 0, 999, 30.0, "8.333333f", "8.333333f", 1.0, 2.0, 1.0, 1600),  # 249-frame ramps
]


def encode_number(enc, value, kind):
    if isinstance(value, str):
        enc.single(float(value.rstrip("f")))
    elif kind == "double":
        enc.double(value)
    elif kind == "int32":
        enc.int32(value)
    else:
        enc.int64(value)


def core_seed(config):
    enc = Encoder()
    kinds = ["int32"] * 3 + ["double"] * 6 + ["int64"]
    for value, kind in zip(config, kinds):
        encode_number(enc, value, kind)
    # Two lookups around section borders, one raw.
    enc.boolean(False)
    enc.near(1, 0, 5)
    enc.boolean(False)
    enc.near(2, 1, 5)
    enc.boolean(True)
    enc.int32(-1)
    enc.boolean(True)
    enc.int64(1 << 40)
    return enc.data()


def write(directory, seeds):
    os.makedirs(directory, exist_ok=True)
    for seed in seeds:
        name = hashlib.sha1(seed).hexdigest()
        with open(os.path.join(directory, name), "wb") as out:
            out.write(seed)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus")
    write(os.path.join(root, "fuzz_core"), [core_seed(c) for c in CORE_CONFIGS])


if __name__ == "__main__":
    main()
