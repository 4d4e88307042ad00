#!/usr/bin/env bash
# Proves the package list of tools/install-deps.sh against what a build really
# read from the system: the configurations and modules CMake read, the files
# its cache found, the headers the compiler read and the libraries and tools
# the build files name. Each must come from a listed package, from a hard
# dependency (Depends, Pre-Depends; not Recommends) of one, or from an
# essential package; any other is here only by chance and a fresh machine
# lacks it.
# Usage: tools/check-deps.sh [BUILD_DIR...] (default build), after a build:
# the headers come from ninja's dependency log.
set -euo pipefail
cd "$(dirname "$0")/.."
project=$(pwd -P)
[ $# -gt 0 ] || set -- build
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Absolute paths in the text on standard input.
paths_in() { grep -oE '(^|[][[:space:]"'\''=;,:(])/[A-Za-z0-9_.+@/-]+' | sed -E 's|^[^/]||' || true; }

for build in "$@"; do
  [ -f "$build/build.ninja" ] && [ -f "$build/.ninja_deps" ] \
    || { echo "check-deps: $build holds no built ninja tree; configure and build it first" >&2; exit 2; }
  # The archiver, linker and other binary tools that CMake looks for beside
  # the compiler (llvm-ar beside clang, say) fall back to binutils', which
  # build-essential brings: whichever it found is no need of its own.
  sed -nE 's/^CMAKE_((C|CXX)_COMPILER_)?(AR|RANLIB|LINKER|NM|OBJCOPY|OBJDUMP|READELF|STRIP|ADDR2LINE|DLLTOOL):FILEPATH=//p' \
    "$build/CMakeCache.txt"
done | sort -u >"$work/optional"

for build in "$@"; do
  here=$(cd "$build" && pwd -P)
  {
    paths_in <"$build/build.ninja"
    # A library that a find module found but no target links is optional
    # (the configuration goes the same without it): only the build files'
    # libraries count.
    sed -n 's/^[A-Za-z0-9_.-]*:[A-Z]*=//p' "$build/CMakeCache.txt" | paths_in \
      | grep -vE '/lib[^/]*\.(so|a)(\.[0-9.]+)?$' || true
    ninja -C "$build" -t deps | sed -n 's/^ *\(\/[^ ]*\)$/\1/p'
  } | while IFS= read -r p; do
    case "$p" in "$project"/* | "$here"/*) continue ;; esac
    [ -f "$p" ] && printf '%s\n' "$p"
  done
done | sort -u | comm -23 - "$work/optional" >"$work/read"

# "path<TAB>owner owner..." for each path on standard input that dpkg knows.
owners() {
  xargs -d '\n' -r dpkg-query -S 2>/dev/null | awk '
    /^diversion by / { next }
    { i = index($0, ": "); if (!i) next
      pk = substr($0, 1, i - 1); gsub(/:[^ ,]+/, "", pk); gsub(/,/, "", pk)
      print substr($0, i + 2) "\t" pk }' || true
}

owners <"$work/read" | sort -u >"$work/owned"
# A file dpkg does not know by the name the build used may be known by its
# target (alternatives) or by its name on the other side of the merged /usr.
cut -f1 "$work/owned" | sort -u | comm -23 "$work/read" - | while IFS= read -r p; do
  for q in "$(realpath -e "$p")" "$p"; do
    printf '%s\t%s\n' "$q" "$p"
    case "$q" in
      /usr/lib/* | /usr/lib64/* | /usr/bin/* | /usr/sbin/*) printf '%s\t%s\n' "${q#/usr}" "$p" ;;
      /lib/* | /lib64/* | /bin/* | /sbin/*) printf '%s\t%s\n' "/usr$q" "$p" ;;
    esac
  done
done | sort -u >"$work/aliases"
cut -f1 "$work/aliases" | owners | sort -t $'\t' -k1,1 | join -t $'\t' - <(sort -t $'\t' -k1,1 "$work/aliases") \
  | awk -F '\t' '{ print $3 "\t" $2 }' | sort -u >>"$work/owned"

mapfile -t listed < <(tools/install-deps.sh --list)
if ! apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
  --no-enhances "${listed[@]}" >"$work/depends" 2>"$work/apt-errors"; then
  echo "check-deps: apt-cache cannot resolve the package list:" >&2
  cat "$work/apt-errors" >&2
  exit 2
fi
{
  grep -v '^ ' "$work/depends" | tr -d '<>' | sed 's/:.*//'
  dpkg-query -W -f='${Package} ${Essential} ${Priority}\n' | awk '$2 == "yes" || $3 == "required" { print $1 }'
} | sort -u >"$work/allowed"

# Every file with none of its owners allowed, grouped by owner.
awk -F '\t' 'NR == FNR { ok[$1] = 1; next }
  { n = split($2, pk, " "); good = 0
    for (k = 1; k <= n; k++) if (pk[k] in ok) good = 1
    if (!good) print $2 "\t" $1 }' "$work/allowed" "$work/owned" | sort >"$work/stray"
cut -f1 "$work/owned" | sort -u | comm -23 "$work/read" - >"$work/unowned"

if [ -s "$work/stray" ] || [ -s "$work/unowned" ]; then
  echo "check-deps: the build read files that tools/install-deps.sh does not bring to a fresh machine." >&2
  if [ -s "$work/stray" ]; then
    echo "Packages neither listed there nor a hard dependency of a listed one:" >&2
    awk -F '\t' '$1 != last { if (last != "") print ""; printf "  %s:", $1; last = $1; n = 0 }
      { if (n++ < 3) printf " %s", $2; else if (n == 4) printf " ..." }
      END { print "" }' "$work/stray" >&2
  fi
  if [ -s "$work/unowned" ]; then
    echo "Files that no Debian package holds:" >&2
    sed 's/^/  /' "$work/unowned" >&2
  fi
  exit 1
fi
echo "check-deps: $(wc -l <"$work/read") system files read, all from listed packages or their dependencies."
