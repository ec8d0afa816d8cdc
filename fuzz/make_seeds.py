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
UINT32 = (0, (1 << 32) - 1, 4)


class Encoder:
    """Mirror of FuzzedDataProvider's integral reads: numbers are taken from
    the end of the input, most significant byte first."""

    def __init__(self):
        self.consumed = bytearray()
        self.front = bytearray()  # strings are read from the front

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

    def uint32(self, value):
        self._integer(value, UINT32)

    def string(self, text):
        """ConsumeRandomLengthString: a backslash and another byte end it."""
        assert "\\" not in text
        self.front += text.encode() + b"\\\0"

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
        return bytes(self.front) + bytes(reversed(self.consumed))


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


def core_seed(config, ease=False, chain=None):
    enc = Encoder()
    kinds = ["int32"] * 3 + ["double"] * 6 + ["int64"]
    for value, kind in zip(config, kinds):
        encode_number(enc, value, kind)
    enc.boolean(ease)
    # Lookups around section borders and raw ones, eight frames and samples.
    for i in range(8):
        enc.boolean(False)
        enc.near(i % 5, i % 3 - 1, 5)
        if i % 2:
            enc.boolean(True)
            enc.int64(1 << 40)
        else:
            enc.boolean(False)
            enc.near((i + 2) % 5, 1, 5)
    # The free functions' five arguments.
    for value, kind in ((5, "int64"), (0, "int64"), (10, "int64"), (1.0, "double"), (2.0, "double")):
        encode_number(enc, value, kind)
    enc.boolean(chain is not None)
    if chain is not None:
        chain_seed(enc, chain)
    return enc.data()


def chain_seed(enc, ramps):
    """The ramps after the first, each (gap after the previous ramp's rest,
    frames from first to last, F, up, down, E, smooth), then lookups at every
    piece's ends and the sound at 48 kHz, 24 fps. A gap or a length given as
    ("frame", n) is the frame number n itself."""
    enc.integral(len(ramps), 0, 11, 4)
    for gap, length, full, up, down, end, smooth in ramps:
        for value, lo, hi in ((gap, -1, 254), (length, 0, 400)):
            if isinstance(value, tuple):
                enc.boolean(True)
                enc.int32(value[1])
            else:
                enc.boolean(False)
                enc.integral(value, lo, hi, 4)
        for value in (full, up, down, end):
            enc.double(value)
        enc.boolean(smooth)
    pieces = len(ramps) + 1
    for i in range(8):
        enc.integral(i % pieces, 0, pieces - 1, 8)
        enc.boolean(i % 2 == 0)
        enc.boolean(False)
        enc.integral(i % 7 - 3, -3, 3, 8)
    enc.integral(0, 0, 3, 4)
    enc.integral(24, 1, 120000, 4)
    enc.boolean(True)
    enc.int64(96000)
    enc.integral(64, 0, 64, 8)
    enc.double(10.5)


# Chains after a first ramp of (N, a, b, fps, up, down, S, F, E, spf): the
# ramps that follow it as chain_seed takes them.
CHAIN_BASE = (2000, 48, 191, 24.0, 1.0, 1.0, 1.0, 2.0, 1.0, 2000)
CORE_CHAINS = [
    # adjacent: the second ramp starts on the first frame after the first
    [(0, 200, 4.0, 0.5, 0.5, 0.5, False), (5, 150, 0.5, 0.25, 0.25, 1.0, True)],
    # a burst at 4x, back to normal, slow motion through a hit, normal again
    [(40, 300, 4.0, 1.0, 1.0, 1.0, True), (60, 100, 0.25, 0.5, 0.5, 1.0, False),
     (8, 200, 3.0, 0.0, 0.0, 0.5, True), (2, 120, 1.5, 0.25, 2.0, 1.0, False)],
    # the second ramp starts one frame before the first has ended
    [(-1, 200, 4.0, 0.5, 0.5, 1.0, False)],
]
# A first ramp that ends before the clip (last before first, in a clip of no
# frames): the rest starts at frame -1, and the next ramp's first frame lies
# 2^31 frames after it.
CORE_CHAINS_BEFORE_THE_CLIP = (
    (0, 0, -1, 1.0, 1.0, 1.0, 1.0, 32.75, "0.1f", 82),
    [(("frame", 2147483647), ("frame", 0), 2.0, 0.0, 0.0, 1.0, False)],
)


