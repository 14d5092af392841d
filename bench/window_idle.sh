#!/bin/bash
# The window front end's running costs on a virtual X display: CPU while the main screen sits
# idle (with and without a mouse), CPU while the mouse moves 30 times a second, CPU while Down
# is held in the viewer (the key's auto-repeat scrolling a long README), resident memory, and
# how long a key takes to show on the screen.
#
#   bench/window_idle.sh [path/to/torv2util] [seconds]
#
# Needs Xvfb, xdotool and xwd (Debian: xvfb, xdotool, x11-apps). Targets, printed beside each
# figure: idle at most 0.5% of one core, the mouse moving at most 1.5%, Down held in the viewer
# at most 1.5%, resident memory under 40 MB. Key to picture inside the program: bench/latency.py.
set -u

PROGRAM=$(realpath "${1:-$(dirname "$0")/../build/torv2util}")
SECONDS_IDLE=${2:-10}
SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
TICKS=$(getconf CLK_TCK)

for tool in Xvfb xdotool xwd; do
    command -v "$tool" >/dev/null || { echo "window_idle: $tool is not installed" >&2; exit 77; }
done
[ -x "$PROGRAM" ] || { echo "window_idle: no program at $PROGRAM" >&2; exit 2; }

WORK=$(mktemp -d)
XVFB_PID=
PROGRAM_PID=
cleanup() {
    [ -n "$PROGRAM_PID" ] && kill "$PROGRAM_PID" 2>/dev/null
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number and writes it to fd 3.
exec 3>"$WORK/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$WORK/display")
export SDL_AUDIODRIVER=dummy

# CPU time (user + system) of a process in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# The colour of one window pixel (x, y) of an XWD dump, as RRGGBB.
pixel() {
    local file=$1 x=$2 y=$3
    local header ncolours bpl start
    header=$(od -An -tu4 --endian=big -N4 "$file" | tr -d ' ')
    ncolours=$(od -An -tu4 --endian=big -j76 -N4 "$file" | tr -d ' ')
    bpl=$(od -An -tu4 --endian=big -j48 -N4 "$file" | tr -d ' ')
    start=$((header + ncolours * 12 + y * bpl + x * 4))
    od -An -tx1 -j"$start" -N3 "$file" | awk '{print $3 $2 $1}'
}

# The sample disk with a README long enough to scroll through for a while.
cp -r "$SOURCE_DIR/disk" "$WORK/disk"
for _ in $(seq 20); do cat "$SOURCE_DIR/disk/WP/README"; done >"$WORK/disk/README"

start_program() {
    mkdir -p "$WORK/c"
    (cd "$WORK" && exec "$PROGRAM" --disk "$WORK/disk" --drive "C=$WORK/c" "$@" >"$WORK/out" 2>"$WORK/err") &
    PROGRAM_PID=$!
    WINDOW=
    for _ in $(seq 200); do
        WINDOW=$(xdotool search --name '^TORV2 Drivers Utility$' 2>/dev/null | head -1)
        [ -n "$WINDOW" ] && break
        sleep 0.1
    done
    [ -n "$WINDOW" ] || { echo "window_idle: no window: $(cat "$WORK/err")" >&2; exit 1; }
    xdotool windowfocus "$WINDOW"
    sleep 3  # start-up and the main screen, then settle
}

stop_program() {
    kill -TERM "$PROGRAM_PID"
    wait "$PROGRAM_PID"
    local status=$?
    PROGRAM_PID=
    # SIGTERM ends the program through its own exit path with 128 + 15.
    [ "$status" -eq 143 ] || echo "window_idle: the program ended with status $status" >&2
}

# Percent of one core over a period, from two tick readings.
percent() { awk -v t="$1" -v hz="$TICKS" -v s="$2" 'BEGIN { printf "%.2f", 100 * t / hz / s }'; }

idle_cpu() {
    local before after
    before=$(cpu_ticks "$PROGRAM_PID")
    sleep "$SECONDS_IDLE"
    after=$(cpu_ticks "$PROGRAM_PID")
    percent $((after - before)) "$SECONDS_IDLE"
}

