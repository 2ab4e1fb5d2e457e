#!/usr/bin/env bash
# The release zip's steps in the suite:
#   check-package.sh pack CPACK CONFIG OUTDIR    packs the zip as scripts/package.sh does
#   check-package.sh unpack ZIP DIR              unpacks it into DIR, emptied first
#   check-package.sh contents DIR BIN BIN64 LICENSE VERSION
#       DIR holds exactly the release's files; its programs and libraries are
#       byte for byte those in the product builds' bin/ folders; its text
#       files end every line with CR LF
# Prints what is wrong and exits non-zero.
set -euo pipefail

fail() {
  echo "$*" >&2
  exit 1
}

pack() {
  local cpack=$1 config=$2 out=$3
  rm -rf "$out"
  "$cpack" --config "$config" -B "$out"
}

unpack() {
  local zip=$1 dir=$2
  [ -f "$zip" ] || fail "no zip: $zip"
  rm -rf "$dir"
  mkdir -p "$dir"
  unzip -q "$zip" -d "$dir"
}

contents() {
  local dir=$1 bin=$2 bin64=$3 license=$4 version=$5
  local expected found
  expected=$(LC_ALL=C sort <<'LIST'
LICENSE.txt
README.txt
THIRD-PARTY-LICENSES.txt
TessarinTest.exe
rotor.dll
rotor.h
rotorcheck.exe
x64/TessarinTest.exe
x64/rotor.dll
x64/rotorcheck.exe
LIST
)
  found=$(cd "$dir" && find . -mindepth 1 ! -type d -o -type d -empty | sed 's|^\./||' | LC_ALL=C sort)
  [ "$found" = "$expected" ] ||
    fail "the zip holds other files than the release's (<: missing, >: not listed):
$(diff <(echo "$expected") <(echo "$found") | grep '^[<>]')"
  local file
  for file in TessarinTest.exe rotorcheck.exe rotor.dll; do
    cmp -s "$dir/$file" "$bin/$file" || fail "$file differs from $bin/$file"
    cmp -s "$dir/x64/$file" "$bin64/$file" || fail "x64/$file differs from $bin64/$file"
  done
  for file in README.txt LICENSE.txt THIRD-PARTY-LICENSES.txt rotor.h; do
    crlf "$dir/$file"
  done
  cmp -s "$dir/LICENSE.txt" <(sed 's/$/\r/' "$license") ||
    fail "LICENSE.txt differs from $license (with CR LF line endings)"
  [ "$(head -n1 "$dir/README.txt")" = "TessarinTest $version"$'\r' ] ||
    fail "README.txt does not start with \"TessarinTest $version\": $(head -n1 "$dir/README.txt")"
}

# Every line of the file ends with CR LF, the last one too, and no CR stands
# anywhere else.
crlf() {
  local file=$1 lines bare
  [ -s "$file" ] || fail "$file is empty"
  [ "$(tail -c2 "$file" | od -An -tx1 | tr -d ' ')" = 0d0a ] ||
    fail "$file does not end with CR LF"
  bare=$(LC_ALL=C grep -c -v $'\r$' "$file" || true)
  [ "$bare" = 0 ] || fail "$file has $bare lines ending with a bare LF"
  lines=$(LC_ALL=C tr -cd '\r' <"$file" | wc -c)
  [ "$lines" = "$(wc -l <"$file")" ] || fail "$file has a CR that ends no line"
}

step=$1
shift
case "$step" in
pack | unpack | contents) "$step" "$@" ;;
*) fail "unknown step: $step" ;;
esac