# fuzz_plugin: a source clip, a script call, then requests.
SAMPLE_TYPES = {1: 0, 2: 1, 4: 2, 8: 3, 16: 4}  # sample type -> index in the fuzzer's table
PARAMETERS = ["first_frame", "last_frame", "start_multiplier", "full_multiplier",
              "up_seconds", "down_seconds", "script_variable", "end_multiplier",
              "sync_audio", "ease", "smooth_audio", "blend_frames"]
RAMPS_PARAMETERS = ["first_frame", "last_frame", "start_multiplier", "full_multiplier",
                    "up_seconds", "down_seconds", "end_multiplier", "ease", "script_variable",
                    "smooth_audio", "blend_frames"]
ARRAY_PARAMETERS = ("first_frame", "last_frame", "full_multiplier", "up_seconds", "down_seconds",
                    "end_multiplier", "ease")
VELOCITOR, RAMPS = 1, 2  # the fuzzer's function numbers


def clip(enc, frames, fps, rate, sample_type, channels):
    numerator, denominator = fps
    enc.int32(frames)
    enc.uint32(numerator)
    enc.uint32(denominator)
    enc.integral(8, 0, 8, 4)  # width
    enc.integral(1, 1, 4, 4)  # height
    enc.int32(0)  # pixel type
    enc.int32(rate)
    enc.boolean(True)
    enc.integral(SAMPLE_TYPES[sample_type], 0, 4, 4)
    enc.boolean(True)
    enc.integral(channels, 0, 8, 4)
    enc.boolean(False)  # default audio length


def value(enc, parameter, v):
    """A value of the parameter's own type, or a string where a number is due."""
    is_string_parameter = parameter in ("script_variable", "ease")
    if isinstance(v, str) and not is_string_parameter:
        enc.integral(7, 0, 9, 4)
        enc.string(v)
        return
    enc.integral(4, 0, 9, 4)
    if is_string_parameter:
        enc.string(v)
    elif isinstance(v, bool):
        enc.boolean(v)
    elif parameter in ("first_frame", "last_frame"):
        enc.int32(v)
    else:
        enc.double(v)


def ramps_value(enc, parameter, v):
    """A VelocitorRamps value: an array of values, or a single one, of its
    elements' type where the parameter is an array."""
    if parameter not in ARRAY_PARAMETERS:
        value(enc, parameter, v)
    elif isinstance(v, list):
        enc.integral(0, 0, 9, 4)
        enc.integral(len(v), 0, 12, 4)
        for element in v:
            value(enc, parameter, element)
    else:
        enc.integral(4, 0, 9, 4)
        value(enc, parameter, v)


def call(enc, positional=(), named=None, function=VELOCITOR):
    named = named or {}
    enc.integral(function, 0, 3, 4)
    parameters = PARAMETERS if function == VELOCITOR else RAMPS_PARAMETERS
    encode = value if function == VELOCITOR else ramps_value
    enc.integral(1, 0, 15, 4)  # the clip comes first
    enc.integral(len(positional), 0, len(parameters), 4)
    mask = sum(1 << i for i, p in enumerate(parameters) if p in named)
    enc.integral(mask, 0, 65535, 2)
    for i, parameter in enumerate(parameters):
        if i < len(positional):
            encode(enc, parameter, positional[i])
        elif parameter in named:
            encode(enc, parameter, named[parameter])
    enc.integral(2, 0, 31, 4)  # no extra argument


DIRECT, CACHED, KILL_AUDIO_AFTER = 0, 1, 2  # how the host serves the result


def served(enc, how):
    enc.integral(how, 0, 2, 4)


