#!/bin/bash
# A copy procedure into a 512 MB disk with 50 MB in use, kept as qcow2, VDI, VMDK and dynamic VHD,
# beside the same work done by hand in the same run: converting the disk to raw, mcopy of the same
# files, converting it back. The procedure is WordPerfect 5.0's (two 200 KB drivers into C:\T on
# the disk's FAT16 partition); its time is the whole run's (the mount's raw working disk, the copy,
# the write-back of the changed blocks) minus that of the same run left at the path prompt with C: on
# an empty folder (start-up and the screens).
#
#   bench/container_copy.sh [torv2util] [runs]
set -eu
SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
PROGRAM=$(realpath "${1:-$SOURCE_DIR/build/torv2util}")
RUNS=${2:-5}
for t in mcopy mmd sfdisk mkfs.fat qemu-img qemu-io; do
    command -v "$t" >/dev/null || [ -x "/usr/sbin/$t" ] || { echo "$t missing (tools/setup.sh test)"; exit 77; }
done
export PATH="$PATH:/usr/sbin:/sbin" MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/disk/WP" "$work/folder"
head -c 204800 /dev/urandom >"$work/disk/WP/T28X6GR.WPD"
head -c 204800 /dev/urandom >"$work/disk/WP/T2800GR.WPD"
truncate -s 512M "$work/raw.img"
printf 'label: dos\nstart=2048, type=6\n' | sfdisk -q "$work/raw.img"
mkfs.fat -F 16 --offset 2048 "$work/raw.img" $(((1048576 - 2048) / 2)) >/dev/null
mmd -i "$work/raw.img@@1048576" ::/T
head -c $((50 << 20)) /dev/urandom >"$work/used.bin"
mcopy -i "$work/raw.img@@1048576" "$work/used.bin" ::/USED.BIN
. "$(dirname "$0")/copy_procedure.sh"
write_copy_scripts "$work"
run() {  # script drive -> nanoseconds
    local t0 t1
    t0=$(now)
    (cd "$work" && "$PROGRAM" --no-config --headless --script "$1" --disk "$work/disk" --drive "C=$2" >/dev/null)
    t1=$(now)
    echo $((t1 - t0))
}
base=()
for _ in $(seq "$RUNS"); do base+=("$(run prompt.txt "$work/folder")"); done
b=$(printf '%s\n' "${base[@]}" | median)
for format in qcow2 vdi vmdk vpc; do
    qemu-img convert -f raw -O "$format" "$work/raw.img" "$work/pristine.$format"
    ours=() hand=()
    for _ in $(seq "$RUNS"); do
        cp --sparse=always "$work/pristine.$format" "$work/c.$format"
        ours+=("$(run copy.txt "$work/c.$format")")
        qemu-img convert -O raw "$work/c.$format" "$work/check.raw"
        mcopy -n -i "$work/check.raw@@1048576" ::/T/T28X6GR.WPD "$work/back"
        cmp -s "$work/back" "$work/disk/WP/T28X6GR.WPD" || { echo "the procedure did not copy the files"; exit 1; }
        rm -f "$work/check.raw" "$work/back"
        cp --sparse=always "$work/pristine.$format" "$work/h.$format"
        t0=$(now)
        qemu-img convert -f "$format" -O raw "$work/h.$format" "$work/h.raw"
        mcopy -i "$work/h.raw@@1048576" "$work/disk/WP/T28X6GR.WPD" "$work/disk/WP/T2800GR.WPD" ::/T
        qemu-img convert -f raw -O "$format" "$work/h.raw" "$work/h.new"
        sync -d "$work/h.new" 2>/dev/null || sync
        mv "$work/h.new" "$work/h.$format"
        t1=$(now)
        hand+=($((t1 - t0)))
        rm -f "$work/h.raw"
    done
    o=$(printf '%s\n' "${ours[@]}" | median)
    h=$(printf '%s\n' "${hand[@]}" | median)
    awk -v f="$format" -v o="$o" -v b="$b" -v h="$h" 'BEGIN {
        c = o - b
        printf "%-6s copy procedure %.1f ms (run %.1f ms, start-up and screens %.1f ms); by hand %.1f ms; ratio %.2f x\n", f, c / 1e6, o / 1e6, b / 1e6, h / 1e6, c / h
    }'
done
