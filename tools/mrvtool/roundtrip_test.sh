#!/bin/bash
# Packs a small tree into a scrambled, encrypted container, lists and
# extracts it again and compares; then checks that a wrong password and a
# damaged container are refused.
set -u
tool="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$work/in/base/picts" "$work/in/base/foret/deep/er" "$work/in/base/empty"
printf 'hello container\n' > "$work/in/base/readme.txt"
head -c 5000 /dev/urandom > "$work/in/base/picts/noise.bin"
: > "$work/in/base/foret/deep/er/zero.dat"
printf '%s' "$(seq 1 300)" > "$work/in/base/foret/numbers.txt"

"$tool" pack "$work/in" "$work/mirel.mrv" --password 's3cret!x' --scramble 77 --scrambled >/dev/null \
  || fail "pack"
head -c 7 "$work/mirel.mrv" | od -An -tx1 | grep -q '52 61 72 21' && fail "container is not scrambled"

"$tool" list "$work/mirel.mrv" --password 's3cret!x' > "$work/list.txt" || fail "list"
grep -q 'base\\picts\\noise.bin' "$work/list.txt" || fail "list misses an entry"
[ "$(grep -c ' ok ' "$work/list.txt")" -eq 4 ] || fail "list does not show four good files"
[ "$(grep -c ' dir ' "$work/list.txt")" -eq 6 ] || fail "list does not show six directories"
# Directories come before every file.
last_dir=$(grep -n ' dir ' "$work/list.txt" | tail -1 | cut -d: -f1)
first_file=$(grep -n ' ok ' "$work/list.txt" | head -1 | cut -d: -f1)
[ "$last_dir" -lt "$first_file" ] || fail "a file comes before a directory"

"$tool" extract "$work/mirel.mrv" "$work/out" --password 's3cret!x' >/dev/null || fail "extract"
diff -r "$work/in" "$work/out" || fail "extracted tree differs"

# Settings file next to the container stand in for the options.
mkdir -p "$work/c2"
"$tool" pack "$work/in" "$work/c2/mirel.mrv" --password pw --scramble 0x10 --write-settings >/dev/null \
  || fail "pack with settings"
grep -q '^scramble=16$' "$work/c2/mirel.cfg" || fail "settings file"
"$tool" extract "$work/c2/mirel.mrv" "$work/out2" >/dev/null || fail "extract with settings file"
diff -r "$work/in" "$work/out2" || fail "tree from settings differs"

# A wrong password is refused with a one-line reason.
if "$tool" list "$work/mirel.mrv" --password wrong > /dev/null 2> "$work/err.txt"; then
  fail "wrong password accepted"
fi
[ "$(wc -l < "$work/err.txt")" -eq 1 ] || fail "wrong password: not a one-line reason"

# A damaged container (cut short) is refused too.
head -c 3000 "$work/mirel.mrv" > "$work/cut.mrv"
if "$tool" list "$work/cut.mrv" --password 's3cret!x' > /dev/null 2> "$work/err2.txt"; then
  fail "truncated container accepted"
fi
grep -q 'damaged' "$work/err2.txt" || fail "truncated container: no reason given"

echo "mrvtool round trip: 1 passed, 0 failed"
