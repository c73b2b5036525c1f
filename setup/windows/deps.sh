#!/usr/bin/env bash
# Cross-builds the Windows edition's libraries (x86_64-w64-mingw32) from Debian's source
# packages into a cache folder outside the clone, and prints that prefix as its last line.
#
# The sources come through apt with a private sources list, lists and cache folder, so the
# system's apt configuration is never read for them nor changed. The prefix is keyed on the
# versions fetched (and on the recipes' revision below): while they stay the same, a finished
# prefix is reused at once. Without the archive the newest finished prefix is used.
#
#   QX_WINDOWS_CACHE   the cache folder (default: ~/.cache/quorvex-windows)
#   QX_JOBS            build jobs (default: the number of cores, at most 16)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cache="${QX_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvex-windows}"
# Raised whenever a recipe below changes what it builds.
recipes=1
triple=x86_64-w64-mingw32
packages=(zlib libpng1.6 libjpeg-turbo freetype libsdl2 libsdl2-image libsdl2-ttf libsdl2-mixer
    curl googletest openssl cpp-httplib)
jobs="$(nproc)"
[ "$jobs" -gt 16 ] && jobs=16
[ -n "${QX_JOBS:-}" ] && jobs="$QX_JOBS"

say() { echo "windows-deps: $*" >&2; }
newest_finished() { ls -1td "$cache"/prefix-*/ 2>/dev/null | while read -r d; do
    [ -e "$d/.finished" ] && { echo "${d%/}"; break; }; done; }

mkdir -p "$cache/apt/lists/partial" "$cache/apt/cache/archives/partial" "$cache/apt/parts" \
    "$cache/sources"

# The private sources list: the deb-src twin of the system's Debian archive (the entry that
# carries the release itself, not its security or updates suites).
archive=""
for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    archive="$(awk '/^URIs:/{u=$2} /^Suites:/{for(i=2;i<=NF;i++) if($i=="bookworm") s=1}
        /^$/{if(s&&u){print u; exit} u="";s=0} END{if(s&&u) print u}' "$f")"
    [ -n "$archive" ] && break
done
if [ -z "$archive" ] && [ -e /etc/apt/sources.list ]; then
    archive="$(awk '$1=="deb" && $3=="bookworm" {print $2; exit}' /etc/apt/sources.list)"
fi
[ -n "$archive" ] || { say "no Debian archive in the system's sources"; exit 1; }
cat > "$cache/apt/parts/quorvex-windows.sources" <<EOF
Types: deb-src
URIs: $archive
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
apt_opts=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$cache/apt/parts"
    -o "Dir::State::Lists=$cache/apt/lists" -o "Dir::Cache=$cache/apt/cache"
    -o "Debug::NoLocking=1" -o "APT::Sandbox::User=$(id -un)")

if ! apt-get "${apt_opts[@]}" -qq update >"$cache/apt/update.log" 2>&1; then
    found="$(newest_finished)"
    if [ -n "$found" ]; then
        say "the archive can't be reached; using $found"
        echo "$found"
        exit 0
    fi
    cat "$cache/apt/update.log" >&2
    exit 1
fi

# The version apt would fetch for each package: the .dsc that `source --print-uris` names.
declare -A version
for p in "${packages[@]}"; do
    dsc="$(apt-get "${apt_opts[@]}" source --print-uris "$p" 2>/dev/null |
        awk '{print $2}' | grep '\.dsc$' | head -n 1)"
    [ -n "$dsc" ] || { say "no source package $p"; exit 1; }
    v="${dsc#"${p}"_}"
    version[$p]="${v%.dsc}"
done
compiler="$($triple-g++-posix --version | head -n 1)"
key="$( { echo "recipes $recipes"; echo "$compiler"
    for p in "${packages[@]}"; do echo "$p ${version[$p]}"; done; } | sha256sum | cut -c1-16)"
prefix="$cache/prefix-$key"
if [ -e "$prefix/.finished" ]; then
    echo "$prefix"
    exit 0
fi

say "building into $prefix"
started=$SECONDS
rm -rf "$prefix" "$cache/work"
mkdir -p "$prefix" "$cache/work" "$cache/logs"
for p in "${packages[@]}"; do
    dsc="$cache/sources/${p}_${version[$p]}.dsc"
    if [ ! -e "$dsc" ]; then
        (cd "$cache/sources" && apt-get "${apt_opts[@]}" -qq source --download-only "$p" \
            >"$cache/logs/fetch-$p.log" 2>&1) || { cat "$cache/logs/fetch-$p.log" >&2; exit 1; }
    fi
    dpkg-source -x "$dsc" "$cache/work/$p" >"$cache/logs/unpack-$p.log" 2>&1 ||
        { cat "$cache/logs/unpack-$p.log" >&2; exit 1; }
done

