#!/usr/bin/env python3
"""A second, independent codec for Nyxor's file formats (standard library only).

It is written from the format description alone, not from the C++ sources, so that the
interoperability test can catch a format fault in nyxpack or the installer that a C++ round
trip would hide.

Subcommands:
  seal --magic NYX1|NYX2 --table HEX --mask HEX IN OUT
  unseal --table HEX --mask HEX [--expect-magic M] IN OUT
  pack PATCH_DIR --config CFG.json --salt SALT -o OUT [--carrier FILE] [--side]
  unpack CARRIER --config CFG.json --salt SALT OUTDIR
  list CARRIER --config CFG.json --salt SALT
  rc4selftest

Exit status: 0 success, 1 bad data or failed check, 2 bad command line.
"""

import argparse
import hashlib
import json
import os
import struct
import sys
import zlib

MARKER = b"Corvelith"
SIDE_FILE_NAME = "Nyxor.nyx"
SEALED_MAGICS = (b"NYX1", b"NYX2")
SALT_LENGTH = 24
EMPTY_QCOMPRESS = b"\x00\x00\x00\x00"


class FormatError(Exception):
    """The input does not follow the format, or a check failed."""


# --------------------------------------------------------------------------------------------
# RC4


def rc4(key, data):
    """RC4 as published: no dropped keystream bytes. Empty key or empty data: unchanged."""
    key = bytes(key)
    if not key or not data:
        return bytes(data)
    s = list(range(256))
    j = 0
    key_len = len(key)
    for i in range(256):
        j = (j + s[i] + key[i % key_len]) & 0xFF
        s[i], s[j] = s[j], s[i]
    out = bytearray(data)
    i = j = 0
    for n in range(len(out)):
        i = (i + 1) & 0xFF
        si = s[i]
        j = (j + si) & 0xFF
        sj = s[j]
        s[i] = sj
        s[j] = si
        out[n] ^= s[(si + sj) & 0xFF]
    return bytes(out)


# RFC 6229: keystream (16 bytes) at the given offset, for keys of 40, 128 and 256 bits.
RFC6229_VECTORS = [
    ("0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"),
    ("0102030405", 16, "6982944f18fc82d589c403a47a0d0919"),
    ("0102030405", 240, "28cb1132c96ce286421dcaadb8b69eae"),
    ("0102030405", 4096, "ff25b58995996707e51fbdf08b34d875"),
    ("0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"),
    ("0102030405060708090a0b0c0d0e0f10", 240, "065902e4b620f6cc36c8589f66432f2b"),
    ("0102030405060708090a0b0c0d0e0f10", 4096, "a36a4c301ae8ac13610ccbc12256cacc"),
    ("0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20", 0,
     "eaa6bd25880bf93d3f5d1e4ca2611d91"),
    ("0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20", 16,
     "cfa45c9f7e714b54bdfa80027cb14380"),
    ("0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20", 4096,
     "f3e4c0a2e02d1d01f7f0a74618af2b48"),
    ("833222772a", 0, "80ad97bdc973df8a2e879e92a497efda"),
    ("833222772a", 4096, "bf42c3018c2f7c66bfde524975768115"),
    ("ebb46227c6cc8b37641910833222772a", 0, "720c94b63edf44e131d950ca211a5a30"),
    ("ebb46227c6cc8b37641910833222772a", 240, "b3394a40aabf75cba42282ef25a0059f"),
    ("ebb46227c6cc8b37641910833222772a", 4096, "5bbeb4787d59e5373fdbea6c6f75c29b"),
]

# Classic (key, plaintext, ciphertext) triples, ASCII key and plaintext.
PLAINTEXT_VECTORS = [
    ("Key", "Plaintext", "bbf316e8d940af0ad3"),
    ("Wiki", "pedia", "1021bf0420"),
    ("Secret", "Attack at dawn", "45a01f645fc35b383552544b9bf5"),
]