def requests(enc):
    enc.integral(7, 0, 7, 4)  # a frame near the last one
    enc.boolean(False)
    enc.near(1, 0, 3)
    enc.integral(2, 0, 7, 4)  # audio: 64 samples from the middle
    enc.boolean(False)
    enc.near(2, 0, 3)
    enc.integral(64, -1, 64, 8)
    enc.integral(5, 0, 7, 4)  # frame 0
    enc.boolean(False)
    enc.near(0, 0, 3)
    enc.integral(3, 0, 7, 4)  # audio across the end
    enc.boolean(False)
    enc.near(1, -2, 3)
    enc.integral(8, -1, 64, 8)
    enc.integral(1, 0, 7, 4)  # cache hint 260
    enc.int32(260)
    enc.int32(0)


TYPICAL_CLIP = (240, (24, 1), 48000, 2, 2)
NO_CHANNELS_CLIP = (240, (24, 1), 48000, 2, 0)  # BlankClip(channels=0)
PLUGIN_CASES = [
    (TYPICAL_CLIP, (), {"first_frame": 48, "last_frame": 191, "script_variable": "ramp"}),
    (TYPICAL_CLIP, (), {"first_frame": 48, "last_frame": 191}, CACHED),
    (NO_CHANNELS_CLIP, (), {}, CACHED),
    (NO_CHANNELS_CLIP, (), {"script_variable": "ramp"}, KILL_AUDIO_AFTER),
    ((300, (30000, 1001), 48000, 2, 2), (), {}),
    ((240, (24, 1), 44100, 4, 6), (10, 200, 0.5, 2.5, 1.5, 0.75, "ramp", 1.5), {}),
    ((240, (24, 1), 8000, 16, 1), (), {"full_multiplier": 2.5, "end_multiplier": 1.5, "up_seconds": 2.0}),
    (TYPICAL_CLIP, (), {"first_frame": 48, "last_frame": 100}),  # overlap
    (TYPICAL_CLIP, (), {"first_frame": "48"}),  # a string for a number
    (TYPICAL_CLIP, (), {"full_multiplier": 0.0}),
    (TYPICAL_CLIP, (), {"start_multiplier": -1.0}),
    ((240, (0, 0), 48000, 2, 2), (), {}),  # frame rate 0/0
    ((240, (1, 2), 0, 2, 0), (), {"up_seconds": 1.0, "down_seconds": 1.0}),  # below 1 fps, no audio
    ((240, (24, 1), 48000, 1, 8), (), {"first_frame": -10, "last_frame": 500}),
    (TYPICAL_CLIP, (), {"first_frame": 48, "last_frame": 191, "sync_audio": True}, CACHED),
    (TYPICAL_CLIP, (), {"first_frame": 48, "last_frame": 191, "smooth_audio": True}, CACHED),
    ((300, (30000, 1001), 48000, 16, 6), (), {"smooth_audio": True, "end_multiplier": 1.5}),
    ((240, (24, 1), 44100, 1, 2), (), {"smooth_audio": True, "full_multiplier": 8.0}, KILL_AUDIO_AFTER),
    (TYPICAL_CLIP, (), {"sync_audio": False, "smooth_audio": True}),  # refused
]
TWO_RAMPS_CLIP = (600, (24, 1), 48000, 2, 2)
RAMPS_CASES = [
    (TWO_RAMPS_CLIP, (), {"first_frame": [48, 300], "last_frame": [191, 500], "full_multiplier": [4.0, 0.5],
                          "up_seconds": 1.0, "down_seconds": 1.0, "script_variable": "ramp"}),
    (TWO_RAMPS_CLIP, (), {"first_frame": [48, 192], "last_frame": [191, 400], "up_seconds": [1.0, 0.0],
                          "down_seconds": 1.0}, CACHED),
    ((1500, (30000, 1001), 44100, 16, 6), (),
     {"first_frame": [30, 200, 420, 700, 1100], "last_frame": [150, 380, 600, 1000, 1400],
      "full_multiplier": [2.0, 0.5, 3.0, 0.25, 1.5], "up_seconds": [0.5, 1.0, 0.25, 1.0, 0.5],
      "down_seconds": 0.5, "end_multiplier": [1.5, 1.0, 0.75, 1.0, 1.0], "smooth_audio": True,
      "ease": ["smooth", "linear", "smooth", "smooth", "linear"]}),
    (TWO_RAMPS_CLIP, (), {"first_frame": [48, 192], "last_frame": [191, 400], "end_multiplier": [2.0, 1.0],
                          "up_seconds": 1.0, "down_seconds": 1.0}),  # the second starts too early
    (TWO_RAMPS_CLIP, (), {"first_frame": [48, 300], "last_frame": [191, 500],
                          "full_multiplier": [4.0, 0.5, 2.0]}),  # 3 values for 2 ramps
    (TWO_RAMPS_CLIP, (), {"first_frame": [], "last_frame": []}),  # no ramp
    (NO_CHANNELS_CLIP, (), {"first_frame": 48, "last_frame": 191, "blend_frames": True}, KILL_AUDIO_AFTER),
]


