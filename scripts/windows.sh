# Needs root (chroot), through sudo when the script runs as another user.
# Shared by test-windows and package-windows: the MinGW-w64 toolchain, Wine,
# Qt cross-built for Windows into a cache outside the checkout, and the
# cross-build of Orvanel against it. All of it runs in the Debian 13 system
# of debian13.sh: Qt 6.8 for Windows needs the host tools of the same Qt and
# a MinGW-w64 newer than Debian 12's; a script that sources this file starts
# itself again in there.
source "$(dirname "${BASH_SOURCE[0]}")/debian13.sh"
if ! in_debian13_already; then
    in_debian13 bash "scripts/$(basename "$0")" "$@"
    exit
fi

mingw_triplet=x86_64-w64-mingw32
windows_packages=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools qt6-l10n-tools
    g++-mingw-w64-x86-64-posix wine wine64 dpkg-dev xz-utils xvfb xauth
    fonts-dejavu-core zip unzip x11-utils debian-archive-keyring wixl msitools python3
    python3-olefile libz-mingw-w64-dev node-spdx-license-ids node-spdx-exceptions)

# Prints how long a step took, as CI's log wants it.
timed() {
    local label="$1" start=$SECONDS
    shift
    "$@"
    echo "== $label took $((SECONDS - start)) s"
}

# The Qt that Debian ships is the one the host tools (moc, rcc, uic) come
# from, so the Windows Qt is built from the same source package.
qt_version() {
    dpkg-query -W -f='${Version}' qt6-base-dev | sed 's/+.*//; s/-.*//'
}

gcc_version() {
    "$mingw_triplet-g++-posix" -dumpversion | sed "s/[^0-9].*//"
}

qt_cache="${XDG_CACHE_HOME:-$HOME/.cache}/orvanel"

windows_qt_prefix() {
    echo "$qt_cache/qt-$(qt_version)-$mingw_triplet-gcc$(gcc_version)-posix-reproducible"
}

# Fetches Debian's qt6-base source without touching the system's apt
# configuration: a private source list and package index in the cache. The
# index is checked against Debian's archive keys, and the source against the
# index: the DLLs we ship are built from it.
fetch_qt_source() {
    fetch_debian_source "$1" qt6-base "$(dpkg-query -W -f='${Version}' qt6-base-dev)"
}

# Fetches the source package $2 at version $3 into $1, as above.
fetch_debian_source() {
    local work="$1" apt="$1/apt" keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    mkdir -p "$apt/lists/partial" "$apt/archives/partial"
    local list="$apt/sources.list"
    : >"$list"
    local file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] && sed -n "s|^deb \(\[[^]]*\] \)\{0,1\}\(.*debian.*\)\$|deb-src [signed-by=$keyring] \2|p" "$file" >>"$list"
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        # Deb822 stanzas: keep those that serve Debian, as deb-src.
        awk '
            /^Types:/ { types = $0; next }
            /^URIs:/ { uris = $2; next }
            /^Suites:/ { suites = substr($0, 9); next }
            /^Components:/ { comps = substr($0, 13); next }
            /^$/ { flush() }
            END { flush() }
            function flush() {
                if (uris ~ /debian/ && types ~ /deb/) {
                    n = split(suites, s, " ")
                    for (i = 1; i <= n; i++) print "deb-src [signed-by=" keyring "] " uris " " s[i] " " comps
                }
                uris = ""; suites = ""; comps = ""; types = ""
            }' keyring="$keyring" "$file" >>"$list"
    done
    local opts=(-o "Dir::Etc::SourceList=$list" -o "Dir::Etc::SourceParts=/nonexistent"
        -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache::Archives=$apt/archives"
        -o "APT::Sandbox::User=$(id -un)" -o Debug::NoLocking=1)
    apt-get "${opts[@]}" update -qq
    (cd "$work" && apt-get "${opts[@]}" source -qq "$2=$3")
}

