#!/usr/bin/env bash
# The demo: makes a sample game folder, builds the sample mod's installer and shows what it
# holds, installs the mod, shows which files changed (hashes before and after), uninstalls,
# and shows by the hash of the whole folder that it is back as it was.
#
# With a display (DISPLAY or WAYLAND_DISPLAY set) the installer and then the uninstaller
# open their windows on the sample game folder: press Install (Uninstall) and close the
# window when it is done. Without a display, or when a window was closed before its work was
# done, that step runs unattended. With --unpublished the installer is built from a copy of
# the sample mod marked as not yet reviewed by the site's moderators (the window warns).
set -euo pipefail
usage="usage: demo.sh BIN_DIR [--unpublished]"
bin=${1:?$usage}
unpublished=0
case "${2:-}" in
  "") ;;
  --unpublished) unpublished=1 ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
game="$work/GTA San Andreas"
installer="$work/New Carcols.exe"
# The installer's records for the mod manager go into a throwaway store.
export VARNEL_REGISTRY="$work/registry"
mkdir -p "$VARNEL_REGISTRY"

have_display() { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }

# A native folder as the installer writes folders: Windows form, Z: standing for the
# file-system root, ending in "\"; then quoted as a registry export file quotes texts.
registry_text() {
  local text="Z:${1//\//\\}\\"
  text=${text//\\/\\\\}
  printf '"%s"' "${text//\"/\\\"}"
}
# Every folder and file below a folder, one a line: its MD5 (or "folder"), padded to 32
# characters, a space, and its path; sorted by path.
listing() {
  (
    cd "$1"
    find . -mindepth 1 -type d -printf '%P\n' | awk '{ printf "%-32s %s\n", "folder", $0 }'
    find . -type f -printf '%P\0' | xargs -0 -r md5sum | sed 's/^\([0-9a-f]*\)  /\1 /'
  ) | LC_ALL=C sort -k1.34
}
folder_hash() { listing "$1" | md5sum | cut -d' ' -f1; }
# The entries of every game archive below a folder, in the same form: the MD5 of each
# entry's bytes (its 2048-byte sectors) and "archive:entry".
archive_entries() {
  local archive offset size name
  while IFS= read -r archive; do
    "$bin/varnel-pack" img list "$1/$archive" | awk 'NR > 2' | while read -r offset size name; do
      printf '%s %s:%s\n' "$(dd if="$1/$archive" bs=2048 skip="$offset" count="$size" status=none | md5sum | cut -d' ' -f1)" \
        "$archive" "$name"
    done
  done < <(cd "$1" && find . -iname '*.img' -printf '%P\n') | LC_ALL=C sort -k1.34
}
# What differs between two listings: one line per path, with what it was on each side.
changes() {
  awk 'NR == FNR { before[substr($0, 34)] = $1; next }
       { path = substr($0, 34); after[path] = $1 }
       END {
         for (path in before) if (!(path in after)) print path "\t" before[path] "\t-"
         for (path in after) {
           if (!(path in before)) print path "\t-\t" after[path]
           else if (before[path] != after[path]) print path "\t" before[path] "\t" after[path]
         }
       }' "$1" "$2" | LC_ALL=C sort | awk -F '\t' '{ printf "  %-36s %s -> %s\n", $1, $2, $3 }'
}
show_archives() {
  local archive
  while IFS= read -r archive; do
    echo "-- $archive"
    "$bin/varnel-pack" img list "$game/$archive"
  done < <(cd "$game" && find . -iname '*.img' -printf '%P\n' | sort)
}
status_of() { # command...: runs it and prints its exit code
  local code=0
  "$@" || code=$?
  echo "(exit code $code)"
}

echo "Varnel demo in $work"

# The sample game: the program, a colour table with its backup, a settings file, and a
# game archive. The archive carries the marker entry qtz.dff, as it does once the installer
# has seen this game folder; a first install adds the marker, and it stays for good.
mkdir -p "$game/data" "$game/models" "$work/archive"
printf 'stand-in for the game program\n' >"$game/gta_sa.exe"
printf '# car colours\r\nbanshee, 1,1, 1,1, 1,1\r\ninfernus, 2,2, 2,2\r\n' >"$game/data/carcols.dat"
printf '# car colours, the backup\r\nbanshee, 1,1, 1,1, 1,1\r\n' >"$game/data/carcols.bak"
printf 'INFERNUS 1400.0 2725.3 4.0\r\n' >"$game/data/handling.cfg"
printf 'original infernus model\n' >"$work/archive/infernus.dff"
printf 'original cheetah model\n' >"$work/archive/cheetah.dff"
: >"$work/archive/qtz.dff"
"$bin/varnel-pack" img create "$game/models/gta3.img" infernus.dff="$work/archive/infernus.dff" \
  cheetah.dff="$work/archive/cheetah.dff" qtz.dff="$work/archive/qtz.dff"

# The sample mod, or a copy of it marked as not reviewed.
manifest="$here/sample-mod/manifest.toml"
source_text="examples/sample-mod/manifest.toml"
if [ $unpublished -eq 1 ]; then
  cp -R "$here/sample-mod" "$work/sample-mod"
  manifest="$work/sample-mod/manifest.toml"
  sed -i 's/^publish = 1$/publish = 0/' "$manifest"
  grep -q '^publish = 0$' "$manifest" || { echo "demo: the sample manifest has no line publish = 1" >&2; exit 1; }
  source_text="a copy of $source_text with publish = 0"
fi
echo
echo "== building the installer from $source_text"
"$bin/varnel-pack" build "$manifest" -o "$installer"
"$bin/varnel-pack" inspect "$installer"

# The installer's saved settings, in the throwaway store as registry export files: the
# game folder of an automatic install, and English, so that the window opens on the sample
# game folder without asking for a language first.
cat >"$VARNEL_REGISTRY/HKEY_LOCAL_MACHINE.reg" <<EOF
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SOFTWARE\Torlane\GTA San Andreas]
"AutoPath"=$(registry_text "$game")
"InstallType"="1"
EOF
cat >"$VARNEL_REGISTRY/HKEY_CURRENT_USER.reg" <<EOF
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Torlane]
"Language"="EN"
EOF