def plugin_seed(case, function=VELOCITOR):
    clip_options, positional, named, how = case if len(case) == 4 else case + (DIRECT,)
    enc = Encoder()
    clip(enc, *clip_options)
    call(enc, positional, named, function)
    served(enc, how)
    requests(enc)
    return enc.data()


# fuzz_vs_plugin: a function of the VapourSynth plugin (by name order), its
# sources, the ramps a plausible call describes, the call, then requests.
VS_FUNCTIONS = {  # name: (index, node arguments, other arguments, array arguments)
    "Ramp": (0, ["clip"], ["first_frame", "last_frame", "start_multiplier", "full_multiplier", "up_seconds",
                           "down_seconds", "end_multiplier", "ease", "blend_frames"], ()),
    "RampAudio": (1, ["clip", "video"], ["first_frame", "last_frame", "start_multiplier", "full_multiplier",
                                         "up_seconds", "down_seconds", "end_multiplier", "sync_audio", "ease",
                                         "smooth_audio"], ()),
    "Ramps": (2, ["clip"], ["first_frame", "last_frame", "start_multiplier", "full_multiplier", "up_seconds",
                            "down_seconds", "end_multiplier", "ease", "blend_frames"], ARRAY_PARAMETERS),
    "RampsAudio": (3, ["clip", "video"], ["first_frame", "last_frame", "start_multiplier", "full_multiplier",
                                          "up_seconds", "down_seconds", "end_multiplier", "ease", "smooth_audio"],
                   ARRAY_PARAMETERS),
}
VS_FORMATS = {"Gray8": 0, "Gray16": 1, "GrayH": 2, "GrayS": 3, "Gray32": 4, "YUV420P10": 5, "YUV444PS": 6,
              "RGB24": 7, "RGBS": 8, "varies": 9}
VS_SAMPLE_TYPES = {16: 0, 24: 1, 32: 2, "float": 3}
VS_INT, VS_FLOAT, VS_DATA, VS_NODE = "int", "float", "data", "node"


class Any:
    """Values of the argument's own type, encoded raw, as many as given."""

    def __init__(self, *values):
        self.values = values


class Other:
    """Values of another map type than the argument's."""

    def __init__(self, kind, *values):
        self.kind, self.values = kind, values


def vs_meaning(parameter):
    if parameter.endswith("_frame"):
        return "frame"
    if parameter.endswith("_seconds"):
        return "seconds"
    if parameter.endswith("_multiplier"):
        return "speed"
    return "name" if parameter == "ease" else "flag"


def vs_any(enc, kind, v):
    if kind == VS_INT:
        enc.boolean(True)
        enc.int32(v)
    elif kind == VS_FLOAT:
        enc.double(v)
    elif kind == VS_DATA:
        enc.string(v)
    # a node takes no bytes