def rc4_selftest():
    """Returns a list of failure messages (empty when every vector passes) and a count."""
    failures = []
    checked = 0
    streams = {}
    for key_hex, offset, expected in RFC6229_VECTORS:
        if key_hex not in streams:
            streams[key_hex] = rc4(bytes.fromhex(key_hex), bytes(4096 + 16))
        got = streams[key_hex][offset:offset + 16].hex()
        checked += 1
        if got != expected:
            failures.append("RFC 6229 key %s offset %d: got %s, expected %s"
                            % (key_hex, offset, got, expected))
    for key, plain, expected in PLAINTEXT_VECTORS:
        got = rc4(key.encode("ascii"), plain.encode("ascii")).hex()
        checked += 1
        if got != expected:
            failures.append("key %r plaintext %r: got %s, expected %s" % (key, plain, got, expected))
        back = rc4(key.encode("ascii"), bytes.fromhex(expected))
        checked += 1
        if back != plain.encode("ascii"):
            failures.append("key %r: decrypting %s gave %r, expected %r"
                            % (key, expected, back, plain))
    checked += 2
    if rc4(b"", b"some data") != b"some data":
        failures.append("empty key must leave the data unchanged")
    if rc4(b"Key", b"") != b"":
        failures.append("empty data must stay empty")
    return failures, checked


# --------------------------------------------------------------------------------------------
# Keys


def parse_hex(text, nbytes, what):
    digits = text.strip()
    if len(digits) != 2 * nbytes or any(c not in "0123456789abcdefABCDEF" for c in digits):
        raise FormatError("%s must be exactly %d hexadecimal digits, got %r" % (what, 2 * nbytes, text))
    return bytes.fromhex(digits)


def sealed_key(table_hex, mask_hex):
    table = parse_hex(table_hex, 32, "--table")
    mask = parse_hex(mask_hex, 1, "--mask")[0]
    return bytes(b ^ mask for b in table)


def load_constants(config_path):
    with open(config_path, "rb") as f:
        raw = f.read()
    try:
        doc = json.loads(raw.decode("utf-8"))
    except (UnicodeDecodeError, ValueError) as e:
        raise FormatError("config %s is not UTF-8 JSON: %s" % (config_path, e))
    if not isinstance(doc, dict):
        raise FormatError("config %s: top level is not a JSON object" % config_path)
    constants = doc.get("constants")
    return constants if isinstance(constants, dict) else {}


def constant_string(constants, key):
    # Absent: the default (""). Present but not a string: the empty string as well.
    value = constants.get(key, "")
    return value if isinstance(value, str) else ""


def check_salt(salt):
    if len(salt) != SALT_LENGTH or any(not (0x20 <= ord(c) <= 0x7E) for c in salt):
        raise FormatError("salt must be exactly %d printable ASCII characters, got %d: %r"
                          % (SALT_LENGTH, len(salt), salt))
    return salt.encode("ascii")


def package_key(config_path, salt):
    constants = load_constants(config_path)
    exe = constant_string(constants, "GameExecutable")
    version = constant_string(constants, "GameVersion")
    try:
        material = exe.encode("utf-8") + b"|" + version.encode("utf-8") + check_salt(salt)
    except UnicodeEncodeError as e:
        raise FormatError("config constant is not encodable as UTF-8: %s" % e)
    return hashlib.sha256(material).digest()


# --------------------------------------------------------------------------------------------
# Compression (4-byte big-endian length + zlib stream; empty content is 4 zero bytes)


def qcompress(content, level):
    if not content:
        return EMPTY_QCOMPRESS
    if len(content) > 0xFFFFFFFF:
        raise FormatError("content of %d bytes does not fit the 4-byte length" % len(content))
    return struct.pack(">I", len(content)) + zlib.compress(content, level)


