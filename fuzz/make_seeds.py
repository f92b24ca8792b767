#!/usr/bin/env python3
"""Writes the committed seed corpora of the fuzz targets from a small demo data set:
    build/tools/qxgen /tmp/demo --size small && python3 fuzz/make_seeds.py /tmp/demo
The main map of the small set is too large to commit, so the seeds use the overview
pair as the main map too, plus the main map cut to its first 12 KB of data."""
import os
import struct
import sys

FILES = ["class/qx.dat", "class/qx.atr", "class/qx.acd", "class/qx.can", "class/qx.ras", "class/qx.atn",
         "class/qx.txt", "data/qx.A()", "data/qx.B()", "data/qx.Avv", "data/qx.Bvv", "data/qx.2", "data/qx.3",
         "data/qx.A01", "data/qx.B01"]


def bundle(files):
    out = b""
    for i, name in enumerate(FILES):
        if name in files:
            data = files[name][:65535]
            out += bytes([i]) + struct.pack("<H", len(data)) + data
    return out


def cut_map(a, b, n):
    """The first n objects of a map pair, with the header and class runs made to match."""
    header = bytearray(a[:1392])
    entries = a[1392:1392 + 16 * n]
    struct.pack_into("<H", header, 12, n)
    for i in range(256):
        cls, first, last = struct.unpack_from("<BHH", header, 112 + 5 * i)
        if first <= last:
            if first >= n:
                first, last = 1, 0
            else:
                last = min(last, n - 1)
            struct.pack_into("<BHH", header, 112 + 5 * i, cls, first, last)
    end = 0
    for k in range(n):
        e = entries[16 * k:16 * k + 16]
        offset = (e[0] << 16) | struct.unpack_from("<H", e, 1)[0]
        geometry, kind_attr = struct.unpack_from("<HH", e, 12)
        end = max(end, offset + geometry + (kind_attr & 8191))
    return bytes(header) + entries, b[:end]


def main():
    demo = sys.argv[1]
    here = os.path.dirname(os.path.abspath(__file__))
    files = {name: open(os.path.join(demo, name), "rb").read() for name in FILES
             if os.path.exists(os.path.join(demo, name))}
    small = dict(files)
    small["data/qx.A()"], small["data/qx.B()"] = files["data/qx.Avv"], files["data/qx.Bvv"]
    n = 1
    while n < 400 and len(cut_map(files["data/qx.A()"], files["data/qx.B()"], n + 1)[1]) <= 12000:
        n += 1
    cut_a, cut_b = cut_map(files["data/qx.A()"], files["data/qx.B()"], n)
    cut = dict(small)
    cut["data/qx.A()"], cut["data/qx.B()"] = cut_a, cut_b
    classes = {k: v for k, v in files.items() if k.startswith("class/")}
    pair = lambda s: {k: s[k] for k in ("data/qx.A()", "data/qx.B()")}
    seeds = {
        "classifier": {**{f"only-{i}": bytes([i]) + files[FILES[i]] for i in range(7)},
                       "set": bytes([7]) + bundle(classes)},
        "map_store": {"overview-pair": bundle(pair(small)), "main-first-objects": bundle(pair(cut))},
        "map_layer": {"overview-pair": bundle(pair(small)), "main-first-objects": bundle(pair(cut)),
                      "with-attributes": bundle({**pair(cut), "class/qx.atn": files["class/qx.atn"],
                                                 "class/qx.acd": files["class/qx.acd"]})},
        "city_index": {"demo": bundle({k: files[k] for k in ("data/qx.2", "data/qx.3")})},
        "data_dir": {"overview-as-main": bundle(small), "main-first-objects": bundle(cut),
                     "with-detail-sheet": bundle({**small, "data/qx.A01": cut_a, "data/qx.B01": cut_b})},
    }
    names = open(os.path.join(demo, "data/qx.nam"), "rb").read()
    seeds["name_index"] = {"demo": names, "demo-cut": names[:len(names) // 2]}
    for target, corpus in seeds.items():
        folder = os.path.join(here, "corpus", target)
        os.makedirs(folder, exist_ok=True)
        for name, data in corpus.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


main()
