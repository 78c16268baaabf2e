#!/usr/bin/env bash
# High-density screens: a desktop that publishes the scaling factor 2 through XSETTINGS (served here by
# xsettingsd, as GNOME's and Xfce's settings managers do) gets a window of twice the size, drawn at that resolution:
# the text has the sharp edges of a real 2x rendering, not the blocks or the blur of an enlarged bitmap, and
# reduced back to 1x it matches the 1x window, so nothing is cut or shortened. GDK_SCALE overrides the desktop.
# Also saves the README's pair of screenshots.
set -euo pipefail
E2E_SCREEN=2560x1440x24
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
work="$(mktemp -d)"
mkdir -p "$E2E_MAX"
XSETTINGSD_PID=""

# Serves Gdk/WindowScalingFactor $1 until stop_xsettings; returns once xsettingsd owns the selection.
serve_factor()
{
    printf 'Gdk/WindowScalingFactor %s\n' "$1" >"$work/xsettingsd.conf"
    xsettingsd -c "$work/xsettingsd.conf" 2>"$work/xsettingsd.log" &
    XSETTINGSD_PID=$!
    E2E_PIDS+=("$XSETTINGSD_PID")
    e2e_wait_for 'grep -q "Took ownership of selection" "$work/xsettingsd.log"' 10 \
        || e2e_fail "xsettingsd did not take the selection: $(cat "$work/xsettingsd.log")"
}

stop_xsettings()
{
    [ -n "$XSETTINGSD_PID" ] || return 0
    kill "$XSETTINGSD_PID"
    wait "$XSETTINGSD_PID" 2>/dev/null || true
    XSETTINGSD_PID=""
}

# name | factor served over XSETTINGS (- for no settings manager) | GDK_SCALE (- for unset) | window size | shot
cases=(
    "a desktop at 1x|-|-|600 480|1x"
    "a desktop at 2x|2|-|1200 960|2x"
    "GDK_SCALE overrides the desktop|2|1|600 480|"
    "GDK_SCALE without a settings manager|-|2|1200 960|"
)

for entry in "${cases[@]}"; do
    IFS='|' read -r name factor gdk size keep <<<"$entry"
    [ "$factor" = - ] || serve_factor "$factor"
    if [ "$gdk" = - ]; then e2e_start env -u GDK_SCALE; else e2e_start env GDK_SCALE="$gdk"; fi
    e2e_expect_eq "$(e2e_size)" "$size" "window size, $name"
    if [ -n "$keep" ]; then
        # The options page (text, read-only fields, the combo box's artwork), once Back is enabled there.
        e2e_key Return
        E2E_BACK_AT="$((320 * ${size%% *} / 600)) $((460 * ${size%% *} / 600))"
        e2e_wait_for 'e2e_shot "$work/$keep.png" && [ "$(e2e_pixel $E2E_BACK_AT "$work/$keep.png")" = A6A6A6 ]' 10 \
            || e2e_fail "the options page did not show, $name"
    fi
    e2e_stop
    stop_xsettings
done

# The comparison works on grey levels: the 1x window, the 2x window, and the 2x window reduced to 1x (each output
# pixel the mean of its 2x2 block).
"$E2E_CONVERT" "$work/1x.png" -colorspace gray -depth 8 "$work/1x.pgm"
"$E2E_CONVERT" "$work/2x.png" -colorspace gray -depth 8 "$work/2x.pgm"
python3 - "$work/1x.pgm" "$work/2x.pgm" <<'PY' || e2e_fail "the 2x window is not a sharp 2x rendering of the 1x one"
import sys

def read_pgm(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    w, h = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:pos + 1 + w * h]
    return w, h, [pixels[y * w:(y + 1) * w] for y in range(h)]

w1, h1, one = read_pgm(sys.argv[1])
w2, h2, two = read_pgm(sys.argv[2])
assert (w2, h2) == (2 * w1, 2 * h1), f"sizes {w1}x{h1} and {w2}x{h2}"
failed = False

# 1. Reduced to 1x, the 2x window matches the 1x one tile by tile: the same texts in the same places, none cut or
#    shortened. Glyphs sit a fraction of a pixel apart at the two scales; a light blur (3x3, on both) evens that out,
#    while a missing or moved word still leaves a tile far apart (about 24 grey levels for one short word; 8 here).
def reduced(rows, w, h):
    return [[(rows[2 * y][2 * x] + rows[2 * y][2 * x + 1] + rows[2 * y + 1][2 * x] + rows[2 * y + 1][2 * x + 1]) / 4
             for x in range(w)] for y in range(h)]
def blurred(rows, w, h):
    out = []
    for y in range(h):
        band = rows[max(0, y - 1):y + 2]
        line = []
        for x in range(w):
            xa, xb = max(0, x - 1), min(w, x + 2)
            line.append(sum(sum(r[xa:xb]) for r in band) / (len(band) * (xb - xa)))
        out.append(line)
    return out
a, b = blurred([list(r) for r in one], w1, h1), blurred(reduced(two, w1, h1), w1, h1)
tile, worst, where = 12, 0.0, None
for ty in range(0, h1 - tile + 1, tile):
    for tx in range(0, w1 - tile + 1, tile):
        diff = sum(abs(a[y][x] - b[y][x]) for y in range(ty, ty + tile) for x in range(tx, tx + tile)) / tile ** 2
        if diff > worst:
            worst, where = diff, (tx, ty)
print(f"[e2e] largest difference of a {tile}x{tile} tile, 2x reduced to 1x: {worst:.1f} grey levels at {where}")
failed |= worst > 16

# 2. In the text of the page (the introduction of the options page), the 2x rendering is not an enlarged bitmap:
#    an enlargement by pixel repetition has uniform 2x2 blocks, and a smoothed enlargement has edges only half as
#    steep as the 1x rendering's. Edge steepness: the mean of the steepest 2 % of the steps between neighbours.
x0, y0, x1, y1 = 12, 134, 588, 190
def steps(rows, xa, ya, xb, yb):
    return sorted(abs(rows[y][x + 1] - rows[y][x]) for y in range(ya, yb) for x in range(xa, xb - 1))
def steep(values):
    top = values[-max(1, len(values) // 50):]
    return sum(top) / len(top)
edge1 = steep(steps(one, x0, y0, x1, y1))
edge2 = steep(steps(two, 2 * x0, 2 * y0, 2 * x1, 2 * y1))
inked = mixed = 0
for y in range(y0, y1):
    for x in range(x0, x1):
        block = (two[2 * y][2 * x], two[2 * y][2 * x + 1], two[2 * y + 1][2 * x], two[2 * y + 1][2 * x + 1])
        if max(block) > 100:
            inked += 1
            mixed += max(block) - min(block) > 8
print(f"[e2e] text edges: 1x {edge1:.0f}, 2x {edge2:.0f} grey levels per pixel; "
      f"{mixed} of {inked} inked 2x2 blocks not uniform")
# Measured on the 1x window enlarged as a bitmap instead: by pixel repetition 0 blocks not uniform; smoothed
# (bilinear, Lanczos) edges of 47 and 61 against the 1x rendering's 108.
failed |= inked == 0 or edge2 < 0.8 * edge1 or mixed < inked // 2
sys.exit(1 if failed else 0)
PY
doc_copy() { "$E2E_CONVERT" "$1" -strip -define png:exclude-chunks=date,time "$E2E_ROOT/docs/screenshots/$2"; }
doc_copy "$work/1x.png" 9-scale-1x.png
doc_copy "$work/2x.png" 10-scale-2x.png
rm -rf "$work"
echo "wizard scale: ok"