def quncompress(blob, where):
    if len(blob) < 4:
        raise FormatError("%s: compressed data has %d bytes, fewer than the 4-byte length"
                          % (where, len(blob)))
    declared = struct.unpack(">I", blob[:4])[0]
    stream = blob[4:]
    if not stream:
        if declared != 0:
            raise FormatError("%s: length says %d bytes but no zlib stream follows"
                              % (where, declared))
        return b""
    if declared == 0:
        raise FormatError("%s: empty content must be exactly 4 zero bytes, but a %d-byte "
                          "stream follows the zero length" % (where, len(stream)))
    d = zlib.decompressobj()  # RFC 1950: zlib header and Adler-32 are checked
    try:
        content = d.decompress(stream, declared + 1)
    except zlib.error as e:
        raise FormatError("%s: zlib stream is corrupt (%s); first stream bytes %s"
                          % (where, e, stream[:8].hex()))
    if len(content) > declared:
        raise FormatError("%s: zlib stream gives more than the declared %d bytes" % (where, declared))
    if not d.eof:
        raise FormatError("%s: zlib stream is truncated (gave %d of the declared %d bytes)"
                          % (where, len(content), declared))
    if len(content) != declared:
        raise FormatError("%s: length says %d bytes, zlib stream gives %d"
                          % (where, declared, len(content)))
    if d.unused_data:
        raise FormatError("%s: %d stray bytes after the zlib stream" % (where, len(d.unused_data)))
    return content


# --------------------------------------------------------------------------------------------
# Carrier and records


def check_record_path(path_bytes, where):
    try:
        path = path_bytes.decode("utf-8")
    except UnicodeDecodeError as e:
        raise FormatError("%s: path is not UTF-8 (%s): %r" % (where, e, path_bytes))
    if not path:
        raise FormatError("%s: empty path" % where)
    if "\\" in path or "\x00" in path:
        raise FormatError("%s: path %r contains a backslash or NUL" % (where, path))
    if path.startswith("/") or (len(path) >= 2 and path[1] == ":"):
        raise FormatError("%s: path %r is absolute" % (where, path))
    for part in path.split("/"):
        if part in ("", ".", ".."):
            raise FormatError("%s: path %r has an empty, '.' or '..' component" % (where, path))
    return path


def split_carrier(data, name):
    """Returns (flag value, offset of the first byte after the flag line)."""
    pos = data.find(MARKER)
    if pos < 0:
        raise FormatError("%s: no %s marker" % (name, MARKER.decode()))
    marker_end = data.find(b"\n", pos + len(MARKER))
    if marker_end < 0:
        raise FormatError("%s: marker line at offset %d has no newline" % (name, pos))
    flag_end = data.find(b"\n", marker_end + 1)
    if flag_end < 0:
        raise FormatError("%s: flag line at offset %d has no newline" % (name, marker_end + 1))
    flag = data[marker_end + 1:flag_end]
    if not flag or not flag.isdigit():
        raise FormatError("%s: flag line at offset %d is %r, not a decimal number"
                          % (name, marker_end + 1, flag))
    return int(flag), flag_end + 1, pos


def parse_records(buf, start, name):
    """Yields (path, payload, offset) for every record of buf from start to its end."""
    pos = start
    seen = set()
    index = 0
    while pos < len(buf):
        where = "%s record %d at offset %d" % (name, index, pos)
        path_end = buf.find(b"\n", pos)
        if path_end < 0:
            raise FormatError("%s: path line has no newline" % where)
        path = check_record_path(buf[pos:path_end], where)
        size_end = buf.find(b"\n", path_end + 1)
        if size_end < 0:
            raise FormatError("%s (%s): size line has no newline" % (where, path))
        size_text = buf[path_end + 1:size_end]
        if not size_text or not size_text.isdigit():
            raise FormatError("%s (%s): size line %r is not a decimal number"
                              % (where, path, size_text))
        size = int(size_text)
        payload_start = size_end + 1
        if payload_start + size > len(buf):
            raise FormatError("%s (%s): payload of %d bytes runs past the end (%d bytes left)"
                              % (where, path, size, len(buf) - payload_start))
        if path in seen:
            raise FormatError("%s: path %r appears twice" % (where, path))
        seen.add(path)
        yield path, buf[payload_start:payload_start + size], pos
        pos = payload_start + size
        index += 1


