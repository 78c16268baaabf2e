#!/usr/bin/env bash
# The whole wizard by keys alone: Tab into the licence, scroll it, Return for Next; on the options page untick and
# tick the Max for Live checkbox with Space, open the folder chooser with Space and close it with Escape; Install
# and Finish. At each step a screenshot shows the focus
# ring around the control that has the focus, in a colour that stands out from the background by at least 3:1.
# Escape still asks to cancel, and the box answers Return and Escape. Also saves the README's focus screenshot.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
shot="$(mktemp --suffix=.png)"
work="$(mktemp -d)"
mkdir -p "$E2E_MAX"
RING=E28515 # the theme's focus colour

# Where the ring goes around each control, in window coordinates: the control's bounds grown by 3 pixels
# (1 of background, 2 of ring).
RING_LICENCE="582x304+9+131"
RING_SCOPE="136x22+455+182"
RING_VST3="526x28+9+201"
RING_CHECKBOX="256x22+335+252"
RING_MAX="526x28+9+271"
RING_CHOOSER="30x28+534+271"
RING_NEXT="86x26+405+449"
RING_FINISH="86x26+509+449"

# The bounding box of the ring's colour below the page title (whose letters share it), or "none".
ring_box()
{
    e2e_shot "$shot"
    local box
    box="$("$E2E_CONVERT" "$shot" -crop 600x356+0+124 +repage -fill black +opaque "#$RING" -format '%@' info: 2>/dev/null)"
    if [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -gt 0 ]; then
        echo "${BASH_REMATCH[1]}x${BASH_REMATCH[2]}+${BASH_REMATCH[3]}+$((BASH_REMATCH[4] + 124))"
    else
        echo none
    fi
}

expect_ring()
{
    E2E_WANTED_RING="$1"
    e2e_wait_for '[ "$(ring_box)" = "$E2E_WANTED_RING" ]' 5 || e2e_fail "the ring is at $(ring_box), expected $1 ($2)"
    expect_contrast "$1" "$2"
}

# WCAG 2.2 contrast between the ring and the background it encloses, from the screenshot's pixels: in the middle of
# the top edge, the ring's outer row against the row of background just inside the ring.
expect_contrast()
{
    local w h x y mid ring inside
    IFS='x+' read -r w h x y <<<"$1"
    mid=$((x + w / 2))
    ring="$(e2e_pixel "$mid" "$y" "$shot")"
    inside="$(e2e_pixel "$mid" $((y + 2)) "$shot")"
    python3 - "$ring" "$inside" "$2" <<'PY' || e2e_fail "the ring does not stand out ($2)"
import sys
def lum(hex_):
    def ch(v):
        s = v / 255
        return s / 12.92 if s <= 0.04045 else ((s + 0.055) / 1.055) ** 2.4
    r, g, b = (int(hex_[i:i + 2], 16) for i in (0, 2, 4))
    return 0.2126 * ch(r) + 0.7152 * ch(g) + 0.0722 * ch(b)
a, b = sorted((lum(sys.argv[1]), lum(sys.argv[2])))
ratio = (b + 0.05) / (a + 0.05)
print(f"[e2e] {sys.argv[3]}: ring {sys.argv[1]} on {sys.argv[2]}, contrast {ratio:.2f}:1")
sys.exit(0 if ratio >= 3.0 else 1)
PY
}

# Presses Tab until the ring is at $1 (at most $3 presses, default 12).
tab_to()
{
    local i
    for i in $(seq "${3:-12}"); do
        [ "$(ring_box)" = "$1" ] && { expect_contrast "$1" "$2"; return 0; }
        e2e_key Tab
    done
    expect_ring "$1" "$2"
}

# Saves the box of "Install the Max for Live device" and the start of its text to $1.
checkbox_view()
{
    e2e_shot "$shot"
    "$E2E_CONVERT" "$shot" -crop 60x22+338+252 +repage "$1"
}

# How many pixels of two views differ by more than a trace of antialiasing.
pixels_apart() { /usr/bin/compare -metric AE -fuzz 10% "$1" "$2" null: 2>&1 || true; }

# The licence text's pixels, without the scroll bar.
licence_view()
{
    e2e_shot "$shot"
    "$E2E_CONVERT" "$shot" -crop 560x290+14+138 +repage rgb:- | md5sum
}

