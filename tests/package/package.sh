#!/usr/bin/env bash
# The Debian package as a workstation gets it: built by ./package, checked by lintian and
# desktop-file-validate, unpacked into a throwaway root (dpkg-deb -x) and its programs run from
# there: the versions, the manuals, init, demo and a sale under a virtual X server (the end-to-end
# script), and the desktop entry's own command line, first on a new account and then after
# dorvos-admin setup-demo.
#
#   package.sh <source folder> <clipboard_keeper>
set -euo pipefail

SRC="$1" KEEPER="$2"
source "$SRC/scripts/xvfb.sh"
source "$SRC/tests/support/script.sh"

T="$(mktemp -d /tmp/dorvos-package.XXXXXX)"
PROGRAM_PID=""
cleanup() {
  [ -z "$PROGRAM_PID" ] || kill -9 "$PROGRAM_PID" 2>/dev/null || true
  xvfb_stop
  rm -rf "$T"
}
trap cleanup EXIT

# --- build and look at the package
step "building the package (./package)"
"$SRC/package" >"$T/package.log" 2>&1 || { tail -40 "$T/package.log" >&2; fail "./package"; }
DEB="$(tail -1 "$T/package.log")"
[ -f "$DEB" ] || fail "./package named no package: $DEB"
VERSION="$(dpkg-deb -f "$DEB" Version)"
[ "$(basename "$DEB")" = "dorvos_${VERSION}_$(dpkg-deb -f "$DEB" Architecture).deb" ] || fail "file name $DEB"
DEPENDS="$(dpkg-deb -f "$DEB" Depends)"
for dep in libqt6widgets6 libsodium23 libqt6sql6-sqlite libqt6sql6-psql fonts-liberation2 postgresql-client; do
  [[ ",$DEPENDS," == *", $dep"[\ ,]* || ",$DEPENDS," == *",$dep"[\ ,]* ]] || fail "Depends lacks $dep: $DEPENDS"
done

step "lintian"
lintian --fail-on error "$DEB" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error "$DEB" >/dev/null 2>&1 || fail "lintian reports errors"

R="$T/root"
dpkg-deb -x "$DEB" "$R"
for f in usr/bin/dorvos usr/bin/dorvos-admin usr/share/man/man1/dorvos.1.gz usr/share/man/man1/dorvos-admin.1.gz \
  usr/share/applications/dorvos.desktop usr/share/icons/hicolor/scalable/apps/dorvos.svg \
  usr/share/doc/dorvos/copyright usr/share/doc/dorvos/changelog.gz; do
  [ -f "$R/$f" ] || fail "$f is not in the package"
done
DESKTOP="$R/usr/share/applications/dorvos.desktop"
desktop-file-validate "$DESKTOP" || fail "desktop-file-validate"
grep -qx 'Name=Dorvos — manutenção' "$DESKTOP" || fail "desktop entry name"

# --- the programs from the package: no display needed for the version
step "versions"
[ "$(env -u DISPLAY "$R/usr/bin/dorvos" --version)" = "dorvos $VERSION" ] || fail "dorvos --version"
[ "$("$R/usr/bin/dorvos-admin" --version)" = "dorvos-admin $VERSION" ] || fail "dorvos-admin --version"

# --- the manuals render without a warning and name every command and every dorvos.ini key
step "manual pages"
man_text() {
  LC_ALL=C.UTF-8 MANWIDTH=100 man --warnings -E UTF-8 -l "$R/usr/share/man/man1/$1.1.gz" 2>"$T/man.err" | col -b
  [ ! -s "$T/man.err" ] || { cat "$T/man.err" >&2; fail "man $1 warns"; }
}
man_text dorvos >"$T/dorvos.man"
man_text dorvos-admin >"$T/dorvos-admin.man"
commands="$("$R/usr/bin/dorvos-admin" --help | sed -n 's/^  \([a-z-][a-z-]*\).*/\1/p')"
[ -n "$commands" ] || fail "no command in dorvos-admin --help"
for c in $commands; do
  grep -q -- "$c" "$T/dorvos-admin.man" || fail "man dorvos-admin does not describe $c"
