#!/usr/bin/env bash
# Makes the prefix the Windows build needs, outside the source tree: PCRE2
# and GoogleTest cross-built from Debian's sources, the headers-only
# libraries, and the WebView2 SDK restored from NuGet. Prints the prefix.
# Safe to run again: a finished prefix is kept. Expects install-deps.sh to
# have installed the toolchain.
set -euo pipefail
cd "$(dirname "$0")/.."

sdk_version=1.0.4314.35
pcre2_version=10.42
prefix=${QOVRA_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/qovra-chat/windows-deps-${sdk_version}-${pcre2_version}}
if [ -f "$prefix/.complete" ]; then echo "$prefix"; exit 0; fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$prefix"/include "$prefix"/lib
toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
jobs=$(nproc)

# The WebView2 SDK: only restored, never committed.
if ! command -v dotnet >/dev/null; then
  echo "windows-deps.sh: 'dotnet' (the .NET SDK) is missing; it restores the WebView2 SDK from NuGet" >&2
  exit 1
fi
mkdir -p "$work/nuget"
cat >"$work/nuget/fetch.csproj" <<XML
<Project Sdk="Microsoft.NET.Sdk">
  <PropertyGroup><TargetFramework>net$(dotnet --version | cut -d. -f1).0</TargetFramework></PropertyGroup>
  <ItemGroup><PackageDownload Include="Microsoft.Web.WebView2" Version="[$sdk_version]" /></ItemGroup>
</Project>
XML
dotnet restore "$work/nuget/fetch.csproj" --packages "$work/packages" >&2
sdk=$work/packages/microsoft.web.webview2/$sdk_version
mkdir -p "$prefix/webview2"
cp -r "$sdk/build/native/include" "$prefix/webview2/include"
cp "$sdk/build/native/x64/WebView2Loader.dll" "$prefix/webview2/"
cp "$sdk/LICENSE.txt" "$prefix/webview2/" 2>/dev/null || cp "$sdk/NOTICE.txt" "$prefix/webview2/"

# PCRE2 from Debian's source package, static, 8-bit with Unicode.
(cd "$work" && apt-get source --download-only "pcre2=${pcre2_version}-1" >&2 2>/dev/null) ||
  { echo "apt-get source pcre2 failed: a deb-src line is needed (install-deps.sh adds one)" >&2; exit 1; }
tar -xzf "$work/pcre2_${pcre2_version}.orig.tar.gz" -C "$work"
cmake -S "$work/pcre2-${pcre2_version}" -B "$work/pcre2-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON \
  -DPCRE2_SUPPORT_UNICODE=ON -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF -DPCRE2_SUPPORT_JIT=OFF >&2
cmake --build "$work/pcre2-build" -j"$jobs" >&2
cmake --install "$work/pcre2-build" >&2

# GoogleTest from Debian's googletest package.
cmake -S /usr/src/googletest -B "$work/gtest-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -Dgtest_disable_pthreads=OFF >&2
cmake --build "$work/gtest-build" -j"$jobs" >&2
cmake --install "$work/gtest-build" >&2

# Headers-only libraries, as Debian ships them (Boost.URL is compiled by the
# build from its src.hpp).
ln -sfn /usr/include/nlohmann "$prefix/include/nlohmann"
ln -sfn /usr/include/boost "$prefix/include/boost"

touch "$prefix/.complete"
echo "$prefix"
