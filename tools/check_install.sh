#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks what a desktop gets: both programs, the menu
# entry (checked by desktop-file-validate), the icon in every size it names, the manual pages, the
# shell completions and the AppStream metainfo.
#
#   tools/check_install.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

fail() {
    echo "install check: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null
for program in itemed itemed-cli; do
    [[ -x "$prefix/bin/$program" ]] || fail "bin/$program is not installed"
done
"$prefix/bin/itemed-cli" --help >/dev/null || fail "the installed itemed-cli does not run"

desktop="$prefix/share/applications/itemed.desktop"
[[ -f "$desktop" ]] || fail "share/applications/itemed.desktop is not installed"
# Hints (Game and Utility are both main categories, wanted so) are not faults; errors and warnings are.
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
if grep -E ': (error|warning):' <<<"$report"; then fail "desktop-file-validate complains"; fi
for line in 'Exec=itemed' 'Icon=itemed' 'Categories=Game;Utility;' 'Name=' 'Name\[ru\]='; do
    grep -q "^$line" "$desktop" || fail "the desktop file has no line $line"
done

for size in 16 48 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/itemed.png"
    [[ -f "$icon" ]] || fail "icon ${size}x${size} is not installed"
    # Width and height of a PNG: big-endian at bytes 16 and 20 of its header.
    read -r width height < <(od -An -tu1 -j16 -N8 "$icon" |
        awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
    [[ "$width" == "$size" && "$height" == "$size" ]] || fail "icon ${size}x${size} is ${width}x${height}"
done
for f in share/man/man1/itemed.1 share/man/man1/itemed-cli.1 share/bash-completion/completions/itemed-cli \
    share/zsh/vendor-completions/_itemed-cli share/fish/vendor_completions.d/itemed-cli.fish \
    share/metainfo/org.itemed.itemed.metainfo.xml; do
    [[ -s "$prefix/$f" ]] || fail "$f is not installed"
done
echo "install check: programs, desktop entry, icons, manual pages, completions and metainfo in place"