export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
export PKG_CONFIG_PATH=""
cmake_lib() { # cmake_lib <package> [cmake options...]: configure, build and install one library
    local p="$1"
    shift
    cmake -S "$cache/work/$p" -B "$cache/work/$p/qx-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$here/toolchain.cmake" -DQX_WINDOWS_PREFIX="$prefix" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_POLICY_DEFAULT_CMP0074=NEW "$@" &&
        cmake --build "$cache/work/$p/qx-build" -j "$jobs" &&
        cmake --install "$cache/work/$p/qx-build"
}

build_zlib() {
    # Debian's tarball drops the DLL's version resource, which the DLL build compiles.
    mkdir -p "$cache/work/zlib/win32"
    cat > "$cache/work/zlib/win32/zlib1.rc" <<'EOF'
1 VERSIONINFO
FILEVERSION 1,2,13,0
PRODUCTVERSION 1,2,13,0
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904E4"
    BEGIN
      VALUE "FileDescription", "zlib data compression library\0"
      VALUE "InternalName", "zlib1.dll\0"
      VALUE "OriginalFilename", "zlib1.dll\0"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x0409, 1252
  END
END
EOF
    cmake_lib zlib || return 1
    # zlib.pc says -lz; the import library is named after the DLL.
    cp "$prefix/lib/libzlib.dll.a" "$prefix/lib/libz.dll.a"
    rm -f "$prefix/lib/libzlibstatic.a"
}
build_libpng() {
    cmake_lib libpng1.6 -DPNG_STATIC=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -Dld-version-script=OFF
}
build_libjpeg() {
    cmake_lib libjpeg-turbo -DENABLE_STATIC=OFF -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF
}
build_freetype() {
    cmake_lib freetype -DBUILD_SHARED_LIBS=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON \
        -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON
}
build_sdl2() {
    cmake_lib libsdl2 -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL_TESTS=OFF
}
build_sdl2_image() {
    cmake_lib libsdl2-image -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_BACKEND_STB=OFF \
        -DSDL2IMAGE_BACKEND_WIC=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_PNG=ON \
        -DSDL2IMAGE_JPG=ON -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF \
        -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF
}
build_sdl2_ttf() {
    cmake_lib libsdl2-ttf -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
}
build_sdl2_mixer() {
    cmake_lib libsdl2-mixer -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_VORBIS=STB \
        -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF \
        -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_SAMPLES=OFF
}
build_curl() {
    # Schannel: HTTPS checks certificates against the Windows store, or against the bundle
    # that the program names (cacert.pem).
    cmake_lib curl -DBUILD_SHARED_LIBS=ON -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF \
        -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none -DCURL_DISABLE_LDAP=ON -DUSE_LIBIDN2=OFF \
        -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF -DCURL_ZLIB=ON -DENABLE_MANUAL=OFF \
        -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF
}
build_googletest() {
    cmake_lib googletest -DBUILD_SHARED_LIBS=OFF -Dgtest_disable_pthreads=OFF
}
build_openssl() {
    # Only for the tests: their local HTTPS servers and the hash and signature oracles.
    (cd "$cache/work/openssl" &&
        ./Configure mingw64 no-shared no-tests no-module \
            --cross-compile-prefix=$triple- --prefix="$prefix" --libdir=lib &&
        make -j "$jobs" build_libs && make install_dev)
}
build_httplib() {
    # The single-header library as its authors ship it (Debian's own package is split).
    mkdir -p "$prefix/include"
    cp "$cache/work/cpp-httplib/httplib.h" "$prefix/include/httplib.h"
}

# Runs the named builds side by side, each logging to its own file; fails when one fails. At
# most $jobs compilers run at once: no more builds than that at a time, and the jobs shared
# among those that run.
run_stage() {
    local running=$(($# < jobs ? $# : jobs)) failed=0 pid
    local each=$((jobs / running))
    declare -A names=()
    for step in "$@"; do
        if [ "${#names[@]}" -ge "$running" ]; then
            wait -n -p pid "${!names[@]}" || stage_failed "${names[$pid]}" || failed=1
            unset "names[$pid]"
        fi
        jobs="$each" "build_$step" >"$cache/logs/$step.log" 2>&1 &
        names[$!]="$step"
    done
    while [ "${#names[@]}" -gt 0 ]; do
        wait -n -p pid "${!names[@]}" || stage_failed "${names[$pid]}" || failed=1
        unset "names[$pid]"
    done
    return $failed
}
stage_failed() {
    say "$1 failed:"
    tail -n 40 "$cache/logs/$1.log" >&2
    return 1
}
run_stage zlib libjpeg sdl2 googletest openssl httplib
run_stage libpng freetype curl
run_stage sdl2_image sdl2_ttf sdl2_mixer

{ for p in "${packages[@]}"; do echo "$p ${version[$p]}"; done; } > "$prefix/versions.txt"
: > "$prefix/.finished"
rm -rf "$cache/work"
# Earlier prefixes and sources of other versions are no longer wanted.
for d in "$cache"/prefix-*; do [ "$d" = "$prefix" ] || rm -rf "$d"; done
say "built in $((SECONDS - started)) s"
echo "$prefix"
