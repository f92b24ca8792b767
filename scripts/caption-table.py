#!/usr/bin/env python3
"""Steps a view from the whole map to the closest view the data set allows, by the map
control's zoom step (each extent times 0.6, about the middle), and prints per step how
legible the lettering is, from qxview --render F.png --list-captions:

  step, view width (m), scale, captions drawn, of them the names along lines and the
  names of streets and roads, % of them overlapping another caption (by their turned
  boxes; names bent letter by letter left out), of the view's five
  largest settlements how many are named (and which are not), captions covered (painted
  over, or crossed by a line up to their letters) and their share, the tallest caption's
  letters in pixels, the lowest contrast of a caption against what surrounds it.

With --goto LAT,LON (a set that records its coordinate system) the steps after the whole
map are centred there: a town, a mountain, a border.

usage: caption-table.py QXVIEW DATA_DIR [WxH] [--goto LAT,LON]
"""
import math
import os
import subprocess
import sys
import tempfile

ZOOM_FACTOR = 1 - 2 * 0.2  # one zoom-in step of the map control


def run(qxview, data, size, area=None, goto=None):
    with tempfile.TemporaryDirectory() as tmp:
        cmd = [qxview, "--data", data, "--size", size, "--render", os.path.join(tmp, "v.png"), "--list-captions"]
        if area:
            cmd += ["--area", ",".join(f"{v:.1f}" for v in area)]
        if area and goto:
            cmd += ["--goto", goto]
        out = subprocess.run(cmd, check=True, capture_output=True, text=True,
                             env=dict(os.environ, QT_QPA_PLATFORM="offscreen")).stdout
    view, settlements, captions = None, [], []
    for line in out.splitlines():
        if line.startswith("# view "):
            parts = line.split()
            n1, e1, n2, e2 = (float(v) for v in parts[2].split(","))
            view = (n1, e1, n2, e2, parts[3], float(parts[5]))
        elif line.startswith("# settlement\t"):
            f = line.split("\t")
            settlements.append((f[1], int(f[2]), int(f[3]), int(f[4]), int(f[5]), f[6] == "named"))
        elif line and not line.startswith("#"):
            f = line.split("\t")
            height = int(f[8]) if len(f) > 8 else 0
            contrast = float(f[9]) if len(f) > 9 and f[9] != "-" else None
            turn = int(f[10]) if len(f) > 10 else 0
            width = int(f[11]) if len(f) > 11 else 0
            bent = len(f) > 12 and int(f[12]) > 0
            captions.append((f[0], f[1], int(f[2]), tuple(int(v) for v in f[3:7]), f[7] == "covered", height,
                             contrast, turn, width, bent))
    return view, settlements, captions


def turned_box(c):
    """The caption's box turned with its text: middle, half extents and axes. An upright
    caption (or one of an older report without turn and width) is its box."""
    left, top, right, bottom = c[3]
    mx, my = (left + right) / 2, (top + bottom) / 2
    turn, width, height = c[7], c[8], c[5]
    if turn % 3600 == 0 or not width or not height:
        return mx, my, (right - left) / 2, (bottom - top) / 2, (1.0, 0.0), (0.0, 1.0)
    a = math.radians(turn / 10)
    return mx, my, width / 2, height / 2, (math.cos(a), -math.sin(a)), (math.sin(a), math.cos(a))


def meet(p, q):
    """Whether two turned boxes overlap: no side's direction parts their shadows."""
    dx, dy = q[0] - p[0], q[1] - p[1]
    for n in (p[4], p[5], q[4], q[5]):
        def reach(b):
            return b[2] * abs(b[4][0] * n[0] + b[4][1] * n[1]) + b[3] * abs(b[5][0] * n[0] + b[5][1] * n[1])
        if abs(dx * n[0] + dy * n[1]) >= reach(p) + reach(q) - 1e-9:
            return False
    return True


def overlapping(captions):
    """Captions whose turned box meets another's. A name bent letter by letter is left out:
    the report gives no box of each letter, and the box around all of them is no measure."""
    boxes = [turned_box(c) for c in captions]
    hit = 0
    for i, a in enumerate(boxes):
        if captions[i][9]:
            continue
        for j, b in enumerate(boxes):
            if i != j and not captions[j][9] and meet(a, b):
                hit += 1
                break
    return hit


def largest(settlements, width, height):
    inside = {}
    for name, rank, col, row, size, named in settlements:
        if not name or not (0 <= col < width and 0 <= row < height):
            continue
        # A settlement drawn in pieces is as large as its largest piece and named when any is.
        key = (rank, -size)
        old = inside.get(name)
        if old is None or key < old[0]:
            inside[name] = (key, named or (old is not None and old[1]))
        elif named:
            inside[name] = (old[0], True)
    ranked = sorted(inside.items(), key=lambda kv: kv[1][0])[:5]
    return [(name, v[1]) for name, v in ranked]


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    args = sys.argv[1:]
    goto = None
    if "--goto" in args:
        i = args.index("--goto")
        goto = args[i + 1]
        del args[i:i + 2]
    qxview, data = args[0], args[1]
    size = args[2] if len(args) > 2 else "1280x800"
    width, height = (int(v) for v in size.lower().split("x"))
    view, _, _ = run(qxview, data, size)
    n1, e1, n2, e2, _, closest = view
    mid_n, mid_e = (n1 + n2) / 2, (e1 + e2) / 2
    ext_n, ext_e = n2 - n1, e2 - e1
    print("step\twidth_m\tscale\tcaptions\tline\tstreet\toverlap%\tlargest5_named\tcovered\tcovered%\t"
          "tallest_px\tmin_contrast\tunnamed")
    step = 0
    while True:
        area = (mid_n - ext_n / 2, mid_e - ext_e / 2, mid_n + ext_n / 2, mid_e + ext_e / 2)
        view, settlements, captions = run(qxview, data, size, area if step else None, goto)
        top = largest(settlements, width, height)
        named = sum(1 for _, n in top if n)
        share = 100.0 * overlapping(captions) / len(captions) if captions else 0.0
        covered = sum(1 for c in captions if c[4])
        along = sum(1 for c in captions if c[2] == 2)
        streets = sum(1 for c in captions if c[2] == 2 and c[1].startswith("61"))
        covered_share = 100.0 * covered / len(captions) if captions else 0.0
        tallest = max((c[5] for c in captions), default=0)
        contrast = min((c[6] for c in captions if c[6] is not None), default=0.0)
        print(f"{step}\t{view[3] - view[1]:.0f}\t{view[4]}\t{len(captions)}\t{along}\t{streets}\t{share:.1f}\t"
              f"{named}/{len(top)}\t{covered}\t{covered_share:.1f}\t{tallest}\t{contrast:.1f}\t"
              f"{', '.join(n for n, ok in top if not ok)}")
        if not (ext_n > closest and ext_e > closest):
            break
        ext_n *= ZOOM_FACTOR
        ext_e *= ZOOM_FACTOR
        step += 1


if __name__ == "__main__":
    main()
