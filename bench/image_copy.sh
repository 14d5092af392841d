#!/bin/bash
# A copy procedure into a 64 MB hard-disk image beside the same files put in by mcopy directly.
# The procedure is WordPerfect 5.0's (COPY WP\*.WPD into C:\T, two 200 KB drivers) with C: on a
# FAT16 partition of the image; its time is the run's minus that of the same run left at the path
# prompt (start-up and the screens), so that what is left is the copy: the working copy of the
# image, the tools, the flush and the rename. mcopy's time is given alone and with a sparse copy
# of the image before it (what a whole-or-nothing write costs it too).
#
#   bench/image_copy.sh [torv2util] [runs]
set -eu
SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
PROGRAM=$(realpath "${1:-$SOURCE_DIR/build/torv2util}")
RUNS=${2:-7}
for t in mformat mcopy mmd sfdisk mkfs.fat; do
    command -v "$t" >/dev/null || [ -x "/usr/sbin/$t" ] || { echo "$t missing (tools/setup.sh test)"; exit 77; }
done
export PATH="$PATH:/usr/sbin:/sbin" MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/disk/WP"
head -c 204800 /dev/urandom >"$work/disk/WP/T28X6GR.WPD"
head -c 204800 /dev/urandom >"$work/disk/WP/T2800GR.WPD"
truncate -s 64M "$work/pristine.img"
printf 'label: dos\nstart=2048, type=6\n' | sfdisk -q "$work/pristine.img"
mkfs.fat -F 16 -s 4 --offset 2048 "$work/pristine.img" 64512 >/dev/null
mmd -i "$work/pristine.img@@1048576" ::/T
. "$(dirname "$0")/copy_procedure.sh"
write_copy_scripts "$work"
run() {  # script -> nanoseconds
    cp --sparse=always "$work/pristine.img" "$work/c.img"
    local t0 t1
    t0=$(now)
    (cd "$work" && "$PROGRAM" --no-config --headless --script "$1" --disk "$work/disk" --drive "C=$work/c.img" >/dev/null)
    t1=$(now)
    echo $((t1 - t0))
}
procedure=() prompt=() direct=() withCopy=()
for _ in $(seq "$RUNS"); do
    procedure+=("$(run copy.txt)")
    rm -f "$work/back"
    mcopy -n -i "$work/c.img@@1048576" ::/T/T28X6GR.WPD "$work/back" 2>/dev/null || true
    cmp -s "$work/back" "$work/disk/WP/T28X6GR.WPD" || { echo "the procedure did not copy the files"; exit 1; }
    prompt+=("$(run prompt.txt)")
    cp --sparse=always "$work/pristine.img" "$work/m.img"
    t0=$(now)
    mcopy -i "$work/m.img@@1048576" "$work/disk/WP/T28X6GR.WPD" "$work/disk/WP/T2800GR.WPD" ::/T
    t1=$(now)
    direct+=($((t1 - t0)))
    t0=$(now)
    cp --sparse=always --reflink=auto "$work/pristine.img" "$work/n.img"
    mcopy -i "$work/n.img@@1048576" "$work/disk/WP/T28X6GR.WPD" "$work/disk/WP/T2800GR.WPD" ::/T
    sync -d "$work/n.img" 2>/dev/null || sync
    t1=$(now)
    withCopy+=($((t1 - t0)))
done
p=$(printf '%s\n' "${procedure[@]}" | median)
q=$(printf '%s\n' "${prompt[@]}" | median)
d=$(printf '%s\n' "${direct[@]}" | median)
w=$(printf '%s\n' "${withCopy[@]}" | median)
awk -v p="$p" -v q="$q" -v d="$d" -v w="$w" 'BEGIN {
    c = p - q
    printf "copy procedure into the image: %.1f ms (run %.1f ms, run left at the prompt %.1f ms)\n", c / 1e6, p / 1e6, q / 1e6
    printf "mcopy of the same files:       %.1f ms; with a sparse copy of the image and a flush first: %.1f ms\n", d / 1e6, w / 1e6
    printf "ratio: %.2f x mcopy alone, %.2f x mcopy with the copy of the image\n", c / d, c / w
}'
