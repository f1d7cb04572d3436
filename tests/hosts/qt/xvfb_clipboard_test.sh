#!/usr/bin/env bash
# The viewer as a real X client: Ctrl+C puts the map on the system clipboard (read back
# with xclip as PNG and as text), new text put there by xclip is pasted with Ctrl+V and
# copied out again. Starts its own Xvfb; skipped (77) when Xvfb, xclip or xdotool is
# missing.
# usage: xvfb_clipboard_test.sh VIEWER SOURCE_DIR WORK_DIR
set -u
viewer=$1 source=$2 work=$3
for tool in Xvfb xclip xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
mkdir -p "$work"
fail() { echo "FAIL: $*"; exit 1; }

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
viewer_pid=
cleanup() { [ -n "$viewer_pid" ] && kill "$viewer_pid" 2>/dev/null; kill "$xvfb" 2>/dev/null; wait 2>/dev/null; }
trap cleanup EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"
export QT_QPA_PLATFORM=xcb
# The display file is written before the server may accept clients on a busy machine.
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

"$viewer" "$source/samples/world.tab" --data "$source/samples/world-pop.tsv" >"$work/viewer.log" 2>&1 &
viewer_pid=$!
window=
for _ in $(seq 40); do
  window=$(timeout 20 xdotool search --sync --onlyvisible --name "Tintara Viewer" 2>/dev/null | head -1)
  [ -n "$window" ] && break
  sleep 0.25
done
[ -n "$window" ] || fail "the viewer's window did not appear"
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
sleep 0.5

clip() { timeout 10 xclip -o -selection clipboard -t "$1"; }

# Polls instead of sleeping: the machine may be busy.
copied=
for _ in $(seq 40); do
  xdotool key --clearmodifiers ctrl+c
  sleep 0.25
  clip TARGETS >"$work/targets" 2>/dev/null && grep -qx image/png "$work/targets" && { copied=1; break; }
done
[ -n "$copied" ] || fail "nothing on the clipboard after Ctrl+C"
for t in text/plain image/png image/svg+xml application/x-tintara-properties; do
  grep -qx "$t" "$work/targets" || fail "the clipboard does not offer $t"
done
clip image/png >"$work/map.png" || fail "no PNG"
[ "$(head -c 8 "$work/map.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "the PNG is not a PNG"
clip text/plain >"$work/copied.tsv" || fail "no text"
# The sample is in the ANSI code page; the clipboard's text is UTF-8.
iconv -f CP1252 -t UTF-8 "$source/samples/world-pop.tsv" >"$work/expected.tsv"
cmp -s "$work/copied.tsv" "$work/expected.tsv" || fail "the copied text is not the data"

expected=$(printf 'France\t1\nSpain\t2')
back=
for _ in $(seq 20); do
  printf 'France\t1\nSpain\t2\n' | xclip -i -selection clipboard -t text/plain
  sleep 0.25
  xdotool key --clearmodifiers ctrl+v
  sleep 0.25
  xdotool key --clearmodifiers ctrl+c
  sleep 0.25
  clip text/plain >"$work/repasted.tsv" 2>/dev/null
  [ "$(cat "$work/repasted.tsv")" = "$expected" ] && { back=1; break; }
done
[ -n "$back" ] || fail "the pasted data did not come back: $(head -c 200 "$work/repasted.tsv")"

xdotool key --clearmodifiers ctrl+q
for _ in $(seq 50); do kill -0 "$viewer_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$viewer_pid" 2>/dev/null && fail "Ctrl+Q did not quit the viewer"
viewer_pid=
echo "ok"