listing "$game" >"$work/before.txt"
archive_entries "$game" >"$work/entries-before.txt"
echo
echo "== the game folder before the install: $(folder_hash "$game")"
cat "$work/before.txt"
show_archives

# The uninstaller the install left in the game folder; nothing when there is none.
find_uninstaller() { find "$game/Torlane" -maxdepth 1 -type f -name 'Uninstall *' 2>/dev/null | head -n 1 || true; }

echo
if have_display; then
  echo "== install: \"$(basename "$installer")\" opens its window on the sample game folder;"
  echo "   press Install, and close the window when it is done"
  status_of "$installer"
  [ -n "$(find_uninstaller)" ] || echo "the window was closed before an install: the installer runs unattended"
else
  echo "no display: the installer runs unattended (to see its window, run the demo on a desktop)"
fi
if [ -z "$(find_uninstaller)" ]; then
  echo "== install: \"$(basename "$installer")\" --unattended --game-path \"$game\""
  status_of "$installer" --unattended --game-path "$game"
fi
listing "$game" >"$work/installed.txt"
echo
echo "== what the install changed (MD5 before -> after; - where there was nothing)"
changes "$work/before.txt" "$work/installed.txt"
show_archives

uninstaller=$(find_uninstaller)
if [ -z "$uninstaller" ]; then
  echo "demo: the install left no uninstaller in \"$game/Torlane\"" >&2
  exit 1
fi
[ -x "$uninstaller" ] || chmod +x "$uninstaller"
echo
if have_display; then
  echo "== uninstall: \"${uninstaller#"$work/"}\" opens its window; press Uninstall, and close the"
  echo "   window when it is done"
  status_of "$uninstaller"
  [ ! -e "$uninstaller" ] || echo "the window was closed before an uninstall: the uninstaller runs unattended"
fi
if [ -e "$uninstaller" ]; then
  echo "== uninstall: \"${uninstaller#"$work/"}\" --unattended"
  status_of "$uninstaller" --unattended
fi
listing "$game" >"$work/after.txt"

before=$(md5sum <"$work/before.txt" | cut -d' ' -f1)
after=$(md5sum <"$work/after.txt" | cut -d' ' -f1)
echo
echo "== the game folder before the install:   $before"
echo "== the game folder after the uninstall:   $after"
if [ "$before" = "$after" ]; then
  echo "the game folder is back as it was"
  exit 0
fi
echo "the game folder differs from before:"
changes "$work/before.txt" "$work/after.txt"
# An archive may hold its entries at other places than before: compare what it holds.
archive_entries "$game" >"$work/entries-after.txt"
other=$(changes <(grep -v -i '\.img$' "$work/before.txt") <(grep -v -i '\.img$' "$work/after.txt"))
entries=$(changes "$work/entries-before.txt" "$work/entries-after.txt")
if [ -z "$other" ] && [ -z "$entries" ]; then
  echo "only the layout inside the game archives differs: they hold the same entries with the same bytes"
  show_archives
  exit 0
fi
echo "entries of the game archives that differ:"
echo "${entries:-  none}"
exit 1
