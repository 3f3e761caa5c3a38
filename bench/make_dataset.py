#!/usr/bin/env python3
"""Generates the benchmark data for bench/install_throughput.sh.

Usage:
  make_dataset.py files RAW_DIR GAME_DIR [--files N] [--min-mib M] [--seed S] [--exe NAME]
      RAW_DIR: at least N files and M MiB, sizes from 4 KiB to 8 MiB (log-uniform), some in
      nested folders; text-like compressible content, /dev/urandom content, and files mixing
      both. GAME_DIR: the executable NAME plus every second of those paths, with other content.
  make_dataset.py small RAW_DIR GAME_DIR [--files N] [--seed S] [--exe NAME]
      RAW_DIR: N files (default 20,000) of 0.5 to 16 KiB (uniform, about 160 MiB in all) spread
      over a hundred folders, like a translation patch's scripts, tables and fonts: text-like
      content, random content and files mixing both. GAME_DIR: the executable NAME plus every
      second of those paths, with other content, so an install replaces them (with backups).
  make_dataset.py single FILE --mib M [--seed S]
      one file of M MiB alternating text-like and random chunks of 1 MiB.
"""

import argparse
import math
import os
import random

KIB = 1024
MIB = 1024 * KIB


def make_words(rng, count):
    syllables = ["ka", "lo", "mi", "ra", "tan", "vel", "or", "si", "dun", "ae", "moth", "gri",
                 "el", "nyx", "ur", "bel", "tho", "qui", "ze", "fa", "ho", "lin", "mar", "ost"]
    words = set()
    while len(words) < count:
        words.add("".join(rng.choice(syllables) for _ in range(rng.randint(1, 4))))
    return sorted(words)


def make_text_block(rng, size):
    """size bytes of lines of words and numbers, like game scripts, tables and logs."""
    words = make_words(rng, 4000)
    weights = [1.0 / (i + 1) for i in range(len(words))]  # a few words are common, most rare
    parts, total, line_no = [], 0, 0
    while total < size:
        line_no += 1
        n = rng.randint(4, 16)
        line = "%07d %s %d.%02d\n" % (line_no, " ".join(rng.choices(words, weights, k=n)),
                                      rng.randint(0, 99999), rng.randint(0, 99))
        parts.append(line)
        total += len(line)
    return "".join(parts).encode("ascii")[:size]


