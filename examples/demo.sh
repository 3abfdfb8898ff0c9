#!/usr/bin/env bash
# The demo: builds the sample mod's installer, makes a sample game folder, installs the mod
# without a window, shows what changed in the game archive, uninstalls and shows that the
# folder is back as it was.
set -euo pipefail
bin=${1:?usage: demo.sh BIN_DIR}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
game="$work/GTA San Andreas"

echo "Varnel demo in $work"
"$bin/varnel-pack" build "$here/sample-mod/manifest.toml" -o "$work/SampleMod.exe"

# The sample game: a colour table and a small game archive with the entry the mod replaces.
mkdir -p "$game/data" "$game/models" "$work/archive"
printf 'stand-in for the game program\n' >"$game/gta_sa.exe"
printf 'banshee, 1,1, 1,1, 1,1\n' >"$game/data/carcols.dat"
printf 'original infernus model\n' >"$work/archive/infernus.dff"
printf 'original cheetah model\n' >"$work/archive/cheetah.dff"
"$bin/varnel-pack" img create "$game/models/gta3.img" \
  infernus.dff="$work/archive/infernus.dff" cheetah.dff="$work/archive/cheetah.dff"
(cd "$game" && find . -type f -exec md5sum {} + | sort -k2) >"$work/before.md5"
echo "== the game archive before the install"
"$bin/varnel-pack" img list "$game/models/gta3.img"

echo "== install"
"$work/SampleMod.exe" --unattended --game-path "$game"
echo "== the game archive after the install"
"$bin/varnel-pack" img list "$game/models/gta3.img"

echo "== uninstall"
"$game/Torlane/Uninstall SampleMod.exe" --unattended --game-path "$game" || true
echo "== the game archive after the uninstall: the entries as before, and the marker entry that the"
echo "   installer adds to a game folder it sees for the first time (the archive keeps its length)"
"$bin/varnel-pack" img list "$game/models/gta3.img"
(cd "$game" && find . -type f -not -path ./models/gta3.img -exec md5sum {} + | sort -k2) >"$work/after.md5"
if diff <(grep -v ' ./models/gta3.img$' "$work/before.md5") "$work/after.md5"; then
  echo "every other file of the game folder is back as it was"
fi
