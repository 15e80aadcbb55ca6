#!/usr/bin/env bash
# Installs everything the build, the program and the tests need on Debian 12.
# Safe to run again: apt and npm skip what is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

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
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  xvfb xauth xdotool dbus-x11 at-spi2-core openbox
  # The window tests run again under a headless Wayland compositor.
  weston libweston-10-dev
  # The accessibility test reads the program's tree as a screen reader does.
  python3-pyatspi
  # The print test renders the printed PDF to pixels.
  poppler-utils
  libx11-dev libxtst-dev x11-utils python3
  # The install checks: validators, lintian, and hardening-check from devscripts.
  desktop-file-utils appstream lintian devscripts
  # Translations: the catalogues are made with gettext; the tests run the
  # program in German, whose locale is generated below.
  gettext locales
  chromium nodejs
  clang libclang-rt-14-dev
)

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Some images ship npm inside their own nodejs build; Debian's npm would clash with it.
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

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
