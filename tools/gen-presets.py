#!/usr/bin/env python3
"""Writes the ten built-in presets resources/presets/01_ALL_GENRE.t388 ... 10_REGGAE.t388.

The files are synthetic: the fixed parts of the format (size, header and fixed bytes,
name fields, crossover type and frequency words, band counts and default frequencies)
come from the file format, every other value is drawn from a small seeded generator so
that each preset differs but the output is the same byte for byte on every run.

    tools/gen-presets.py [folder]           write the files (default resources/presets)
    tools/gen-presets.py --check [folder]   exit 1 when a committed file differs
"""
import os
import sys

FILE_SIZE = 1144
CHECKSUM_OFFSET = 1141
NAME_OFFSET = 1108
NAME_LENGTH = 33

PRESETS = [
    ("01_ALL_GENRE.t388", "CONCERT HIFI V4"),
    ("02_BROADCAST.t388", "BCAST HIFI V2"),
    ("03_DANGDUT_SUPREME.t388", "DGT HIFI CORE V3"),
    ("04_ROCK.t388", "KARAOKE ROCK"),
    ("05_POP_KENANGAN.t388", "POP KENANGAN"),
    ("06_QORI_SHOLAWAT.t388", "IMAM QORI"),
    ("07_JAZZ.t388", "KARAOKE JAZZ"),
    ("08_BLUES.t388", "KARAOKE BLUES"),
    ("09_ACOUSTIC.t388", "KARAOKE AKUSTIK"),
    ("10_REGGAE.t388", "KARAOKE REGGAE"),
]

MIC_FREQS = [80, 125, 250, 500, 1000, 2000, 4000, 6300, 10000, 12500]
MUSIC_FREQS = [80, 160, 315, 630, 1300, 2500, 8000]
MAIN_FREQS = [80, 160, 315, 630, 1250, 2500, 8000]
FIVE_FREQS = [125, 250, 1000, 2500, 8000]
SUB_FREQS = [40, 55, 70, 85, 100]

# Filter codes: 1 Bessel 12, 2 Butter 12, 6 Butter 24, 7 LR 24, 0 bypass.
# name, file offset, band frequencies, hpf address, lpf address, hp code, lp code
SECTIONS = [
    ("micA", 240, MIC_FREQS, 152, 154, 7, 7),
    ("micB", 336, MIC_FREQS, 152, 154, 7, 7),
    ("music", 432, MUSIC_FREQS, 156, 158, 2, 2),
    ("main", 504, MAIN_FREQS, 160, 164, 2, 2),
    ("mainAlt", 576, MAIN_FREQS, 162, 166, 0, 0),
    ("surround", 648, FIVE_FREQS, 168, 172, 1, 1),
    ("surroundAlt", 704, FIVE_FREQS, 170, 174, 0, 0),
    ("center", 760, FIVE_FREQS, 176, 180, 2, 2),
    ("centerAlt", 816, FIVE_FREQS, 178, 182, 0, 0),
    ("sub", 872, SUB_FREQS, 184, 188, 6, 6),
    ("subAlt", 928, SUB_FREQS, 186, 190, 0, 6),
    ("reverb", 984, FIVE_FREQS, 192, 194, 2, 2),
    ("echo", 1040, FIVE_FREQS, 196, 198, 2, 2),
]


class Rng:
    """xorshift32: tiny, and identical on every Python version."""

    def __init__(self, seed):
        self.state = (seed * 2654435761 + 0x9E3779B9) & 0xFFFFFFFF or 1

    def next(self):
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x
        return x

    def between(self, low, high):
        return low + self.next() % (high - low + 1)


def put_byte(data, offset, value):
    data[offset] = value & 0xFF


def put_word(data, offset, value):
    value &= 0xFFFF
    data[offset] = value & 0xFF
    data[offset + 1] = value >> 8


def crossover_hz(rng, name):
    """High-pass and low-pass frequencies of one section."""
    if name in ("micA", "micB"):
        return rng.between(6, 16) * 10, rng.between(14, 20) * 1000
    if name in ("sub", "subAlt"):
        return rng.between(30, 45), rng.between(85, 120)
    if name == "reverb":
        return rng.between(180, 260), rng.between(90, 130) * 100
    if name == "echo":
        return rng.between(600, 800), rng.between(38, 50) * 100
    return 20, 20000