def vs_own_kind(parameter):
    meaning = vs_meaning(parameter)
    return {"frame": VS_INT, "flag": VS_INT, "name": VS_DATA}.get(meaning, VS_FLOAT)


def vs_plausible(enc, parameter, v):
    meaning = vs_meaning(parameter)
    if meaning == "frame":
        return  # taken from the planned ramps
    if meaning == "flag":
        enc.boolean(v)
    elif meaning == "name":
        names = ["linear", "smooth"]
        if v in names:
            enc.integral(names.index(v), 0, 1, 8)
            enc.integral(0, 0, 7, 4)
        elif v == "":
            enc.integral(0, 0, 1, 8)
            enc.integral(4, 0, 7, 4)
        elif v.lower() in names and v == v.lower().capitalize():
            enc.integral(names.index(v.lower()), 0, 1, 8)
            enc.integral(5, 0, 7, 4)
        else:
            enc.integral(0, 0, 1, 8)
            enc.integral(7, 0, 7, 4)
            enc.string(v)
    else:
        top = 24 if meaning == "seconds" else 320
        eighths = v * 8
        assert float(eighths).is_integer() and (0 if meaning == "seconds" else 1) <= eighths <= top, (parameter, v)
        enc.boolean(True)
        enc.integral(int(eighths), 0 if meaning == "seconds" else 1, top, 4)


def vs_argument(enc, parameter, v, is_array, ramps):
    if isinstance(v, Any):
        enc.integral(8, 0, 15, 4)
        if is_array:
            enc.integral(len(v.values), 0, 14, 4)
        else:
            assert len(v.values) in (1, 2)
            enc.integral(0 if len(v.values) == 2 else 1, 0, 7, 4)
        for element in v.values:
            vs_any(enc, vs_own_kind(parameter), element)
    elif isinstance(v, Other):
        own = vs_own_kind(parameter)
        numeric = VS_FLOAT if own == VS_INT else VS_INT
        text = VS_INT if own == VS_DATA else VS_DATA
        enc.integral({numeric: 13, text: 14, VS_NODE: 15}[v.kind], 0, 15, 4)
        enc.integral(len(v.values), 1, 3, 4)
        for element in v.values:
            vs_any(enc, v.kind, element)
    elif isinstance(v, list) and not v:
        enc.integral(12, 0, 15, 4)  # an empty array
    else:
        enc.integral(0, 0, 15, 4)
        values = v if isinstance(v, list) else [v]
        if is_array and vs_meaning(parameter) != "frame":
            assert len(values) in (1, ramps), (parameter, v)
            enc.boolean(len(values) == ramps and ramps > 1)
        for element in values:
            vs_plausible(enc, parameter, element)


