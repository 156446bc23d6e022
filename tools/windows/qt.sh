#!/usr/bin/env bash
# Builds Qt 6 for 64-bit Windows (mingw-w64, shared libraries) from Debian's own qt6-base source
# package, the same version as the host's Qt, which supplies moc, rcc and uic (QT_HOST_PATH=/usr).
# Only what the programs and their tests use is built and installed: Core, Gui, Widgets, Test, the
# entry point, the windows and offscreen platform plugins and the windowsvista style (what
# tools/windows/deploy ships); not the minimal, direct2d and ico plugins nor the support libraries
# only those use.
#
# The result goes into a cache outside the work tree and is reused when present:
#   ${ITEMED_QT_CACHE:-$HOME/.cache/itemed}/qt6-mingw-<version>
# The script prints that prefix as its last line of output.
#
# The source is fetched with apt-get source through a private deb-src list made from the machine's
# own apt sources (no host name is written anywhere); nothing in /etc/apt changes.
#
# Two changes to the source, both needed by Debian's tarball on mingw:
#   - Debian's source leaves out src/3rdparty/wintab, so the tabletevent feature is off;
#   - the windows platform plugin of 6.4.2 does not compile without OpenGL (qt-patches/).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/tools/deps.sh"
itemed_deps build    # the host Qt: its version and its moc, rcc and uic
itemed_deps windows
itemed_deps qt

version=$(dpkg-query -W -f='${Version}' qt6-base-dev)   # e.g. 6.4.2+dfsg-10
upstream=${version%%+*}
upstream=${upstream%%-*}
cache=${ITEMED_QT_CACHE:-$HOME/.cache/itemed}
prefix=$cache/qt6-mingw-$upstream
stamp=$prefix/.itemed-built-from
# What the stamp says: the source and the recipe; a changed recipe builds again.
recipe="qt6-base $version; recipe 2 (only the targets used)"

if [[ -f $stamp && "$(cat "$stamp")" == "$recipe" ]]; then
    echo "Qt $upstream for mingw: reusing $prefix" >&2
    echo "$prefix"
    exit 0
fi

work=$cache/qt6-mingw-$upstream.work
rm -rf "$work"
mkdir -p "$work/apt/lists/partial" "$work/apt/sources.list.d"

# A private apt configuration: the machine's own sources, as deb-src, with lists of their own.
{
    for f in /etc/apt/sources.list.d/*.sources; do
        [[ -f $f ]] && sed -E 's/^Types:.*/Types: deb-src/' "$f" && echo
    done
} >"$work/apt/sources.list.d/src.sources"
{
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -f $f ]] && sed -nE 's/^deb[[:space:]]+/deb-src /p' "$f"
    done
} >"$work/apt/sources.list.d/src.list"
apt_private=(
    -o "Dir::Etc::SourceList=/dev/null"
    -o "Dir::Etc::SourceParts=$work/apt/sources.list.d"
    -o "Dir::State::Lists=$work/apt/lists"
    -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
)
echo "== Qt $upstream for mingw: fetching Debian's qt6-base source" >&2
apt-get "${apt_private[@]}" update -qq >&2
(cd "$work" && apt-get "${apt_private[@]}" source -qq "qt6-base=$version" >&2)
src=$(find "$work" -maxdepth 1 -mindepth 1 -type d -name 'qt6-base-*' | head -n1)
[[ -n $src ]] || { echo "qt.sh: the source did not unpack" >&2; exit 1; }

for p in "$here"/qt-patches/*.patch; do
    patch -d "$src" -p1 --forward --quiet <"$p" >&2
done

echo "== Qt $upstream for mingw: configuring and building (about half an hour on two cores)" >&2
cmake -S "$src" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++ \
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_xml=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_opengl=OFF -DFEATURE_concurrent=OFF \
    -DFEATURE_tabletevent=OFF -DFEATURE_vulkan=OFF \
    -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF \
    -DFEATURE_testlib=ON -DFEATURE_widgets=ON -DFEATURE_png=ON \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_doubleconversion=OFF \
    -DFEATURE_zstd=OFF >"$work/configure.log" 2>&1 ||
    { tail -n 40 "$work/configure.log" >&2; exit 1; }
targets=(Core Gui Widgets Test EntryPointImplementation
    QWindowsIntegrationPlugin QOffscreenIntegrationPlugin QWindowsVistaStylePlugin)
cmake --build "$work/build" --parallel "$(nproc)" --target "${targets[@]}" >"$work/build.log" 2>&1 ||
    { tail -n 40 "$work/build.log" >&2; exit 1; }
# What is left unbuilt must be only these folders' (plugins and the support libraries only they use);
# their install rules, which would look for files never built, go. Each is a leaf of the build tree.
left_out=(src/plugins/platforms/minimal src/plugins/platforms/direct2d src/plugins/imageformats/ico
    src/platformsupport/fbconvenience src/platformsupport/devicediscovery)
unbuilt=$(ninja -C "$work/build" -n all | grep -oE 'src/[^ ]*/CMakeFiles/' | sed 's#/CMakeFiles/$##' |
    sort -u | grep -vxF -f <(printf '%s\n' "${left_out[@]}") || true)
if [[ -n $unbuilt ]]; then
    echo "qt.sh: left unbuilt beyond what the programs use: $unbuilt" >&2
    exit 1
fi
for d in "${left_out[@]}"; do
    [[ -f $work/build/$d/cmake_install.cmake ]] && : >"$work/build/$d/cmake_install.cmake"
done
rm -rf "$prefix"
cmake --install "$work/build" >/dev/null

# What the package needs beside the DLLs: the licence texts and where the source came from.
mkdir -p "$prefix/licenses"
cp "$src/LICENSES/"*.txt "$prefix/licenses/" 2>/dev/null || true
cp "$src/debian/copyright" "$prefix/licenses/debian-copyright" 2>/dev/null || true
find "$src/src/3rdparty" -maxdepth 2 -name 'qt_attribution.json' -print0 |
    tar --null -T - -cf - 2>/dev/null | tar -C "$prefix/licenses" -xf - --transform='s,.*/src/3rdparty/,3rdparty/,' || true
for d in "$src/src/3rdparty"/*/; do
    n=$(basename "$d")
    for f in "$d"LICENSE* "$d"COPYING* "$d"*LICENSE*.txt; do
        [[ -f $f ]] || continue
        mkdir -p "$prefix/licenses/3rdparty/$n"
        cp "$f" "$prefix/licenses/3rdparty/$n/"
    done
done
echo "qt6-base $version" >"$prefix/.itemed-source"
echo "$recipe" >"$stamp"
rm -rf "$work"
echo "$prefix"
