#!/usr/bin/env bash
# Signing as a release build does it, with a throwaway certificate authority
# made here: a build of its own given a code-signing certificate, its
# password and a timestamp server (one on the loopback address) signs the
# program, the uninstaller, the installer and the MSI, and each verifies
# against that authority with its timestamp; the tested build's files carry
# no signature; a wrong or missing password fails the build with a clear
# error that shows no password.
# Usage: signing_test.sh <source> <windows deps> <toolchain file> <generator> <tested build's CMakeCache.txt>
#                        <its setup.exe> <its staged program> <its msi> <product> <version>
set -euo pipefail
source=$1 deps=$2 toolchain=$3 generator=$4 tested_cache=$5 tested_setup=$6 tested_program=$7 tested_msi=$8
product=$9 version=${10}
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
# Silent installs show no window: off the shared display, where they could
# take the foreground from a test that asks for it.
unset DISPLAY WAYLAND_DISPLAY
export HOME=$work/home WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$HOME"
server_pid=
cleanup() {
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  timeout 30 wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
bounded() { timeout 60 "$@"; }

# The throwaway authority, a code-signing certificate it issues in a
# PKCS#12 file with a password, and a timestamping certificate.
pki=$work/pki
mkdir -p "$pki"
(
  cd "$pki"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj "/CN=Throwaway Test CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
  issue() {
    openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=$2"
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=%s\n' "$3" >"$1.ext"
    openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -out "$1.pem" -days 2 -extfile "$1.ext"
  }
  issue signer "Throwaway Signer" codeSigning
  issue tsa "Throwaway Timestamps" critical,timeStamping
  head -c 18 /dev/urandom | base64 | tr -d '/+=' >password
  openssl pkcs12 -export -in signer.pem -inkey signer.key -certfile ca.pem -out signer.p12 -passout file:password
  printf '[tsa]\ndefault_tsa = config\n[config]\nserial = %s/tsa.serial\nsigner_digest = sha256\n' "$pki" >tsa.cnf
  printf 'default_policy = 1.3.6.1.4.1.4146.2.3\ndigests = sha256, sha384, sha512\ness_cert_id_alg = sha256\n' >>tsa.cnf
  echo 01 >tsa.serial
) >"$work/pki.log" 2>&1 || { cat "$work/pki.log"; exit 1; }
password=$(cat "$pki/password")
# Only its first line is the password.
printf '%s\r\nkept with the certificate\n' "$password" >"$pki/password-file"

mkfifo "$work/port"
"$here/timestamp_server.py" "$pki/tsa.cnf" "$pki/tsa.key" "$pki/tsa.pem" "$pki/ca.pem" >"$work/port" 2>"$work/tsa.log" &
server_pid=$!
read -r -t 30 port <"$work/port" || { echo "the timestamp server did not start: $(cat "$work/tsa.log")"; exit 1; }
timestamp_url=http://127.0.0.1:$port/

# verify_signed <file>: signed by the throwaway signer, timestamped.
verify_signed() {
  local report
  if report=$(osslsigncode verify -CAfile "$pki/ca.pem" -TSA-CAfile "$pki/ca.pem" -in "$1" 2>&1); then
    grep -q "Throwaway Signer" <<<"$report" || fail "$(basename "$1") is signed by another: $report"
    # osslsigncode 2.9 and 2.5 word it differently.
    grep -Eq "Timestamp time:|The signature is timestamped:" <<<"$report" ||
      fail "$(basename "$1") is signed without a timestamp"
  else
    fail "$(basename "$1") does not verify: $report"
  fi
}
verify_unsigned() {
  local report
  if report=$(osslsigncode verify -in "$1" 2>&1) || ! grep -Eq "No signature found|has no signature" <<<"$report"; then
    fail "$(basename "$1") of the tested build is not plainly unsigned: $report"
  fi
}

# The tested build was made without a certificate, unless its maker gave one.
if [ -z "$(sed -n 's/^QOVRA_SIGN_PKCS12:[A-Z]*=//p' "$tested_cache")" ]; then
  for file in "$tested_setup" "$tested_program" "$tested_msi"; do verify_unsigned "$file"; done
else
  echo "the tested build signs with a certificate of its own, so its files are not checked for being unsigned"
fi

# Without debugging data, which the shipped files never carry: a smaller,
# quicker build.
build=$work/build
configure() {
  env -u QOVRA_SIGN_PKCS12 -u QOVRA_SIGN_PASSWORD_FILE -u QOVRA_SIGN_PASSWORD -u QOVRA_SIGN_TIMESTAMP_URL "$@" \
    cmake -S "$source" -B "$build" -G "$generator" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DQOVRA_WINDOWS_DEPS="$deps" -DCMAKE_BUILD_TYPE=Release 2>&1
}
build_packages() {
  env -u QOVRA_SIGN_PASSWORD "$@" cmake --build "$build" -j4 --target windows-installer windows-msi 2>&1
}
setup=$build/$product-$version-setup.exe
staged=$build/installer-stage/$product.exe
msi=$build/$product-$version.msi
no_password_in() {
  if grep -rqF -e "$password" -e wrong-"$password" "$@"; then fail "a password is shown in $*"; fi
}

# Without a certificate the configure step says once that the files are
# unsigned.
configure >"$work/configure.log" || { cat "$work/configure.log"; exit 1; }
said=$(grep -c "unsigned" "$work/configure.log" || true)
[ "$said" = 1 ] || fail "an unsigned configure says 'unsigned' $said times: $(grep unsigned "$work/configure.log")"

configure QOVRA_SIGN_PKCS12="$pki/signer.p12" QOVRA_SIGN_PASSWORD_FILE="$pki/password-file" \
  QOVRA_SIGN_TIMESTAMP_URL="$timestamp_url" >"$work/configure.log" || { cat "$work/configure.log"; exit 1; }
grep -q "signed with $pki/signer.p12, timestamped by $timestamp_url" "$work/configure.log" ||
  fail "the configure step does not say how it signs: $(grep 'Windows files' "$work/configure.log")"
build_packages >"$work/build.log" || { tail -n 30 "$work/build.log"; exit 1; }
for file in "$staged" "$setup" "$msi"; do verify_signed "$file"; done

# The uninstaller exists only once the installer has written it.
bounded wineboot -i >/dev/null 2>&1
bounded wine "$setup" /S || fail "the signed installer ended with $?"
bounded wineserver -w
installed=$(find "$WINEPREFIX/drive_c/users" -type d -path "*/Programs/$product" | head -n1)
for file in Uninstall.exe "$product.exe"; do
  if [ -f "$installed/$file" ]; then verify_signed "$installed/$file"; else fail "no $file installed"; fi
done
# The signed MSI is still one that Windows Installer takes.
bounded wine msiexec /i "Z:$(tr / '\\' <<<"$msi")" /qn || fail "the signed MSI did not install: $?"
bounded wineserver -w
machine_program="$WINEPREFIX/drive_c/Program Files/$product/$product.exe"
if [ -f "$machine_program" ]; then verify_signed "$machine_program"; else fail "the signed MSI installed no program"; fi

# A wrong password stops the build at the first file, saying why.
printf 'wrong-%s\n' "$password" >"$pki/password-file"
if build_packages >"$work/wrong.log"; then
  fail "the build signed with a wrong password"
else
  grep -q "cannot sign $product.exe: the certificate $pki/signer.p12 does not open with the given password" \
    "$work/wrong.log" || fail "a wrong password fails without saying so: $(tail -n 15 "$work/wrong.log")"
fi
[ ! -e "$staged" ] || fail "the program that could not be signed was left in the staging folder"

# The password from the environment instead, read when the build signs.
configure QOVRA_SIGN_PKCS12="$pki/signer.p12" QOVRA_SIGN_PASSWORD_FILE= QOVRA_SIGN_PASSWORD="$password" \
  QOVRA_SIGN_TIMESTAMP_URL="$timestamp_url" >"$work/configure-env.log" || { cat "$work/configure-env.log"; exit 1; }
if build_packages QOVRA_SIGN_PASSWORD="$password" >"$work/build-env.log"; then
  for file in "$staged" "$setup" "$msi"; do verify_signed "$file"; done
else
  fail "the build with the password in its environment failed: $(tail -n 15 "$work/build-env.log")"
fi
touch "$pki/signer.p12"
if build_packages >"$work/missing.log"; then
  fail "the build signed without the password in its environment"
else
  grep -q "QOVRA_SIGN_PASSWORD, which is not in its environment" "$work/missing.log" ||
    fail "a missing password fails without saying so: $(tail -n 15 "$work/missing.log")"
fi

# Neither password is in what the build printed or keeps.
no_password_in "$work"/*.log "$build"

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "the program, uninstaller, installer and MSI signed and timestamped; a wrong or missing password stops the build"
