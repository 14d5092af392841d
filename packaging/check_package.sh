#!/usr/bin/env bash
# The package test (ctest -L package): builds the Debian package once with CPack from a build
# folder, then checks it as Debian would:
#   - lintian --pedantic shows no error, warning or pedantic tag (the program's own texts keep
#     their spelling: packaging/lintian-overrides), and no hardening tag at the info level;
#   - the desktop entry passes desktop-file-validate, the AppStream metainfo passes
#     appstreamcli validate without errors or warnings, and the installed tree holds what they
#     name (appstreamcli validate-tree);
#   - the desktop entry opens a folder or a disk image (%f and their MIME types);
#   - the package suggests cups-client, whose lp PRINT uses;
#   - the icons are 48x48 and 256x256 PNGs in the hicolor theme; copyright, changelog.gz and the
#     README compressed as Debian compresses it stand in /usr/share/doc/torv2util.
# Exit status 77 (skipped) where cpack, dpkg-deb, lintian, desktop-file-validate or appstreamcli
# is missing.
#
#     packaging/check_package.sh BUILD_DIR OUTPUT_DIR
set -uo pipefail
build="$1"
out="$2"
for tool in cpack dpkg-deb lintian desktop-file-validate appstreamcli; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (tools/setup.sh test installs it)"
    exit 77
  fi
done

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

rm -rf "$out"
mkdir -p "$out"
if ! (cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1); then
  cat "$out/cpack.log"
  echo "FAILED: cpack"
  exit 1
fi
deb="$(ls "$out"/torv2util_*.deb 2>/dev/null | head -1)"
[ -n "$deb" ] || { echo "FAILED: no torv2util_*.deb in $out"; exit 1; }
echo "package: $deb"

# lintian: everything it has to say, overrides applied.
lintian --pedantic --display-info --fail-on none "$deb" >"$out/lintian.txt" 2>"$out/lintian.err"
status=$?
cat "$out/lintian.txt"
[ "$status" -eq 0 ] || { cat "$out/lintian.err"; fail "lintian could not check the package (status $status)"; }
grep -E '^[EWP]: ' "$out/lintian.txt" >/dev/null && fail "lintian reports errors, warnings or pedantic tags"
grep -E '^I: [^ ]+ hardening-' "$out/lintian.txt" >/dev/null && fail "the program is not built hardened"

tree="$out/tree"
dpkg-deb -x "$deb" "$tree" || fail "dpkg-deb -x"

desktop="$tree/usr/share/applications/torv2util.desktop"
if [ -f "$desktop" ]; then
  desktop-file-validate "$desktop" >"$out/desktop.txt" 2>&1 || fail "desktop-file-validate"
  cat "$out/desktop.txt"
  [ -s "$out/desktop.txt" ] && fail "desktop-file-validate has remarks"
  grep -qx 'Exec=torv2util %f' "$desktop" || fail "the desktop entry does not pass a folder or image (%f)"
  for type in inode/directory application/x-raw-disk-image application/x-raw-floppy-disk-image \
              application/x-vhd-disk application/x-qemu-disk application/x-vdi-disk application/x-vmdk-disk; do
    grep -q "^MimeType=.*$type;" "$desktop" || fail "the desktop entry does not open $type"
  done
else
  fail "no $desktop"
fi

metainfo="$tree/usr/share/metainfo/io.github.torv2util.torv2util.metainfo.xml"
if [ -f "$metainfo" ]; then
  appstreamcli validate --no-color "$metainfo" >"$out/appstream.txt" 2>&1 || fail "appstreamcli validate"
  cat "$out/appstream.txt"
  grep -E '^[EW]: ' "$out/appstream.txt" >/dev/null && fail "appstreamcli reports errors or warnings"
  appstreamcli validate-tree --no-color "$tree" >"$out/appstream-tree.txt" 2>&1 || fail "appstreamcli validate-tree"
  cat "$out/appstream-tree.txt"
  grep -E '^[EW]: ' "$out/appstream-tree.txt" >/dev/null && fail "appstreamcli validate-tree reports errors or warnings"
else
  fail "no $metainfo"
fi

for size in 48 256; do
  icon="$tree/usr/share/icons/hicolor/${size}x${size}/apps/torv2util.png"
  # The PNG signature and the IHDR width and height, as 32-bit big-endian numbers.
  header="$(od -An -tx1 -N24 "$icon" 2>/dev/null | tr -d ' \n')"
  want="$(printf '89504e470d0a1a0a0000000d49484452%08x%08x' "$size" "$size")"
  [ "$header" = "$want" ] || fail "$icon is not a ${size}x${size} PNG"
done

suggests="$(dpkg-deb -f "$deb" Suggests)"
[[ "$suggests" == *cups-client* ]] || fail "the package does not suggest cups-client (lp): '$suggests'"

[ -f "$tree/usr/share/doc/torv2util/README.md" ] && fail "the README stands uncompressed in /usr/share/doc/torv2util"
for doc in copyright changelog.gz README.md.gz; do
  [ -f "$tree/usr/share/doc/torv2util/$doc" ] || fail "no /usr/share/doc/torv2util/$doc"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "the package is clean"
