#!/usr/bin/env bash
# Checks what QovraChat installs, the way a distribution would: a staging
# install read by the desktop's own validators, every icon at the size its
# folder names, the Debian package through lintian, the hardening of the
# packaged program, and the build's early stop, naming the Debian package,
# when a library is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

# The package is built for the real service, never a test server, even in
# a build folder that was pointed at one.
build=${QOVRA_PACKAGE_BUILD_DIR:-build/package}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -UQOVRA_APP_URL \
  -DQOVRA_BUILD_TESTS=OFF -DQOVRA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"

stage="$PWD/$build/stage"
rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
id=ai.qovra.chat-desktop
share="$stage/usr/share"

echo "== desktop entry"
desktop-file-validate "$share/applications/$id.desktop"
echo "== AppStream metainfo"
appstreamcli validate --no-net --explain "$share/metainfo/$id.metainfo.xml"

echo "== translations"
# Every language of po/LINGUAS: its catalogue, and the launcher's texts.
for language in $(grep -v '^#' po/LINGUAS); do
  test -f "$share/locale/$language/LC_MESSAGES/qovra-chat.mo" || { echo "no $language catalogue" >&2; exit 1; }
  grep -q "^Comment\[$language\]=" "$share/applications/$id.desktop" \
    || { echo "no $language comment in the desktop entry" >&2; exit 1; }
  grep -q "<summary xml:lang=\"$language\">" "$share/metainfo/$id.metainfo.xml" \
    || { echo "no $language summary in the metainfo" >&2; exit 1; }
done
echo "$(grep -vc '^#' po/LINGUAS) languages: ok"

echo "== icons"
/usr/bin/python3 - "$share/icons/hicolor" "$id" <<'EOF'
import pathlib, struct, sys

theme, name = pathlib.Path(sys.argv[1]), sys.argv[2]
wanted = [16, 22, 24, 32, 48, 64, 128, 256, 512]
bad = []
for side in wanted:
    png = theme / f"{side}x{side}" / "apps" / f"{name}.png"
    if not png.is_file():
        bad.append(f"{png}: missing")
        continue
    head = png.read_bytes()[:24]
    # The PNG signature, then the IHDR chunk: width and height, big-endian.
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        bad.append(f"{png}: not a PNG file")
        continue
    width, height = struct.unpack(">II", head[16:24])
    if (width, height) != (side, side):
        bad.append(f"{png}: {width}x{height}, its folder says {side}x{side}")
for png in theme.glob("*/apps/*.png"):
    if png.parent.parent.name not in {f"{s}x{s}" for s in wanted}:
        bad.append(f"{png}: in a folder not checked")
svg = theme / "scalable" / "apps" / f"{name}.svg"
if not svg.is_file():
    bad.append(f"{svg}: missing")
for line in bad:
    print(line, file=sys.stderr)
if bad:
    sys.exit(1)
print(f"{len(wanted)} PNG sizes and the scalable icon: ok")
EOF

echo "== Debian package"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/*.deb)
dpkg-deb --field "$deb" Package Version Section Maintainer Depends
# Errors and any hardening tag fail; other warnings are printed for a person
# to read.
lintian_log=$(mktemp)
status=0
lintian --fail-on error --display-info "$deb" | tee "$lintian_log" || status=$?
if grep -q ': hardening-' "$lintian_log"; then
  echo "lintian: the package's program lacks hardening" >&2
  status=1
fi
rm -f "$lintian_log"
[ "$status" -eq 0 ] || exit "$status"

echo "== hardening of the installed program"
unpacked=$(mktemp -d)
dpkg-deb -x "$deb" "$unpacked"
status=0
# The program is built with -fcf-protection, but Debian 12's C start files
# carry no control-flow marking, so the linker can mark no bookworm program
# as a whole; that one line is reported, not failed on.
hardening-check --nocfprotection "$unpacked/usr/bin/qovra-chat" || status=$?
rm -rf "$unpacked"
[ "$status" -eq 0 ] || exit "$status"

echo "== a missing library stops the configure step with its Debian package"
missing_dir=$(mktemp -d)
trap 'rm -rf "$missing_dir"' EXIT
# Every pkg-config file this machine has, but the web engine's.
for dir in $(pkg-config --variable pc_path pkg-config | tr : ' '); do
  [ -d "$dir" ] || continue
  for pc in "$dir"/*.pc; do
    [ -e "$pc" ] && [ "$(basename "$pc")" != webkit2gtk-4.1.pc ] && ln -sf "$pc" "$missing_dir/"
  done
done
mkdir "$missing_dir/build"
if PKG_CONFIG_LIBDIR="$missing_dir" cmake -S . -B "$missing_dir/build" -G Ninja \
  -DQOVRA_BUILD_TESTS=OFF -DQOVRA_BUILD_BENCHMARKS=OFF >"$missing_dir/log" 2>&1; then
  echo "the configure step went on without webkit2gtk-4.1" >&2
  exit 1
fi
if ! grep -q "missing libwebkit2gtk-4.1-dev" "$missing_dir/log"; then
  echo "the configure step failed without naming libwebkit2gtk-4.1-dev:" >&2
  cat "$missing_dir/log" >&2
  exit 1
fi
echo "missing libwebkit2gtk-4.1-dev: named"
echo "install checks: ok"