# Builds Qt for Windows once; later runs find it in the cache.
need_windows_qt() {
    local prefix
    prefix="$(windows_qt_prefix)"
    if [ -f "$prefix/.complete" ]; then
        echo "Qt for Windows: $prefix (cached)"
        return 0
    fi
    local work="$qt_cache/work"
    rm -rf "$work" "$prefix"
    mkdir -p "$work"
    fetch_qt_source "$work"
    local source
    source="$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -1)"
    # Only what the release and the tests load: Core, Gui, Widgets, Test,
    # the windows and offscreen platforms, the styles, PNG (built in) and
    # ICO. Debian's source lacks the wintab headers (tabletevent off);
    # Debian turns androiddeployqt on for cross builds; the offscreen
    # platform plugin needs the bundled FreeType.
    # Two builds give the same DLLs: no link time in their headers and
    # export tables, and none in the gzip header of the MIME database that
    # Qt's configure compresses (CMake writes none where SOURCE_DATE_EPOCH
    # is set; the time of the source's last changelog entry, whatever
    # commit of ours builds it).
    local no_time=-Wl,--no-insert-timestamp
    local SOURCE_DATE_EPOCH
    SOURCE_DATE_EPOCH="$(dpkg-parsechangelog -l "$source/debian/changelog" -STimestamp)"
    export SOURCE_DATE_EPOCH
    cmake -S "$source" -B "$work/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_SHARED_LINKER_FLAGS="$no_time" -DCMAKE_MODULE_LINKER_FLAGS="$no_time" \
        -DCMAKE_EXE_LINKER_FLAGS="$no_time" \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DQT_UNITY_BUILD=ON \
        -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF \
        -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_icu=OFF \
        -DFEATURE_fontconfig=OFF -DFEATURE_printsupport=OFF -DFEATURE_xml=OFF \
        -DFEATURE_concurrent=OFF -DFEATURE_testlib_selfcover=OFF \
        -DFEATURE_tabletevent=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF \
        -DFEATURE_vulkan=OFF \
        -DFEATURE_androiddeployqt=OFF \
        -DFEATURE_freetype=ON -DFEATURE_system_freetype=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF \
        -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF \
        -DFEATURE_system_jpeg=OFF -DFEATURE_system_doubleconversion=OFF \
        -DFEATURE_system_md4c=OFF \
        >"$work/configure.log" || { tail -50 "$work/configure.log"; return 1; }
    cmake --build "$work/build" --parallel "$(nproc)" >"$work/build.log" ||
        { tail -50 "$work/build.log"; return 1; }
    cmake --install "$work/build" >/dev/null
    touch "$prefix/.complete"
    rm -rf "$work"
    echo "Qt for Windows: built into $prefix"
}

# libxlsxwriter for orvanel-list's workbooks, as Qt is: Debian 13's source
# package, built once for Windows into the cache, a static library (its
# bundled minizip, md5 and tmpfileplus inside) over Debian's zlib for
# MinGW-w64, which is linked in statically too. Its licence and the source
# package's name are kept beside it for the release.
xlsxwriter_version() {
    apt-cache policy libxlsxwriter-dev | sed -n 's/^ *Candidate: //p'
}

windows_xlsxwriter_prefix() {
    echo "$qt_cache/xlsxwriter-$(xlsxwriter_version)-$mingw_triplet-gcc$(gcc_version)-posix"
}