def build(index, name):
    rng = Rng(index + 1)
    data = bytearray(FILE_SIZE)
    data[0:8] = bytes([0x93, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00])

    # System and music scalars.
    put_byte(data, 8, rng.between(48, 72))   # top music volume
    put_byte(data, 9, rng.between(48, 72))   # top mic volume
    put_byte(data, 10, rng.between(30, 60))  # top effect volume
    put_byte(data, 11, rng.between(20, 40))  # music init volume
    put_byte(data, 12, rng.between(64, 84))  # music max volume
    put_byte(data, 14, rng.between(0, 3))    # music source
    put_byte(data, 17, 7)                    # key 0
    put_byte(data, 18, rng.between(20, 40))  # mic init volume
    put_byte(data, 19, rng.between(64, 84))  # mic max volume
    mic = rng.between(60, 90)
    put_byte(data, 20, mic)
    put_byte(data, 21, mic - rng.between(0, 4))
    put_byte(data, 22, 81 - rng.between(40, 70))   # noise gate
    put_byte(data, 23, 50 - rng.between(6, 20))    # mic compressor threshold
    put_byte(data, 24, rng.between(2, 8))          # ratio
    put_byte(data, 25, rng.between(5, 40))         # attack
    put_byte(data, 26, rng.between(2, 15))         # release, tenths of a second
    fbx = rng.between(0, 12)
    put_byte(data, 27, fbx)
    put_byte(data, 28, fbx)
    put_byte(data, 29, rng.between(20, 50))        # effect init level
    for address in range(30, 35):                  # input gains, 12 is 0 dB
        put_byte(data, address, 12 + rng.between(0, 6) - 2)

    # Outputs: main, surround, center, sub.
    for base in (36, 56, 76, 96):
        volume = 75 - rng.between(0, 12)
        put_byte(data, base, volume)
        if base in (36, 56):
            put_byte(data, base + 2, volume)
        put_byte(data, base + 4, rng.between(60, 100))   # mic direct
        put_byte(data, base + 6, rng.between(60, 100))   # music level
        put_byte(data, base + 8, rng.between(40, 90))    # reverb level
        put_byte(data, base + 10, rng.between(40, 90))   # echo level
        put_byte(data, base + 12, 50 - rng.between(2, 20))
        put_byte(data, base + 13, rng.between(1, 10))
        put_byte(data, base + 14, rng.between(1, 20))
        put_byte(data, base + 15, rng.between(1, 5))

    put_byte(data, 116, rng.between(40, 90))   # reverb level
    put_byte(data, 123, rng.between(40, 90))   # echo level
    put_byte(data, 124, rng.between(20, 70))   # echo repeat
    put_byte(data, 146, rng.between(0, 1))     # mic EQ link
    put_byte(data, 149, rng.between(40, 80))   # U-disk record volume
    put_byte(data, 150, rng.between(40, 80))   # USB record volume
    put_word(data, 200, rng.between(12, 40) * 100)  # reverb decay
    put_word(data, 202, rng.between(0, 60))         # reverb predelay
    put_word(data, 204, rng.between(150, 400))      # echo delay
    put_word(data, 216, rng.between(0, 20))         # surround delays
    put_word(data, 218, rng.between(0, 20))

    # EQ sections with their crossover words. Mic A and Mic B share one crossover.
    mic_crossover = None
    for section, offset, freqs, hpf_address, lpf_address, hp_code, lp_code in SECTIONS:
        for j, freq in enumerate(freqs):
            band = offset + 2 + 8 * j
            kind = 0x0000
            if j == 0 and rng.between(0, 3) == 0:
                kind = 0x0100
            elif j == len(freqs) - 1 and rng.between(0, 3) == 0:
                kind = 0x0200
            put_word(data, band, kind)
            put_word(data, band + 2, freq)
            put_word(data, band + 4, rng.between(7, 40))
            put_word(data, band + 6, rng.between(0, 120) - 60)
        if section in ("micA", "micB"):
            if mic_crossover is None:
                mic_crossover = crossover_hz(rng, section)
            hp_hz, lp_hz = mic_crossover
        else:
            hp_hz, lp_hz = crossover_hz(rng, section)
        tail = offset + 2 + 8 * len(freqs)
        put_word(data, tail, 0x0300 + lp_code)
        put_word(data, tail + 2, lp_hz)
        put_word(data, tail + 8, 0x0400 + hp_code)
        put_word(data, tail + 10, hp_hz)
        put_word(data, hpf_address, hp_hz)
        put_word(data, lpf_address, lp_hz)

    if index == 0:
        # Mic A band 1 of the flagship preset: bell, 2550 Hz, Q 2.0, -1.8 dB.
        put_word(data, 242, 0x0000)
        put_word(data, 244, 2550)
        put_word(data, 246, 20)
        put_word(data, 248, -18)

    data[1100:1104] = bytes([0x40, 0xFD, 0xFF, 0x03])
    data[1104:1108] = bytes([0x00, 0x00, 0x55, 0x00])
    encoded = name.encode("latin-1")
    assert len(encoded) <= NAME_LENGTH
    data[NAME_OFFSET:NAME_OFFSET + len(encoded)] = encoded

    data[CHECKSUM_OFFSET] = 0
    data[CHECKSUM_OFFSET] = (-sum(data)) & 0xFF
    assert sum(data) & 0xFF == 0
    return bytes(data)


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    here = os.path.dirname(os.path.abspath(__file__))
    folder = args[0] if args else os.path.join(here, "..", "resources", "presets")
    failures = 0
    if not check:
        os.makedirs(folder, exist_ok=True)
    for index, (file_name, name) in enumerate(PRESETS):
        data = build(index, name)
        path = os.path.join(folder, file_name)
        if check:
            try:
                with open(path, "rb") as f:
                    current = f.read()
            except OSError as error:
                print(f"{path}: {error}")
                failures += 1
                continue
            if current != data:
                print(f"{path}: differs from the generator's output")
                failures += 1
        else:
            with open(path, "wb") as f:
                f.write(data)
    if check and failures == 0:
        print(f"{len(PRESETS)} built-in presets match the generator")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
