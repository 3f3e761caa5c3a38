#!/usr/bin/env bash
# Checks the C++ sources against the committed .clang-format without changing any file: lists
# each file clang-format would change, then how many of how many differ.
# Usage: bash scripts/format-check.sh [FILE...]      (default: every .cpp and .h under src/,
#        tools/, tests/, fuzz/ and bench/ that git knows)
#   NYXOR_CLANG_FORMAT=PROGRAM  the clang-format to use (default: Debian's, which
#                               scripts/deps.sh installs)
# Exits 0 when every file is formatted, 1 when any differs, 2 when clang-format is not at hand.
# scripts/test.sh calls it when NYXOR_FORMAT_CHECK=1.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

clang_format="${NYXOR_CLANG_FORMAT:-clang-format}"
if [[ -z "${NYXOR_CLANG_FORMAT:-}" ]]; then
    bash scripts/deps.sh >/dev/null
fi
command -v "$clang_format" >/dev/null 2>&1 || { echo "format-check: no $clang_format" >&2; exit 2; }

files=("$@")
if [[ ${#files[@]} -eq 0 ]]; then
    # Tracked and new files alike, never what a build folder holds.
    mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
        'src/*.cpp' 'src/*.h' 'tools/*.cpp' 'tools/*.h' 'tests/*.cpp' 'tests/*.h' \
        'fuzz/*.cpp' 'fuzz/*.h' 'bench/*.cpp' 'bench/*.h' | LC_ALL=C sort -u)
fi

differ=0
for file in "${files[@]}"; do
    [[ -f "$file" ]] || continue
    if ! "$clang_format" --style=file --dry-run -Werror "$file" >/dev/null 2>&1; then
        echo "$file"
        differ=$((differ + 1))
    fi
done

if [[ $differ -eq 0 ]]; then
    echo "format-check: all ${#files[@]} files match .clang-format ($("$clang_format" --version))"
    exit 0
fi
echo "format-check: $differ of ${#files[@]} files differ from .clang-format;" \
     "'$clang_format -i FILE' formats one" >&2
exit 1
