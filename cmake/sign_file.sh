#!/usr/bin/env bash
# Signs one Windows file in place with osslsigncode (Authenticode, SHA-256).
# Usage: sign_file.sh <osslsigncode> <pkcs12> <password file, or - for
#        $QOVRA_SIGN_PASSWORD> <timestamp url or ""> <description> <file>
# The password reaches osslsigncode through a file or a pipe, never its
# command line, and nothing here prints it. A file that cannot be signed is
# removed, so that no unsigned copy is taken for a signed one: the build
# makes it again.
set -euo pipefail
osslsigncode=$1 pkcs12=$2 password_source=$3 timestamp_url=$4 description=$5 file=$6
name=$(basename "$file")

fail() {
  echo "sign_file.sh: cannot sign $name: $*" >&2
  rm -f "$file"
  exit 1
}

[ -f "$file" ] || fail "there is no such file: $file"
[ -r "$pkcs12" ] || fail "the certificate $pkcs12 cannot be read"
if [ "$password_source" = - ]; then
  [ -n "${QOVRA_SIGN_PASSWORD+set}" ] ||
    fail "the build was set up to read the certificate's password from QOVRA_SIGN_PASSWORD, which is not in its environment"
  password=$QOVRA_SIGN_PASSWORD
else
  [ -r "$password_source" ] || fail "the password file $password_source cannot be read"
  # The first line only, as a Windows editor may have ended it; an empty
  # file is an empty password, which osslsigncode takes only as a line.
  password=
  IFS= read -r password <"$password_source" || true
  password=${password%$'\r'}
fi
exec 3< <(printf '%s\n' "$password")
unset password

arguments=(sign -pkcs12 "$pkcs12" -readpass /dev/fd/3 -h sha256 -n "$description" -in "$file")
[ -z "$timestamp_url" ] || arguments+=(-ts "$timestamp_url")

# osslsigncode writes a new file; the signed one replaces the original only
# when it is whole.
signed="$file.signed"
log=$(mktemp)
trap 'rm -f "$signed" "$log"' EXIT
rm -f "$signed"
if ! "$osslsigncode" "${arguments[@]}" -out "$signed" >"$log" 2>&1; then
  reason="osslsigncode failed"
  if grep -q 'PKCS#12' "$log"; then
    reason="the certificate $pkcs12 does not open with the given password, or is not a PKCS#12 file"
  elif [ -n "$timestamp_url" ] && grep -qi 'timestamp\|connect\|curl' "$log"; then
    reason="the timestamp server $timestamp_url did not answer with a timestamp"
  fi
  {
    echo "sign_file.sh: cannot sign $name: $reason; osslsigncode said:"
    sed 's/^/  /' "$log"
  } >&2
  rm -f "$file"
  exit 1
fi
mv -f "$signed" "$file"
