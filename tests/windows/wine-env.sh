# Sourced by scripts that run the Windows build under Wine (scripts/test-windows.sh, the Wine
# benchmarks): nyxor_wine_start BUILD_DIR sets up the environment, a prefix in BUILD_DIR, a
# persistent wine server and an Xvfb display of its own; nyxor_wine_stop ends both.
# After start: WINE (the wine64 loader), WINEPREFIX, DISPLAY, WINEPATH (the SDK's DLLs) and
# WINEQT_PLUGIN_PATH (Qt's plugin folder as a Wine path) are exported.

nyxor_wine_start() {
    local build=$1
    local sdk
    sdk=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=\(.*\)\/mingw-w64-x86_64.cmake$/\1/p' "$build/CMakeCache.txt")
    [[ -n "$sdk" && -d "$sdk/qt6" ]] || { echo "wine: no Windows SDK named in $build/CMakeCache.txt" >&2; return 1; }
    export WINE=${NYXOR_WINE:-/usr/lib/wine/wine64}
    export WINEPREFIX="$build/wine-prefix"
    export WINEDEBUG=-all
    # No Mono or Gecko download prompts: nothing here needs them.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    export WINEPATH="$sdk/qt6/bin"
    # Given to Windows programs as QT_PLUGIN_PATH (Wine passes QT_* only under this name).
    export WINEQT_PLUGIN_PATH="Z:$sdk/qt6/plugins"
    # A display of its own, on the first free number from 90.
    local n=90
    while [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
    NYXOR_WINE_XVFB=$!
    export DISPLAY=":$n"
    local i
    for i in $(seq 50); do [[ -e /tmp/.X11-unix/X$n ]] && break; sleep 0.1; done
    if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
        echo "wine: making the prefix $WINEPREFIX"
        "$WINE" wineboot -i >/dev/null 2>&1 || true
    else
        # Wine's services start with the first program of a session and keep its output open:
        # started by a test, they would hold CTest's pipe and the test would wait out its
        # timeout. Started here they hold /dev/null.
        "$WINE" wineboot </dev/null >/dev/null 2>&1 || true
    fi
    # One server for every test, kept up between them (each start otherwise pays for it).
    "$(dirname "$WINE")/wineserver" -p >/dev/null 2>&1 || wineserver -p >/dev/null 2>&1 || true
}

nyxor_wine_stop() {
    "$(dirname "$WINE")/wineserver" -k >/dev/null 2>&1 || wineserver -k >/dev/null 2>&1 || true
    [[ -n "${NYXOR_WINE_XVFB:-}" ]] && kill "$NYXOR_WINE_XVFB" 2>/dev/null || true
}