def collect_patch_files(patch_dir):
    if not os.path.isdir(patch_dir):
        raise FormatError("%s is not a folder" % patch_dir)
    entries = []
    for root, dirs, files in os.walk(patch_dir):
        dirs.sort()
        for name in files:
            full = os.path.join(root, name)
            if not os.path.isfile(full):
                raise FormatError("%s is not a regular file" % full)
            rel = os.path.relpath(full, patch_dir).replace(os.sep, "/")
            try:
                rel_bytes = rel.encode("utf-8")
            except UnicodeEncodeError:
                raise FormatError("file name is not UTF-8: %r" % rel)
            if b"\n" in rel_bytes:
                raise FormatError("file name contains a newline: %r" % rel)
            entries.append((rel_bytes, rel, full))
    entries.sort()
    return [(rel, full) for _, rel, full in entries]


def encode_records(files, key, level):
    out = bytearray()
    for rel, full in files:
        with open(full, "rb") as f:
            content = f.read()
        payload = rc4(key, qcompress(content, level))  # fresh key schedule for every payload
        out += rel.encode("utf-8") + b"\n" + str(len(payload)).encode("ascii") + b"\n" + payload
    return bytes(out)


# --------------------------------------------------------------------------------------------
# Commands


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def write_file(path, data):
    parent = os.path.dirname(os.path.abspath(path))
    os.makedirs(parent, exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def cmd_seal(args):
    key = sealed_key(args.table, args.mask)
    payload = read_file(args.input)
    write_file(args.output, args.magic.encode("ascii") + rc4(key, payload))
    print("sealed %s: magic %s, %d payload bytes -> %s" % (args.input, args.magic, len(payload), args.output))


def cmd_unseal(args):
    key = sealed_key(args.table, args.mask)
    data = read_file(args.input)
    magic = data[:4]
    if len(data) < 4 or magic not in SEALED_MAGICS:
        raise FormatError("%s: wrong magic %r (expected NYX1 or NYX2)" % (args.input, magic))
    if args.expect_magic and magic != args.expect_magic.encode("ascii"):
        raise FormatError("%s: magic is %s, expected %s" % (args.input, magic.decode(), args.expect_magic))
    payload = rc4(key, data[4:])
    write_file(args.output, payload)
    print("unsealed %s: magic %s, %d payload bytes -> %s" % (args.input, magic.decode(), len(payload), args.output))


def cmd_pack(args):
    key = package_key(args.config, args.salt)
    if "\n" in args.marker_text:
        raise FormatError("--marker-text must not contain a newline")
    leading = b""
    if args.carrier:
        leading = read_file(args.carrier)
        if MARKER in leading:
            raise FormatError("carrier %s already contains %s at offset %d"
                              % (args.carrier, MARKER.decode(), leading.find(MARKER)))
    files = collect_patch_files(args.patch_dir)
    records = encode_records(files, key, args.level)
    head = leading + MARKER + args.marker_text.encode("utf-8") + b"\n" + (b"1" if args.side else b"0") + b"\n"
    if args.side:
        side = os.path.join(os.path.dirname(os.path.abspath(args.output)), SIDE_FILE_NAME)
        if os.path.abspath(args.output) == side:
            raise FormatError("the carrier cannot itself be named %s" % SIDE_FILE_NAME)
        write_file(args.output, head)
        write_file(side, records)
        print("packed %d files: carrier %s (%d bytes), records in %s (%d bytes)"
              % (len(files), args.output, len(head), side, len(records)))
    else:
        write_file(args.output, head + records)
        print("packed %d files inline: %s (%d bytes)" % (len(files), args.output, len(head) + len(records)))


def cmd_unpack(args):
    key = package_key(args.config, args.salt)
    carrier = read_file(args.carrier)
    flag, body, marker_pos = split_carrier(carrier, args.carrier)
    if flag == 0:
        buf, start, name = carrier, body, args.carrier
        where_text = "inline after offset %d" % body
    else:
        name = os.path.join(os.path.dirname(os.path.abspath(args.carrier)), SIDE_FILE_NAME)
        if not os.path.isfile(name):
            raise FormatError("flag is %d but the side file %s is missing" % (flag, name))
        buf, start = read_file(name), 0
        where_text = "in side file %s" % name
        if body != len(carrier):
            print("note: %d bytes after the flag line of %s are ignored" % (len(carrier) - body, args.carrier),
                  file=sys.stderr)
    print("carrier %s: marker at offset %d, flag %d, records %s" % (args.carrier, marker_pos, flag, where_text))
    count = 0
    for path, payload, offset in parse_records(buf, start, name):
        content = quncompress(rc4(key, payload), "%s record %r at offset %d" % (name, path, offset))
        print("record %d: %s (%d payload bytes, %d content bytes)" % (count, path, len(payload), len(content)))
        if not args.list:
            write_file(os.path.join(args.outdir, *path.split("/")), content)
        count += 1
    print("%d records %s" % (count, "listed" if args.list else "unpacked into %s" % args.outdir))


def cmd_rc4selftest(args):
    failures, checked = rc4_selftest()
    for f in failures:
        print("rc4selftest FAILED: " + f, file=sys.stderr)
    if failures:
        raise FormatError("%d of %d RC4 checks failed" % (len(failures), checked))
    print("rc4selftest: %d checks passed (RFC 6229 keystreams, classic triples, empty key/data)" % checked)


def build_parser():
    p = argparse.ArgumentParser(prog="nyxformat.py", description=__doc__.split("\n")[0])
    sub = p.add_subparsers(dest="command", required=True)

    s = sub.add_parser("seal", help="write MAGIC + RC4(payload, sealed key)")
    s.add_argument("--magic", required=True, choices=[m.decode() for m in SEALED_MAGICS])
    s.add_argument("--table", required=True, help="64 hex digits")
    s.add_argument("--mask", required=True, help="2 hex digits")
    s.add_argument("input")
    s.add_argument("output")
    s.set_defaults(func=cmd_seal)

    u = sub.add_parser("unseal", help="check the magic and decrypt a sealed file")
    u.add_argument("--table", required=True)
    u.add_argument("--mask", required=True)
    u.add_argument("--expect-magic", choices=[m.decode() for m in SEALED_MAGICS])
    u.add_argument("input")
    u.add_argument("output")
    u.set_defaults(func=cmd_unseal)

    k = sub.add_parser("pack", help="build a carrier (and side file) from a patch folder")
    k.add_argument("patch_dir")
    k.add_argument("--config", required=True)
    k.add_argument("--salt", required=True, help="24 printable ASCII characters (use --salt=VALUE)")
    k.add_argument("-o", "--output", required=True)
    k.add_argument("--carrier", help="leading bytes of the carrier (e.g. an executable)")
    k.add_argument("--side", action="store_true", help="write the records to Nyxor.nyx next to OUT")
    k.add_argument("--level", type=int, default=9, choices=range(0, 10), help="zlib level")
    k.add_argument("--marker-text", default=" nyxformat",
                   help="what follows the marker on its line")
    k.set_defaults(func=cmd_pack)

    x = sub.add_parser("unpack", help="decode every record of a carrier into OUTDIR")
    x.add_argument("carrier")
    x.add_argument("outdir")
    x.add_argument("--config", required=True)
    x.add_argument("--salt", required=True)
    x.set_defaults(func=cmd_unpack, list=False)

    ls = sub.add_parser("list", help="decode every record of a carrier, list them, write nothing")
    ls.add_argument("carrier")
    ls.add_argument("--config", required=True)
    ls.add_argument("--salt", required=True)
    ls.set_defaults(func=cmd_unpack, list=True, outdir=None)

    t = sub.add_parser("rc4selftest", help="check RC4 against known vectors")
    t.set_defaults(func=cmd_rc4selftest)
    return p


def main(argv=None):
    args = build_parser().parse_args(argv)
    try:
        args.func(args)
    except FormatError as e:
        print("nyxformat: error: %s" % e, file=sys.stderr)
        return 1
    except OSError as e:
        print("nyxformat: error: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
