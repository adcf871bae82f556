#!/usr/bin/env bash
# The installed game: desktop entry and metainfo validate, the icons match their
# generator, the man page lists exactly the options of --help, an install into a
# scratch prefix plays a whole game from another folder on its own assets, and
# the .deb unpacks to the expected files and passes lintian without errors.
# Reuses the built tree; nothing is rebuilt.
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD=$(realpath "${1:-build}")
ROOT=$PWD
ID=com.minesweeper3d.game
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail=0
problem() { echo "FAIL: $*"; fail=1; }

desktop-file-validate "$BUILD/packaging/$ID.desktop" || problem "desktop entry does not validate"
appstreamcli validate --no-net "$BUILD/packaging/$ID.metainfo.xml" >"$scratch/as.txt" 2>&1 ||
  { cat "$scratch/as.txt"; problem "metainfo does not validate"; }
grep -q "<release version=\"$VERSION\"" "$BUILD/packaging/$ID.metainfo.xml" || problem "metainfo lacks release $VERSION"
class=$(sed -n 's/^StartupWMClass=//p' "$BUILD/packaging/$ID.desktop")
[ "$class" = "$ID" ] || problem "StartupWMClass '$class' is not $ID"
python3 tools/icongen/icongen.py --check || problem "icons differ from tools/icongen"

# The man page and --help name the same options, both ways.
options() { grep -oE -- '--[a-z][a-z-]*' | sort -u; }
"$BUILD/minesweeper3d" --help | options >"$scratch/help.txt"
sed 's/\\-/-/g' packaging/minesweeper3d.6.in | options >"$scratch/man.txt"
diff "$scratch/help.txt" "$scratch/man.txt" >"$scratch/opt.diff" ||
  { sed 's/^/  /' "$scratch/opt.diff"; problem "man page options (>) differ from --help (<)"; }

# An install into a scratch prefix, run from an unrelated folder.
prefix=$scratch/prefix
cmake --install "$BUILD" --prefix "$prefix" >/dev/null || problem "cmake --install failed"
bin=$prefix/games/minesweeper3d
mkdir -p "$scratch/elsewhere" && cd "$scratch/elsewhere"
[ "$("$bin" --version)" = "minesweeper3d $VERSION" ] || problem "installed --version is not $VERSION"
"$bin" --headless --frames 2 --save-dir "$scratch/save" 2>"$scratch/log.txt" ||
  { tail -5 "$scratch/log.txt"; problem "installed binary does not start"; }
grep -q "assets from $prefix/share/minesweeper3d" "$scratch/log.txt" || problem "installed binary uses other assets"
python3 "$ROOT/tests/scripts/play_game.py" "$bin" >/dev/null || problem "installed binary cannot play a game"

# Asset folders that are not there: one clear line, exit 1, for each way of naming one.
cp "$bin" "$scratch/lonely"
cases=("--assets $scratch/none|--assets $scratch/none is not a folder"
  "--assets $bin|--assets $bin is not a folder"
  "env MS3D_ASSETS=$scratch/none|MS3D_ASSETS $scratch/none is not a folder")
[ -d /usr/local/share/minesweeper3d ] ||
  cases+=("lonely|no assets folder found; looked in $(dirname "$scratch")/share/minesweeper3d, $scratch/assets")
for case in "${cases[@]}"; do
  how=${case%%|*} message=${case#*|}
  case $how in
    lonely) "$scratch/lonely" --headless --frames 1 2>"$scratch/err.txt" ;;
    env*) env "${how#env }" "$bin" --headless --frames 1 2>"$scratch/err.txt" ;;
    *) "$bin" $how --headless --frames 1 2>"$scratch/err.txt" ;;
  esac
  code=$?
  [ "$code" = 1 ] || problem "'$how' exited $code, not 1"
  grep -qF "cannot start: $message" "$scratch/err.txt" || { cat "$scratch/err.txt"; problem "'$how' does not say: $message"; }
done
cd "$ROOT"

# The Debian package, unpacked into a throwaway root.
(cd "$BUILD" && cpack -G DEB -B "$scratch/deb" >"$scratch/cpack.txt" 2>&1) || { cat "$scratch/cpack.txt"; problem "cpack failed"; }
deb=$scratch/deb/minesweeper3d_${VERSION}_$(dpkg --print-architecture).deb
if [ ! -f "$deb" ]; then
  problem "no $(basename "$deb")"
else
  [ "$(dpkg-deb -f "$deb" Version)" = "$VERSION" ] || problem "package version is not $VERSION"
  dpkg-deb -f "$deb" Depends | grep -q "libsdl2-2.0-0" || problem "Depends lacks the SDL library"
  dpkg-deb -f "$deb" Depends | grep -q "libsdl2-mixer-2.0-0" || problem "Depends lacks SDL_mixer, which the game loads for sound"
  dpkg -x "$deb" "$scratch/root"
  (cd "$scratch/root" && find . -type f -not -path "./usr/share/minesweeper3d/*" | sort) >"$scratch/files.txt"
  diff - "$scratch/files.txt" <<EOF || problem "package files (>) differ from the expected (<)"
./usr/games/minesweeper3d
./usr/share/applications/$ID.desktop
./usr/share/doc/minesweeper3d/changelog.gz
./usr/share/doc/minesweeper3d/copyright
./usr/share/icons/hicolor/128x128/apps/$ID.png
./usr/share/icons/hicolor/256x256/apps/$ID.png
./usr/share/icons/hicolor/48x48/apps/$ID.png
./usr/share/icons/hicolor/64x64/apps/$ID.png
./usr/share/icons/hicolor/scalable/apps/$ID.svg
./usr/share/man/man6/minesweeper3d.6.gz
./usr/share/metainfo/$ID.metainfo.xml
EOF
  diff <(cd assets && find . -type f -not -name 'LICENSE-*' | sort) \
    <(cd "$scratch/root/usr/share/minesweeper3d" && find . -type f | sort) >/dev/null ||
    problem "packaged assets differ from assets/"
  lintian --fail-on error "$deb" >"$scratch/lintian.txt" 2>&1 || { cat "$scratch/lintian.txt"; problem "lintian errors"; }
  grep -E "^[EW]:" "$scratch/lintian.txt" | sed 's/^/  lintian: /'
fi
exit $fail