done
keys="$(grep -hoE '\{"(base|acesso|loja|troca|impressao)", "[a-z_]+"' "$SRC/src/settings/modulo.cpp" | sed -E 's/\{"([a-z]+)", "([a-z_]+)"/\1\/\2/' | sort -u)"
[ -n "$keys" ] || fail "no dorvos.ini key found in the sources"
for k in $keys; do
  section="${k%%/*}" key="${k#*/}"
  grep -q "\[$section\] $key" "$T/dorvos.man" || fail "man dorvos does not describe [$section] $key"
done

# --- init, demo and a sale with the unpacked programs, as the end-to-end test drives them
step "init, demo and a sale with the unpacked dorvos"
bash "$SRC/tests/e2e/e2e.sh" sqlite "$R/usr/bin/dorvos" "$R/usr/bin/dorvos-admin" "$KEEPER" "$SRC/scripts" \
  || fail "end-to-end run of the unpacked programs"

# --- the desktop entry's command line, with the unpacked dorvos in place of the installed one
read -r -a EXEC <<<"$(sed -n 's/^Exec=//p' "$DESKTOP")"
for i in "${!EXEC[@]}"; do [ "${EXEC[$i]}" != dorvos ] || EXEC[$i]="$R/usr/bin/dorvos"; done
[[ " ${EXEC[*]} " == *" $R/usr/bin/dorvos "* ]] || fail "the desktop entry does not start dorvos: ${EXEC[*]}"
start_entry() {
  (cd / && exec "${EXEC[@]}") >"$T/program.log" 2>&1 </dev/null &
  PROGRAM_PID=$!
}

mkdir -p "$T/xdg" && chmod 700 "$T/xdg"
export XDG_RUNTIME_DIR="$T/xdg" QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
unset XDG_CONFIG_HOME XDG_DATA_HOME QT_SCALE_FACTOR
xvfb_start || fail "no X server"

step "desktop entry on a new account: the start-up box, nothing written"
export HOME="$T/new"
mkdir -p "$HOME"
start_entry
B="$(window '^Dorvomax - Main$')" || true
[ -n "$B" ] || fail "no start-up box without dorvos.txt"
xdotool windowfocus --sync "$B"
xdotool key Return
program_exit 20
[ "$EXIT_CODE" = 1 ] || fail "exit code $EXIT_CODE after the start-up box"
[ -z "$(ls -A "$HOME")" ] || fail "a failed start wrote: $(cd "$HOME" && find . -mindepth 1)"

step "dorvos-admin setup-demo, then the desktop entry: password screen, 150 dorvos, a sale"
export HOME="$T/home"
mkdir -p "$HOME"
"$R/usr/bin/dorvos-admin" setup-demo >"$T/setup.log" 2>&1 || { cat "$T/setup.log" >&2; fail "setup-demo"; }
DATA="$HOME/.local/share/dorvos"
[ -f "$HOME/.config/dorvos/dorvos.txt" ] && [ -f "$DATA/dorvos.mdb" ] || fail "setup-demo did not fill the XDG folders"
if "$R/usr/bin/dorvos-admin" setup-demo >/dev/null 2>&1; then fail "a second setup-demo did not refuse"; fi
start_entry
W="$(window '^Quorvex - Gest')" || true
[ -n "$W" ] || fail "the counter's window did not appear"
xdotool windowfocus --sync "$W"
P="$(window '^Administrador do sistema$' 10)" || true
[ -n "$P" ] || fail "the desktop entry did not open the password screen"
xdotool windowfocus --sync "$P"
xdotool type --delay 15 742059
xdotool key Return
xdotool type --delay 15 150
# Text1 -> Sair -> OK, which hands the 150 dorvos to the counter.
xdotool key Tab Tab space
wait_until 10 bash -c "! xdotool search --onlyvisible --name '^Administrador do sistema$'" || fail "the password screen stayed"
xdotool windowfocus --sync "$W"
xdotool type --delay 15 100001
xdotool key Return
wait_until 20 test -s "$DATA/INFDORVO.TMP" || fail "no hand-off file in $DATA after Enter"
xdotool key Escape
program_exit 20
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after Escape"
head -1 "$DATA/INFDORVO.TMP" | grep -q '^"100001","1,650","0","0"' || fail "hand-off file: $(od -c "$DATA/INFDORVO.TMP" | head -3)"
[ "$(sqlite3 "$DATA/dorvos.mdb" "SELECT Dorvos FROM cartões WHERE Código = '100001'")" = 1650 ] || fail "card 100001 not at 1650"
echo "package $VERSION: ok"
