#!/usr/bin/env bash
# Installs what the build, the program and the tests need on Debian 12.
#   install-deps.sh        everything: both platforms' builds and all tests
#   install-deps.sh run    only what building and running the Linux program needs
# Safe to run again: apt, npm and the source entry below skip what is
# already there. Works on a machine that has never run apt-get update.
set -euo pipefail
cd "$(dirname "$0")/.."
set_name=${1:-all}
case "$set_name" in
  run | all) ;;
  *) echo "usage: install-deps.sh [run|all]" >&2; exit 2 ;;
esac

packages=(
  build-essential cmake pkg-config ninja-build
  libgtk-3-dev libwebkit2gtk-4.1-dev librsvg2-dev
  # Spell checking goes through Enchant to Hunspell; other languages are
  # their hunspell-<language> packages.
  libenchant-2-dev hunspell-en-us
  # The engine's web page sandbox.
  bubblewrap xdg-dbus-proxy
  nlohmann-json3-dev libpcre2-dev
  libboost1.81-dev libboost-url1.81-dev
  # The translations' catalogues are made with gettext.
  gettext
  # The README's install commands use sudo, which a machine set up as root
  # may lack.
  sudo
)
[ "$set_name" = all ] && packages+=(
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  xvfb xauth xdotool dbus-x11 at-spi2-core openbox
  # The paste test copies with xclip, which answers every target with its text.
  xclip
  # The window tests run again under a headless Wayland compositor.
  weston libweston-10-dev
  # The accessibility test reads the program's tree as a screen reader does.
  python3-pyatspi
  # The Windows program's page is read through its browser's DevTools.
  python3-websocket
  # The print test renders the printed PDF to pixels.
  poppler-utils
  libx11-dev libxtst-dev x11-utils python3
  # The install checks: validators, lintian, and hardening-check from devscripts.
  desktop-file-utils appstream lintian devscripts
  # The tests run the program in German, whose locale is generated below.
  locales
  chromium nodejs
  clang libclang-rt-14-dev
)
# The Windows build and its tests, where this machine can run x86-64
# Windows programs: the -posix cross compiler (the other thread model has no
# std::thread), Wine, NSIS for the installer, xrandr and xset for the window
# tests, GoogleTest's sources and apt-get source for the cross-built libraries.
windows=0
if [ "$set_name" = all ] && [ "$(dpkg --print-architecture)" = amd64 ]; then
  windows=1
  packages+=(g++-mingw-w64-x86-64-posix wine wine64 nsis x11-xserver-utils googletest dpkg-dev)
  # msitools' wixl makes the MSI; osslsigncode signs, and the tests verify.
  packages+=(wixl osslsigncode)
fi

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# scripts/windows-deps.sh cross-builds PCRE2 from Debian's source package,
# which needs a deb-src entry for bookworm main. One is added beside the
# machine's own, from the same mirror, only when none exists. The entries
# are read from the sources themselves (--no-release-info), since a machine
# that never updated has no downloaded lists to name them.
entries() {
  apt-get indextargets --no-release-info --format '$(REPO_URI)' "Target-Of: $1" 'Release: bookworm' 'Component: main' |
    sort -u
}
if [ "$windows" = 1 ] && [ -z "$(entries deb-src)" ]; then
  eval "$(apt-config shell parts_dir Dir::Etc::sourceparts/d)"
  mirror=$(entries deb | head -n1)
  if [ -z "$mirror" ]; then
    echo "install-deps.sh: no apt entry for bookworm main, so no source entry can be added beside it" >&2
    exit 1
  fi
  {
    echo "Types: deb-src"
    echo "URIs: $mirror"
    echo "Suites: bookworm"
    echo "Components: main"
    if [ -f /usr/share/keyrings/debian-archive-keyring.gpg ]; then
      echo "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
    fi
  } | "${sudo_cmd[@]}" tee "${parts_dir%/}/qovra-chat-sources.sources" >/dev/null
  refresh=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Some images ship npm inside their own nodejs build; Debian's npm would clash with it.
[ "$set_name" = run ] || command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ] || [ -n "${refresh:-}" ]; then
  "${sudo_cmd[@]}" apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The .NET SDK is not a Debian package; the machines come with it. The
# Windows build needs it only to restore the WebView2 SDK from NuGet.
if [ "$windows" = 1 ] && ! command -v dotnet >/dev/null; then
  echo "install-deps.sh: 'dotnet' (the .NET SDK) is missing: the Windows build restores the WebView2 SDK" \
    "with it, so scripts/test-windows.sh will fail until it is installed" >&2
fi

[ "$set_name" = all ] || exit 0

# The locales the tests run the program in: German for the translations,
# American English for the spelling dictionary.
for loc in de_DE en_US; do
  locale -a 2>/dev/null | grep -qix "${loc}.utf-\?8" && continue
  "${sudo_cmd[@]}" sed -i "s/^# *\(${loc}.UTF-8 UTF-8\)/\1/" /etc/locale.gen
  grep -q "^${loc}.UTF-8 UTF-8" /etc/locale.gen || echo "${loc}.UTF-8 UTF-8" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  regenerate=1
done
if [ -n "${regenerate:-}" ]; then "${sudo_cmd[@]}" locale-gen; fi

# Browser-engine tests drive Debian's Chromium through playwright-core.
if [ -f tests/js/package.json ] && [ ! -d tests/js/node_modules/playwright-core ]; then
  (cd tests/js && npm ci --no-audit --no-fund --loglevel=error)
fi

# The soak test's app is made of published packages, bundled by esbuild.
if [ -f tests/soak/app/package.json ] && [ ! -d tests/soak/app/node_modules/konva ]; then
  (cd tests/soak/app && npm ci --no-audit --no-fund --loglevel=error)
fi
