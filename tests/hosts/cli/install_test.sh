#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed command: its
# version, its manual page and completion in place, a map rendered from the samples, and
# the commands that run from executables of their own.
set -euo pipefail
build=$1
source=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
tintara="$prefix/bin/tintara"
test -x "$tintara"
"$tintara" --version | grep -q '^tintara 1\.1\.0\.73 (commit '
test -s "$prefix/share/man/man1/tintara.1"
grep -q '^\.TH TINTARA 1' "$prefix/share/man/man1/tintara.1"
test -s "$prefix/share/bash-completion/completions/tintara"
bash -c "source '$prefix/share/bash-completion/completions/tintara' && complete -p tintara" >/dev/null
"$tintara" render "$source/samples/world.tab" --data "$source/samples/world-pop.tsv" --legend \
  --size 200x100 -o "$prefix/map.png"
head -c 8 "$prefix/map.png" | od -An -tx1 | grep -q '89 50 4e 47 0d 0a 1a 0a'
# script and serve run from their own executables under libexec/tintara.
test -x "$prefix/libexec/tintara/tintara-script"
test -x "$prefix/libexec/tintara/tintara-serve"
# (Read whole before grep -q, which stops reading at the first match.)
help=$("$tintara" script --help)
grep -q '^usage: tintara script' <<<"$help"
help=$("$tintara" serve --help)
grep -q '^usage: tintara serve' <<<"$help"
echo "installed tintara runs"