echo "window_idle: $PROGRAM on an Xvfb display, ${SECONDS_IDLE} s per reading"

start_program
echo "idle main screen, mouse:          $(idle_cpu)% of one core (target <= 0.5%), resident $(ps -o rss= -p "$PROGRAM_PID" | tr -d ' ') KB"

# The mouse moving all the time, 30 steps a second across the work area.
before=$(cpu_ticks "$PROGRAM_PID")
t0=$(date +%s%N)
x=100
for n in $(seq $((SECONDS_IDLE * 30))); do
    xdotool mousemove --window "$WINDOW" $((x * 2)) 400
    x=$(((x + 7) % 500 + 50))
    # Keep to the schedule: step n is due n/30 s after the start.
    wait_ms=$(( n * 1000 / 30 - ($(date +%s%N) - t0) / 1000000 ))
    [ $wait_ms -gt 0 ] && sleep "$(awk -v m=$wait_ms 'BEGIN { printf "%.3f", m / 1000 }')"
done
after=$(cpu_ticks "$PROGRAM_PID")
took=$(awk -v n=$(( $(date +%s%N) - t0 )) 'BEGIN { printf "%.2f", n / 1e9 }')
echo "mouse moving (30 moves/s):        $(percent $((after - before)) "$took")% of one core (target <= 1.5%)"

# Key to screen: F3 flips the beep lamp; time from xdotool's return (the key is with the X
# server) until a window dump shows the change. A reading is late by up to one poll.
lamp_x=$((558 * 2 + 1)); lamp_y=$((57 * 2 + 1))
total=0; worst=0; samples=10; polls=0; poll_total=0
for _ in $(seq $samples); do
    xwd -silent -id "$WINDOW" >"$WORK/shot.xwd"
    was=$(pixel "$WORK/shot.xwd" $lamp_x $lamp_y)
    xdotool key F3
    t0=$(date +%s%N)
    while :; do
        xwd -silent -id "$WINDOW" >"$WORK/shot.xwd"
        polls=$((polls + 1))
        [ "$(pixel "$WORK/shot.xwd" $lamp_x $lamp_y)" != "$was" ] && break
        [ $(( ($(date +%s%N) - t0) / 1000000 )) -gt 2000 ] && break
    done
    ms=$(( ($(date +%s%N) - t0) / 1000000 ))
    total=$((total + ms)); [ $ms -gt $worst ] && worst=$ms
done
t0=$(date +%s%N)
for _ in 1 2 3 4 5; do xwd -silent -id "$WINDOW" >"$WORK/shot.xwd"; pixel "$WORK/shot.xwd" 1 1 >/dev/null; done
poll_ms=$(( ($(date +%s%N) - t0) / 5000000 ))
echo "F3 to lamp on screen:             mean $((total / samples)) ms, worst $worst ms ($polls polls of about $poll_ms ms each)"
stop_program

# Down held in the viewer: VIEW, README, then the key down for a while (the X server repeats it).
start_program
xdotool mousemove --window "$WINDOW" 120 100 click 1
sleep 1
xdotool mousemove --window "$WINDOW" 200 146 click 1
sleep 2
before=$(cpu_ticks "$PROGRAM_PID")
xdotool keydown Down
sleep "$SECONDS_IDLE"
xdotool keyup Down
after=$(cpu_ticks "$PROGRAM_PID")
echo "Down held in the viewer:          $(percent $((after - before)) "$SECONDS_IDLE")% of one core (target <= 1.5%), resident $(ps -o rss= -p "$PROGRAM_PID" | tr -d ' ') KB"
xwd -silent -id "$WINDOW" >"$WORK/viewer.xwd"
stop_program

start_program --machine mouse=no
echo "idle main screen, mouse=no:       $(idle_cpu)% of one core (target <= 0.5%), resident $(ps -o rss= -p "$PROGRAM_PID" | tr -d ' ') KB"
stop_program
