# Shared by test-windows and package-windows: the MinGW-w64 toolchain, Wine,
# Qt cross-built for Windows into a cache outside the checkout, and the
# cross-build of Orvanel against it.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

mingw_triplet=x86_64-w64-mingw32
windows_packages=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools
    g++-mingw-w64-x86-64-posix wine wine64 dpkg-dev xz-utils xvfb xauth
    fonts-dejavu-core zip unzip x11-utils debian-archive-keyring)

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
    echo "$qt_cache/qt-$(qt_version)-$mingw_triplet-gcc$(gcc_version)-posix"
}

# Fetches Debian's qt6-base source without touching the system's apt
# configuration: a private source list and package index in the cache. The
# index is checked against Debian's archive keys, and the source against the
# index: the DLLs we ship are built from it.
fetch_qt_source() {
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
    (cd "$work" && apt-get "${opts[@]}" source -qq "qt6-base=$(dpkg-query -W -f='${Version}' qt6-base-dev)")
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
    # Debian's source lacks the wintab headers (tabletevent off); without
    # Direct2D the DirectWrite 3 font engine does not link; Debian turns
    # androiddeployqt on for cross builds; the offscreen platform plugin
    # needs the bundled FreeType.
    cmake -S "$source" -B "$work/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF \
        -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_icu=OFF \
        -DFEATURE_fontconfig=OFF -DFEATURE_printsupport=OFF -DFEATURE_xml=OFF \
        -DFEATURE_concurrent=OFF -DFEATURE_testlib_selfcover=OFF \
        -DFEATURE_tabletevent=OFF -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF \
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
