#!/usr/bin/env bash
# Runs one Windows executable of the cross build under Wine: CTest's emulator for the Windows
# test executables (scripts/test-windows.sh sets up the prefix, the display and the DLL paths).
# A QtTest executable writes its log to a file (under Wine its standard output is not the
# console's), which is printed afterwards; the exit code is the program's.
set -uo pipefail
exe=$1
shift
wine=${NYXOR_WINE:-/usr/lib/wine/wine64}
# Wine keeps the host's Qt settings from Windows programs: a variable named QT_* reaches them
# only when it is given as WINEQT_*. The tests' own (QT_QPA_PLATFORM=offscreen, ...) must.
while IFS= read -r name; do
    export "WINE$name=${!name}"
done < <(compgen -e | grep '^QT_')
case "$(basename "$exe")" in
tst_*.exe)
    log=$(mktemp "${TMPDIR:-/tmp}/nyxor-wine-log.XXXXXX")
    "$wine" "$exe" "$@" -o "Z:${log},txt"
    rc=$?
    cat "$log"
    rm -f "$log"
    exit $rc
    ;;
*)
    exec "$wine" "$exe" "$@"
    ;;
esac
