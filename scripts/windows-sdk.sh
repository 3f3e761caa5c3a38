#!/usr/bin/env bash
# Makes the Windows SDK (Qt 6.4.2 qtbase for x86_64 Windows, static libcrypto, a static
# libdeflate, the MinGW runtime DLLs and a CMake toolchain file) available in a folder of the
# build, for the cross build.
#
# Usage: bash scripts/windows-sdk.sh [SDK_DIR]        (default: build-win-sdk/)
#   NYXOR_WINSDK_ARCHIVE=FILE  unpack this archive (a tar.xz of one folder holding qt6/,
#                              openssl/ and mingw-w64-x86_64.cmake); its SHA-256 is checked
#                              against the SHA256SUMS file beside it, or against
#                              NYXOR_WINSDK_SHA256 when that is set.
#   without an archive         build the SDK from Debian's qt6-base and openssl source packages
#                              (long: about 15 minutes on 15 cores, far longer on 2).
#   NYXOR_JOBS=N               processors to build with (default: all).
# libdeflate is built from Debian's source package into SDK_DIR/libdeflate whichever way the rest
# came, and the toolchain file names its folder; an SDK that has it already is left as it is.
# Prints the SDK folder on its last line. Does nothing when SDK_DIR already holds the same SDK.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sdk="${1:-$root/build-win-sdk}"
mkdir -p "$sdk"
sdk="$(cd "$sdk" && pwd)"
jobs="${NYXOR_JOBS:-$(nproc)}"

as_root=()
if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null 2>&1 || { echo "windows-sdk: need root or sudo for apt-get" >&2; exit 1; }
    as_root=(sudo)
fi