need_windows_xlsxwriter() {
    local prefix
    prefix="$(windows_xlsxwriter_prefix)"
    if [ -f "$prefix/.complete" ]; then
        echo "libxlsxwriter for Windows: $prefix (cached)"
        return 0
    fi
    local work="$qt_cache/xlsxwriter-work"
    rm -rf "$work" "$prefix"
    mkdir -p "$work"
    fetch_debian_source "$work" libxlsxwriter "$(xlsxwriter_version)"
    local source
    source="$(find "$work" -maxdepth 1 -type d -name 'libxlsxwriter-*' | head -1)"
    cmake -S "$source" -B "$work/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF \
        -DUSE_SYSTEM_MINIZIP=OFF -DZLIB_USE_STATIC_LIBS=ON \
        >"$work/configure.log" || { tail -50 "$work/configure.log"; return 1; }
    cmake --build "$work/build" --parallel 4 >"$work/build.log" ||
        { tail -50 "$work/build.log"; return 1; }
    cmake --install "$work/build" >/dev/null
    mkdir -p "$prefix/terms"
    cp "$source/License.txt" "$prefix/terms/"
    cp "$source/debian/copyright" "$prefix/terms/debian-copyright.txt"
    basename "$(find "$work" -maxdepth 1 -name 'libxlsxwriter_*.dsc' | head -1)" >"$prefix/terms/dsc"
    touch "$prefix/.complete"
    rm -rf "$work"
    echo "libxlsxwriter for Windows: built into $prefix"
}

# The terms of what the Windows release ships from Qt's source: Qt's licences
# and the notices of the bundled third-party code built into the DLLs (the
# libraries the build below takes from the source instead of the system),
# kept in the cache beside the built Qt; fetched again only when missing.
qt_bundled_libraries=(zlib libpng freetype harfbuzz-ng pcre2 double-conversion md4c)

windows_qt_terms() {
    echo "$qt_cache/qt-$(qt_version)-terms"
}

need_qt_terms() {
    local terms
    terms="$(windows_qt_terms)"
    [ -f "$terms/.complete" ] && return 0
    local work="$qt_cache/terms-work"
    rm -rf "$work" "$terms"
    mkdir -p "$work" "$terms/Qt" "$terms/Qt third-party"
    fetch_qt_source "$work"
    local source
    source="$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -1)"
    cp "$source"/LICENSES/{LGPL-3.0-only,GPL-3.0-only,GPL-2.0-only,Qt-GPL-exception-1.0}.txt "$terms/Qt/"
    local library
    for library in "${qt_bundled_libraries[@]}"; do
        # The attribution Qt keeps for the library, and the licence files it
        # names; a library without one is an error, not a silent gap.
        python3 - "$source/src/3rdparty/$library" "$terms/Qt third-party/$library" <<'PY'
import json, os, shutil, sys
source, target = sys.argv[1], sys.argv[2]
os.makedirs(target, exist_ok=True)
shutil.copy(os.path.join(source, "qt_attribution.json"), target)
data = json.loads(open(os.path.join(source, "qt_attribution.json"), encoding="utf-8").read(),
                  strict=False)
copied = 0
for entry in data if isinstance(data, list) else [data]:
    files = entry.get("LicenseFile", [])
    for name in files if isinstance(files, list) else [files]:
        shutil.copy(os.path.join(source, name), target)
        copied += 1
sys.exit(0 if copied else "no licence file named for " + source)
PY
    done
    basename "$(find "$work" -maxdepth 1 -name 'qt6-base_*.dsc' | head -1)" >"$terms/dsc"
    rm -rf "$work"
    touch "$terms/.complete"
}

# A Wine prefix of the build's own, made once: Windows' view of dot-files
# (Wine hides them unless told not to), no Mono or Gecko installers, and the
# Qt and MinGW runtime DLLs on the search path.
setup_wine() {
    export WINEPREFIX="$1/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    if [ ! -f "$WINEPREFIX/.ready" ]; then
        rm -rf "$WINEPREFIX"
        wineboot -i >/dev/null 2>&1
        wine reg add 'HKCU\Software\Wine' /v ShowDotFiles /d Y /f >/dev/null 2>&1
        wineserver -w
        touch "$WINEPREFIX/.ready"
    fi
    local gcc_dlls
    gcc_dlls="$(dirname "$("$mingw_triplet-g++-posix" -print-libgcc-file-name)")"
    WINEPATH="$(winepath -w "$(windows_qt_prefix)/bin");$(winepath -w "$gcc_dlls")"
    WINEPATH+=";$(winepath -w "/usr/$mingw_triplet/lib")"
    export WINEPATH
}
