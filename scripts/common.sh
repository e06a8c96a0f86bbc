# Shared by the scripts in this folder: package installs and the build.
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$top"

# Installs the Debian / Ubuntu packages that are missing, and nothing else.
need_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}

build_packages=(cmake ninja-build g++ qt6-base-dev qt6-base-private-dev qt6-l10n-tools fonts-dejavu-core
    libxlsxwriter-dev)
display_packages=(xvfb xauth openbox x11-utils)
# The tests' FUSE file system (slow and failing files).
fuse_packages=(fuse3 libfuse3-dev pkgconf)
clang_packages=(clang)
packaging_packages=(desktop-file-utils appstream dpkg-dev lintian binutils libreoffice-calc-nogui)

# Clang's sanitizer runtime comes with clang through its recommended
# packages; where it did not, installs it for the clang on the PATH.
need_sanitizer_runtime() {
    if echo 'int main() {}' |
        clang++ -fsanitize=address,undefined -x c++ - -o /dev/null 2>/dev/null; then
        return 0
    fi
    local major
    major="$(clang++ -dumpversion | cut -d. -f1)"
    need_packages "libclang-rt-$major-dev"
}

# The time that every file of a release carries: the last commit's, so that
# two builds of one commit make the same bytes.
need_release_epoch() {
    if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
        need_packages git
        SOURCE_DATE_EPOCH="$(git -C "$top" log -1 --format=%ct)"
    fi
    export SOURCE_DATE_EPOCH
}

# dist/SHA256SUMS: every release file in dist/, in the order of the names'
# bytes, as sha256sum -c (and Get-FileHash, by eye) checks it; checked back
# at once.
write_checksums() {
    local sums
    sums="$(mktemp)"
    (cd "$top/dist" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\0' |
        LC_ALL=C sort -z | xargs -0 sha256sum) >"$sums"
    mv "$sums" "$top/dist/SHA256SUMS"
    chmod 644 "$top/dist/SHA256SUMS"
    (cd "$top/dist" && sha256sum --quiet --strict -c SHA256SUMS)
}

# Configures and builds a preset from CMakePresets.json.
build_preset() {
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1" --parallel
}