class Content:
    def __init__(self, rng):
        self.rng = rng
        self.text = make_text_block(rng, 8 * MIB)
        self.urandom = open("/dev/urandom", "rb")

    def text_bytes(self, size, tag):
        """Slices of the text block at random offsets, each led by a line naming the file."""
        out, total, part = [], 0, 0
        while total < size:
            header = b"## %s part %d\n" % (tag.encode(), part)
            length = min(self.rng.randint(16 * KIB, 256 * KIB), len(self.text))
            start = self.rng.randrange(0, len(self.text) - length + 1)
            chunk = header + self.text[start:start + length]
            out.append(chunk)
            total += len(chunk)
            part += 1
        return b"".join(out)[:size]

    def random_bytes(self, size):
        return self.urandom.read(size)

    def mixed_bytes(self, size, tag, chunk=MIB):
        out, total, i = [], 0, 0
        while total < size:
            n = min(chunk, size - total)
            out.append(self.text_bytes(n, "%s.%d" % (tag, i)) if i % 2 == 0 else self.random_bytes(n))
            total += n
            i += 1
        return b"".join(out)

    def of_kind(self, kind, size, tag):
        if kind == "text":
            return self.text_bytes(size, tag)
        if kind == "random":
            return self.random_bytes(size)
        return self.mixed_bytes(size, tag, chunk=max(4 * KIB, size // 4))


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def make_files(args):
    rng = random.Random(args.seed)
    content = Content(rng)
    lo, hi = math.log(4 * KIB), math.log(8 * MIB)
    sizes = [int(math.exp(rng.uniform(lo, hi))) for _ in range(args.files)]
    while sum(sizes) < args.min_mib * MIB:  # top up with large files until the total is reached
        sizes.append(rng.randint(2 * MIB, 8 * MIB))

    kinds = {"text": ".txt", "random": ".bin", "mixed": ".dat"}
    folders = [""] + ["data/area_%02d" % a for a in range(6)] + \
              ["data/area_%02d/pack_%d" % (a, p) for a in range(6) for p in range(3)] + \
              ["data/area_%02d/pack_%d/deep_%d" % (a, p, d) for a in range(2) for p in range(2) for d in range(2)]
    count_by_kind = {k: 0 for k in kinds}
    bytes_by_kind = {k: 0 for k in kinds}
    existing = 0
    for i, size in enumerate(sizes):
        kind = rng.choices(list(kinds), weights=[50, 35, 15])[0]
        rel = os.path.join(rng.choice(folders), "file_%04d%s" % (i, kinds[kind]))
        write(os.path.join(args.raw, rel), content.of_kind(kind, size, rel))
        count_by_kind[kind] += 1
        bytes_by_kind[kind] += size
        if i % 2 == 0:  # this path already exists in the game folder, with other content
            old_size = max(1, int(size * rng.uniform(0.5, 1.5)))
            write(os.path.join(args.game, rel), content.of_kind(kind, old_size, "old " + rel))
            existing += 1
    write(os.path.join(args.game, args.exe), b"#!/bin/sh\necho benchmark game\n")
    os.chmod(os.path.join(args.game, args.exe), 0o755)

    total = sum(sizes)
    print("dataset: %d files, %.1f MiB (smallest %.1f KiB, largest %.1f MiB); "
          "%d already in the game folder" % (len(sizes), total / MIB, min(sizes) / KIB,
                                              max(sizes) / MIB, existing))
    for k in kinds:
        print("  %-6s %4d files %8.1f MiB" % (k, count_by_kind[k], bytes_by_kind[k] / MIB))


def make_small(args):
    rng = random.Random(args.seed)
    content = Content(rng)
    kinds = {"text": ".txt", "random": ".bin", "mixed": ".dat"}
    folders = ["script/ch%02d/scene_%d" % (c, s) for c in range(20) for s in range(4)] + \
              ["font", "table", "ui/menu", "ui/dialog", "system"] + \
              ["movie/sub_%02d" % m for m in range(15)]
    count_by_kind = {k: 0 for k in kinds}
    bytes_by_kind = {k: 0 for k in kinds}
    total = existing = 0
    for i in range(args.files):
        size = rng.randint(KIB // 2, 16 * KIB)
        kind = rng.choices(list(kinds), weights=[60, 25, 15])[0]
        rel = os.path.join(folders[i % len(folders)], "f%05d%s" % (i, kinds[kind]))
        write(os.path.join(args.raw, rel), content.of_kind(kind, size, rel))
        count_by_kind[kind] += 1
        bytes_by_kind[kind] += size
        total += size
        if i % 2 == 0:  # the game has this file already, with other content
            old_size = max(1, int(size * rng.uniform(0.5, 1.5)))
            write(os.path.join(args.game, rel), content.of_kind(kind, old_size, "old " + rel))
            existing += 1
    write(os.path.join(args.game, args.exe), b"#!/bin/sh\necho benchmark game\n")
    os.chmod(os.path.join(args.game, args.exe), 0o755)
    print("dataset: %d small files in %d folders, %.1f MiB; %d already in the game folder"
          % (args.files, len(folders), total / MIB, existing))
    for k in kinds:
        print("  %-6s %5d files %8.1f MiB" % (k, count_by_kind[k], bytes_by_kind[k] / MIB))


def make_single(args):
    content = Content(random.Random(args.seed))
    os.makedirs(os.path.dirname(os.path.abspath(args.file)), exist_ok=True)
    with open(args.file, "wb") as f:
        for i in range(args.mib):
            f.write(content.text_bytes(MIB, "chunk %d" % i) if i % 2 == 0 else content.random_bytes(MIB))
    print("single entry: %d MiB, alternating 1 MiB text-like and random chunks" % args.mib)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="mode", required=True)
    files = sub.add_parser("files")
    files.add_argument("raw")
    files.add_argument("game")
    files.add_argument("--files", type=int, default=280)
    files.add_argument("--min-mib", type=int, default=320)
    files.add_argument("--seed", type=int, default=20260)
    files.add_argument("--exe", default="Game.exe")
    small = sub.add_parser("small")
    small.add_argument("raw")
    small.add_argument("game")
    small.add_argument("--files", type=int, default=20000)
    small.add_argument("--seed", type=int, default=20262)
    small.add_argument("--exe", default="Game.exe")
    single = sub.add_parser("single")
    single.add_argument("file")
    single.add_argument("--mib", type=int, default=512)
    single.add_argument("--seed", type=int, default=20261)
    args = parser.parse_args()
    {"files": make_files, "small": make_small, "single": make_single}[args.mode](args)


if __name__ == "__main__":
    main()
