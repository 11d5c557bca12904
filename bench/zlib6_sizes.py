#!/usr/bin/python3
"""The deflated data of 16-bit results against zlib level 6 over the same bytes.

Each PNG's IDAT stream and each TIFF's strips are inflated and deflated again by zlib at
level 6, so the rows keep their filter (PNG) or predictor (TIFF) and the strips their
bounds: the difference is the deflate alone. Python's standard library only.
    bench/zlib6_sizes.py FILE...
"""
import struct
import sys
import zlib


def png_streams(data):
    idat, at = b"", 8
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"IDAT":
            idat += data[at + 8:at + 8 + length]
        at += 12 + length
    return [idat]


def tiff_streams(data):
    order = "<" if data[:2] == b"II" else ">"
    (ifd,) = struct.unpack(order + "I", data[4:8])
    (count,) = struct.unpack(order + "H", data[ifd:ifd + 2])
    tags = {}
    for i in range(count):
        tag, kind, n, value = struct.unpack(order + "HHI4s", data[ifd + 2 + 12 * i:ifd + 14 + 12 * i])
        size = {3: 2, 4: 4}.get(kind)
        if size is None:
            continue
        raw = value if n * size <= 4 else data[struct.unpack(order + "I", value)[0]:][:n * size]
        tags[tag] = struct.unpack(order + ("H" if size == 2 else "I") * n, raw[:n * size])
    return [data[o:o + c] for o, c in zip(tags[273], tags[279])]


def main(paths):
    print("%-44s %12s %12s %8s" % ("file", "deflated", "zlib 6", "change"))
    for path in paths:
        data = open(path, "rb").read()
        streams = png_streams(data) if data[:4] == b"\x89PNG" else tiff_streams(data)
        ours = sum(len(s) for s in streams)
        zlib6 = sum(len(zlib.compress(zlib.decompress(s), 6)) for s in streams)
        print("%-44s %12d %12d %+7.2f%%" % (path.split("/")[-1], ours, zlib6, 100.0 * ours / zlib6 - 100))


if __name__ == "__main__":
    main(sys.argv[1:])