e2e_start
[ "$(ring_box)" = none ] || e2e_fail "a ring before any key was pressed"

# The licence: the first Tab reaches it; the keys scroll it.
e2e_key Tab
expect_ring "$RING_LICENCE" "licence text"
top="$(licence_view)"
e2e_key Down
e2e_wait_for '[ "$(licence_view)" != "$top" ]' 5 || e2e_fail "Down did not scroll the licence"
down="$(licence_view)"
e2e_key Page_Down
e2e_wait_for '[ "$(licence_view)" != "$down" ]' 5 || e2e_fail "Page Down did not scroll the licence"
page="$(licence_view)"
e2e_key End
e2e_wait_for '[ "$(licence_view)" != "$page" ]' 5 || e2e_fail "End did not scroll the licence"
bottom="$(licence_view)"
e2e_key Page_Down
[ "$(licence_view)" = "$bottom" ] || e2e_fail "End did not reach the bottom"
e2e_key Page_Up
e2e_wait_for '[ "$(licence_view)" != "$bottom" ]' 5 || e2e_fail "Page Up did not scroll the licence"
e2e_key Home
e2e_wait_for '[ "$(licence_view)" = "$top" ]' 5 || e2e_fail "Home did not go back to the top"

# Return on the licence means Next; the focus goes on to the first control of the options page: for whom.
e2e_key Return
expect_ring "$RING_SCOPE" "scope"
e2e_key Tab
expect_ring "$RING_VST3" "VST3 folder"
e2e_key Tab
expect_ring "$RING_CHECKBOX" "Max for Live checkbox"

# Space unticks the checkbox and ticks it again: the tick goes, and comes back.
checkbox_view "$work/ticked.png"
e2e_key space
e2e_wait_for 'checkbox_view "$work/now.png"; [ "$(pixels_apart "$work/ticked.png" "$work/now.png")" -gt 10 ]' 5 \
    || e2e_fail "Space did not untick the checkbox"
e2e_key space
e2e_wait_for 'checkbox_view "$work/now.png"; [ "$(pixels_apart "$work/ticked.png" "$work/now.png")" = 0 ]' 5 \
    || e2e_fail "Space did not tick the checkbox again"
e2e_key Tab
expect_ring "$RING_MAX" "Max for Live folder"
e2e_key Tab
expect_ring "$RING_CHOOSER" "folder chooser"
e2e_doc_shot 8-options-focus.png

# Space opens the chooser, Escape closes it, and the focus comes back to the button.
e2e_key space
dialog="$(e2e_wait_window "Max Midi Effect Folder")"
e2e_key Escape "$dialog"
e2e_wait_for '[ -z "$(e2e_window_titled "Max Midi Effect Folder")" ]' 5 || e2e_fail "Escape did not close the chooser"
xdotool windowfocus --sync "$E2E_WID"
expect_ring "$RING_CHOOSER" "folder chooser, after the chooser closed"

# Shift+Tab goes back; then Tab on to Install, and Return installs.
e2e_key shift+Tab
expect_ring "$RING_MAX" "Max for Live folder, by Shift+Tab"
tab_to "$RING_NEXT" "Install"
e2e_key Return
e2e_wait_for 'e2e_outcome_shown' 60 || e2e_fail "the finish page did not appear"
e2e_shot "$shot"
e2e_has_colour "$shot" FF5252 576x22+12+154 && e2e_fail "the install failed"
expect_ring "$RING_FINISH" "Finish"
e2e_key space
e2e_expect_exit
e2e_expect_installed

# Escape asks to cancel: Escape in the box is No, Return is Yes.
e2e_start
e2e_key Escape
box="$(e2e_wait_window "KORVID Installer")"
e2e_key Escape "$box"
e2e_wait_for '[ -z "$(e2e_window_titled "KORVID Installer")" ]' 5 || e2e_fail "Escape did not answer No"
e2e_alive || e2e_fail "No ended the program"
e2e_key Escape
box="$(e2e_wait_window "KORVID Installer")"
e2e_key Return "$box"
e2e_expect_exit
rm -rf "$shot" "$work"
echo "wizard keyboard: ok"