def vs_seed(function, frames, fps, named, video_format="Gray8", audio=(16, 2, 48000, 480000)):
    """`named` gives plausible values as plain Python values (first_frame
    and last_frame must match the planned ramps, which they make), raw ones
    as Any(...), other types as Other(kind, ...); a missing node as None."""
    index, nodes, parameters, arrays = VS_FUNCTIONS[function]
    enc = Encoder()
    enc.integral(index, 0, 3, 8)
    enc.integral(frames, 1, 100000, 4)
    numerator, denominator = fps
    if numerator == 0:
        enc.integral(0, 0, 3, 4)
        enc.integral(denominator, 0, 1, 4)
    else:
        enc.integral(2, 0, 3, 4)
        enc.integral(numerator, 1, 1 << 20, 8)
        enc.integral(denominator, 1, 1 << 12, 8)
    width, height = (4, 2) if video_format == "YUV420P10" else (8, 4)
    enc.integral(width if video_format != "YUV420P10" else 1, 1, 8, 4)
    enc.integral(height if video_format != "YUV420P10" else 1, 1, 4, 4)
    enc.integral(VS_FORMATS[video_format], 0, 9, 4)
    if video_format == "YUV420P10":
        enc.integral(width // 2, 1, 4, 4)
        enc.integral(height // 2, 1, 2, 4)
    enc.integral(1, 0, 15, 4)  # a fixed frame size
    if "video" in nodes:
        bits, channels, rate, samples = audio
        enc.integral(VS_SAMPLE_TYPES[bits], 0, 3, 4)
        enc.integral(channels, 1, 4, 4)
        enc.boolean(False)
        enc.integral(rate, 1, 192000, 4)
        enc.boolean(False)
        enc.integral(samples, 1, 1 << 22, 8)
    # The planned ramps: first_frame's and last_frame's plausible values.
    def plain(v):
        return [v] if isinstance(v, int) else v if isinstance(v, list) and v else None

    firsts = plain(named.get("first_frame", 0))
    lasts = plain(named.get("last_frame", frames - 1))
    plan = [f for pair in zip(firsts, lasts) for f in pair] if firsts and lasts else [0, frames - 1]
    ramps = len(plan) // 2
    assert plan == sorted(plan) and 1 <= ramps <= 5, plan
    enc.integral(ramps, 1, 5, 4)
    for f in plan:
        enc.integral(f, 0, frames - 1, 4)
    for node in nodes:
        if named.get(node, True) is None:
            enc.integral(0, 0, 15, 4)
        else:
            enc.integral(1, 0, 15, 4)
            enc.integral(0 if named.get(node) == "other" else 1, 0, 15, 4)
    mask = sum(1 << i for i, p in enumerate(parameters) if p in named)
    enc.integral(mask, 0, (1 << 32) - 1, 4)
    for parameter in parameters:
        if parameter in named:
            vs_argument(enc, parameter, named[parameter], parameter in arrays, ramps)
    # Requests: the last frames and the first ones.
    for how, distance in ((1, 0), (2, 0), (1, 1), (2, 3), (1, 3), (2, 1)):
        enc.integral(how, 0, 2, 4)
        enc.integral(distance, 0, 3, 4)
    return enc.data()


TYPICAL_RAMP = {"first_frame": 48, "last_frame": 191, "full_multiplier": 2.0, "up_seconds": 1.0,
                "down_seconds": 1.0}
TWO_RAMPS = {"first_frame": [48, 300], "last_frame": [191, 500], "full_multiplier": [4.0, 0.5],
             "up_seconds": 1.0, "down_seconds": 1.0}
FIVE_RAMPS = {"first_frame": [30, 200, 420, 700, 1100], "last_frame": [150, 380, 600, 1000, 1400],
              "full_multiplier": [2.0, 0.5, 3.0, 0.25, 1.5], "up_seconds": [0.5, 1.0, 0.25, 1.0, 0.5],
              "down_seconds": 0.5, "end_multiplier": [1.5, 1.0, 0.75, 1.0, 1.0],
              "ease": ["smooth", "linear", "smooth", "smooth", "linear"]}
VS_CASES = [
    ("Ramp", 240, (24, 1), TYPICAL_RAMP),
    ("Ramp", 240, (24, 1), {}),
    ("Ramp", 300, (30000, 1001), dict(TYPICAL_RAMP, ease="smooth", blend_frames=True), "YUV420P10"),
    ("Ramp", 240, (24, 1), dict(TYPICAL_RAMP, start_multiplier=0.5, end_multiplier=0.25, blend_frames=True),
     "RGBS"),
    ("Ramp", 240, (24, 1), {"first_frame": 48, "last_frame": 100}),  # overlap
    ("Ramp", 240, (24, 1), dict(TYPICAL_RAMP, ease="Smooth")),  # refused: the case
    ("Ramp", 240, (24, 1), dict(TYPICAL_RAMP, ease="")),  # refused: empty
    ("Ramp", 240, (24, 1), {"full_multiplier": Other(VS_INT, 2)}),  # an int for a float
    ("Ramp", 240, (24, 1), {"first_frame": Other(VS_DATA, "48")}),  # a string for a number
    ("Ramp", 240, (0, 1), {}),  # variable frame rate
    ("RampAudio", 240, (24, 1), TYPICAL_RAMP),
    ("RampAudio", 240, (24, 1), dict(TYPICAL_RAMP, sync_audio=True, ease="smooth"), "Gray8",
     (24, 4, 44100, 441000)),
    ("RampAudio", 300, (30000, 1001), {"smooth_audio": True, "end_multiplier": 1.5}, "Gray8",
     ("float", 2, 48000, 480480)),
    ("RampAudio", 240, (24, 1), {"video": None}),  # refused: no video
    ("RampAudio", 240, (24, 1), {"sync_audio": False, "smooth_audio": True}),  # refused
    ("Ramps", 600, (24, 1), TWO_RAMPS),
    ("Ramps", 600, (24, 1), dict(TWO_RAMPS, ease=["smooth", "linear"], blend_frames=True), "Gray16"),
    ("Ramps", 1500, (30000, 1001), FIVE_RAMPS),
    ("Ramps", 240, (24, 1), TYPICAL_RAMP),  # one ramp: the single ramp's frames
    ("Ramps", 240, (24, 1), dict(TYPICAL_RAMP, ease="smooth", start_multiplier=0.5, end_multiplier=1.5)),
    ("Ramps", 240, (24, 1), {"first_frame": 0, "last_frame": 239, "blend_frames": True}, "YUV444PS"),
    ("Ramps", 600, (24, 1), {"first_frame": [48, 192], "last_frame": [191, 400], "end_multiplier": [2.0, 1.0],
                              "up_seconds": 1.0, "down_seconds": 1.0}),  # the second starts too early
    ("Ramps", 600, (24, 1), dict(TWO_RAMPS, full_multiplier=Any(4.0, 0.5, 2.0))),  # 3 values for 2 ramps
    ("Ramps", 600, (24, 1), {"first_frame": [], "last_frame": []}),  # no ramp
    ("Ramps", 600, (24, 1), dict(TWO_RAMPS, ease=["smooth", "SMOOTH"])),  # refused: the case
    ("Ramps", 240, (24, 1), {"last_frame": 191}),  # refused: no first_frame
    ("RampsAudio", 600, (24, 1), TWO_RAMPS),
    ("RampsAudio", 1500, (30000, 1001), dict(FIVE_RAMPS, smooth_audio=True), "Gray8", ("float", 4, 44100, 2207205)),
    ("RampsAudio", 240, (24, 1), TYPICAL_RAMP, "Gray8", (32, 1, 48000, 480000)),  # one ramp: synced sound
    ("RampsAudio", 240, (24, 1), dict(TYPICAL_RAMP, smooth_audio=True, ease="smooth")),
    ("RampsAudio", 600, (24, 1), dict(TWO_RAMPS, up_seconds=[])),  # refused: an empty array
]


def write(directory, seeds):
    """Replaces the directory's seeds: names are hashes of the bytes, so a
    seed whose encoding changed would otherwise stay behind."""
    os.makedirs(directory, exist_ok=True)
    for old in os.listdir(directory):
        os.remove(os.path.join(directory, old))
    for seed in seeds:
        name = hashlib.sha1(seed).hexdigest()
        with open(os.path.join(directory, name), "wb") as out:
            out.write(seed)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus")
    write(os.path.join(root, "fuzz_core"),
          [core_seed(c) for c in CORE_CONFIGS] + [core_seed(CORE_CONFIGS[0], ease=True)] +
          [core_seed(CHAIN_BASE, chain=ramps) for ramps in CORE_CHAINS] +
          [core_seed(CORE_CHAINS_BEFORE_THE_CLIP[0], chain=CORE_CHAINS_BEFORE_THE_CLIP[1])])
    write(os.path.join(root, "fuzz_plugin"),
          [plugin_seed(c) for c in PLUGIN_CASES] + [plugin_seed(c, RAMPS) for c in RAMPS_CASES])
    write(os.path.join(root, "fuzz_vs_plugin"), [vs_seed(*c) for c in VS_CASES])


if __name__ == "__main__":
    main()