need_packages() {
    local missing=() pkg status
    for pkg in "$@"; do
        status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
        [[ "$status" == installed ]] || missing+=("$pkg")
    done
    [[ ${#missing[@]} -eq 0 ]] && return 0
    echo "windows-sdk: installing ${missing[*]}"
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}

# The cross compilers and the host tools (moc, uic, rcc) the SDK is used with.
bash "$root/scripts/deps.sh" --windows >/dev/null

stamp="$sdk/.nyxor-sdk-source"

# apt-get source needs a deb-src entry; one for Debian's archive is added when there is none.
add_deb_src() {
    if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
        printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
            | "${as_root[@]}" tee /etc/apt/sources.list.d/nyxor-winsdk-src.sources >/dev/null
        "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    fi
}

# The last step whichever way the SDK came, then the SDK folder on the last line: a static
# libdeflate from Debian's source package (the version Linux builds with), unless it is there,
# and its folder in the toolchain file as one more root to find libraries in.
finish_sdk() {
    local lib="$sdk/libdeflate" toolchain="$sdk/mingw-w64-x86_64.cmake" src
    if [[ ! -f "$lib/lib/libdeflate.a" || ! -f "$lib/include/libdeflate.h" ]]; then
        echo "windows-sdk: building libdeflate from Debian's source package into $lib"
        need_packages dpkg-dev make
        add_deb_src
        src=$(mktemp -d "${TMPDIR:-/tmp}/nyxor-libdeflate.XXXXXX")
        ( cd "$src" && apt-get source --download-only libdeflate >/dev/null 2>&1 \
          && tar xzf libdeflate_*.orig.tar.gz && cd libdeflate-*/ \
          && make -j "$jobs" CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-ar \
                  libdeflatestatic.lib >/dev/null \
          && mkdir -p "$lib/include" "$lib/lib" \
          && cp libdeflate.h "$lib/include/" && cp libdeflatestatic.lib "$lib/lib/libdeflate.a" ) \
            || { rm -rf "$src"; echo "windows-sdk: building libdeflate failed" >&2; exit 1; }
        rm -rf "$src"
    fi
    if ! grep -qs 'libdeflate' "$toolchain"; then
        echo 'list(APPEND CMAKE_FIND_ROOT_PATH "${CMAKE_CURRENT_LIST_DIR}/libdeflate")' >> "$toolchain"
    fi
    echo "$sdk"
    exit 0
}

if [[ -n "${NYXOR_WINSDK_ARCHIVE:-}" ]]; then
    archive="$NYXOR_WINSDK_ARCHIVE"
    [[ -f "$archive" ]] || { echo "windows-sdk: no archive at $archive" >&2; exit 1; }
    expected="${NYXOR_WINSDK_SHA256:-}"
    if [[ -z "$expected" ]]; then
        sums="$(dirname "$archive")/SHA256SUMS"
        [[ -f "$sums" ]] || { echo "windows-sdk: no SHA256SUMS beside $archive and no NYXOR_WINSDK_SHA256" >&2; exit 1; }
        expected=$(awk -v f="$(basename "$archive")" '$2 == f || $2 == "*" f { print $1 }' "$sums")
        [[ -n "$expected" ]] || { echo "windows-sdk: $(basename "$archive") is not listed in $sums" >&2; exit 1; }
    fi
    if [[ -f "$stamp" && "$(cat "$stamp")" == "$expected" && -f "$sdk/mingw-w64-x86_64.cmake" ]]; then
        echo "windows-sdk: $sdk already holds the SDK $expected"
        finish_sdk
    fi
    actual=$(sha256sum "$archive" | cut -d' ' -f1)
    if [[ "$actual" != "$expected" ]]; then
        echo "windows-sdk: $archive has SHA-256 $actual, expected $expected; not unpacking it" >&2
        exit 1
    fi
    echo "windows-sdk: unpacking $archive into $sdk"
    find "$sdk" -mindepth 1 -delete
    # The archive holds one top folder; its contents become the SDK folder.
    tar -C "$sdk" --strip-components=1 -xJf "$archive"
    [[ -f "$sdk/mingw-w64-x86_64.cmake" ]] || { echo "windows-sdk: the archive has no mingw-w64-x86_64.cmake" >&2; exit 1; }
    echo "$expected" > "$stamp"
    finish_sdk
fi

if [[ -f "$stamp" && "$(cat "$stamp")" == built && -f "$sdk/mingw-w64-x86_64.cmake" ]]; then
    echo "windows-sdk: $sdk already holds an SDK built from source"
    finish_sdk
fi

# No archive: build it from Debian's source packages.
echo "windows-sdk: building the SDK from Debian's source packages into $sdk (long)"
need_packages dpkg-dev
add_deb_src
work=$(mktemp -d "${TMPDIR:-/tmp}/nyxor-winsdk.XXXXXX")
trap 'rm -rf "$work"' EXIT
find "$sdk" -mindepth 1 -delete
cd "$work"
apt-get source --download-only qt6-base openssl >/dev/null
tar xJf qt6-base_*.orig.tar.xz
tar xzf openssl_*.orig.tar.gz

cat > "$sdk/mingw-w64-x86_64.cmake" <<'TOOLCHAIN'
# Cross-compiling for 64-bit Windows with MinGW-w64 (posix threads) against this SDK.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${CMAKE_CURRENT_LIST_DIR}/qt6" "${CMAKE_CURRENT_LIST_DIR}/openssl")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TOOLCHAIN

# Only what the program uses; the third-party libraries are Qt's bundled copies, so nothing
# else must be cross-built. Debian's source drops the tablet header, so tablet events are off.
cmake -G Ninja -S qtbase-everywhere-src-* -B build-qt \
    -DCMAKE_TOOLCHAIN_FILE="$sdk/mingw-w64-x86_64.cmake" -DCMAKE_FIND_ROOT_PATH=/usr/x86_64-w64-mingw32 \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_INSTALL_PREFIX="$sdk/qt6" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_xml=OFF -DFEATURE_openssl=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_vulkan=OFF -DFEATURE_tabletevent=OFF -DFEATURE_accessibility=ON >/dev/null
cmake --build build-qt -j "$jobs"
cmake --install build-qt >/dev/null
( cd openssl-3.* && ./Configure mingw64 no-shared no-tests no-module no-legacy \
      --cross-compile-prefix=x86_64-w64-mingw32- --prefix="$sdk/openssl" --libdir=lib >/dev/null \
  && make -j "$jobs" build_libs >/dev/null && make install_dev >/dev/null )
# The MinGW runtime DLLs and zlib a dynamically linked program needs, beside Qt's.
gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
cp "$gcc_dir/libstdc++-6.dll" "$gcc_dir/libgcc_s_seh-1.dll" \
   /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll /usr/x86_64-w64-mingw32/lib/zlib1.dll "$sdk/qt6/bin/"
rm -rf "$sdk/qt6/doc"
echo built > "$stamp"
finish_sdk
