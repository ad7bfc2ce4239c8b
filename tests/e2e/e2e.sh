#!/usr/bin/env bash
# The real counter program, driven as at the shop: a virtual X server, a clipboard manager as on a
# desktop, a prepared start folder; the sale's dorvos on the command line, a card code typed as a
# barcode scanner types it, Enter, then Escape. Checks what the sales suite reads afterwards: the
# hand-off file's bytes, the clipboard (after the program has ended) and the card in the database.
#
#   e2e.sh <sqlite|postgres> <dorvos> <dorvos-admin> <clipboard_keeper> <scripts folder>
#
# PostgreSQL needs DORVOS_TEST_PG_URL (scripts/pg.sh); without it the run is skipped (77),
# except under CI=true, where it fails.
set -euo pipefail

ENGINE="$1" DORVOS="$2" ADMIN="$3" KEEPER="$4" SCRIPTS="$5"
source "$SCRIPTS/xvfb.sh"
source "$SCRIPTS/../tests/support/script.sh"

T="$(mktemp -d /tmp/dorvos-e2e.XXXXXX)"
START="$T/loja"
PROGRAM_PID="" KEEPER_PID="" PGDB=""

cleanup() {
  [ -z "$PROGRAM_PID" ] || kill -9 "$PROGRAM_PID" 2>/dev/null || true
  [ -z "$KEEPER_PID" ] || kill "$KEEPER_PID" 2>/dev/null || true
  xvfb_stop
  if [ -n "$PGDB" ]; then
    psql "$DORVOS_TEST_PG_URL" -qc "DROP DATABASE IF EXISTS $PGDB WITH (FORCE)" >/dev/null 2>&1 || true
  fi
  rm -rf "$T"
}
trap cleanup EXIT

clipboard() { timeout 5 xclip -o -selection clipboard 2>/dev/null; }

# start_program <sale>: the counter as the sales suite starts it, in the start folder.
start_program() {
  (cd "$START" && exec "$DORVOS" "$@") >"$T/program.log" 2>&1 </dev/null &
  PROGRAM_PID=$!
}

sql() {
  if [ "$ENGINE" = postgres ]; then
    psql "$PGURL" -Atqc "$1"
  else
    sqlite3 "$START/dorvos.mdb" "$1"
  fi
}

# --- the start folder and its database
mkdir -p "$START" "$T/xdg"
chmod 700 "$T/xdg"
export XDG_RUNTIME_DIR="$T/xdg" QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
unset QT_QUICK_BACKEND QT_SCALE_FACTOR

# dorvos.txt names a file beside the database: dorvos.txt -> dorvos.mdb.
printf '"%s"\r\n' "$START/dorvos.txt" >"$START/dorvos.txt"
printf '[troca]\nficheiro=%s\n' "$START/INFDORVO.TMP" >"$START/dorvos.ini"
if [ "$ENGINE" = postgres ]; then
  if [ -z "${DORVOS_TEST_PG_URL:-}" ]; then
    [ "${CI:-}" = true ] && fail "DORVOS_TEST_PG_URL is not set (scripts/pg.sh)"
    echo "SKIP: DORVOS_TEST_PG_URL is not set (source scripts/pg.sh && pg_start)"
    exit 77
  fi
  PGDB="dorvos_e2e_$$"
  psql "$DORVOS_TEST_PG_URL" -qc "CREATE DATABASE $PGDB TEMPLATE template0 ENCODING 'UTF8'" >/dev/null
  PGURL="${DORVOS_TEST_PG_URL%/*}/$PGDB"
  printf '[base]\nurl=%s\n' "$PGURL" >>"$START/dorvos.ini"
fi
(cd "$START" && "$ADMIN" init && "$ADMIN" demo) >/dev/null || fail "dorvos-admin init/demo"
[ "$(sql "SELECT Dorvos FROM cartões WHERE Código = '100001'")" = 1500 ] || fail "demo card 100001 is not at 1500"
TOTAL_BEFORE="$(sql "SELECT sum(Dorvos) FROM cartões")"

# --- the desktop: X server and clipboard manager
xvfb_start || fail "no X server"
step "X server on $DISPLAY"
coproc KEEP { exec "$KEEPER" 2>&1; }
KEEPER_PID=$KEEP_PID
read -r -t 10 -u "${KEEP[0]}" line || true
[ "${line:-}" = ready ] || fail "the clipboard manager did not start: ${line:-nothing}"

# --- a sale of 150 dorvos credited to card 100001
step "sale of 150, card 100001"
start_program 150
W="$(window '^Quorvex - Gest')" || true
[ -n "$W" ] || fail "the counter's window did not appear"
# No window manager: give the window the focus as one would on mapping it.
xdotool windowfocus --sync "$W"
[ "$(clipboard)" = "Por favor, o seu cartão de dorvos!" ] || fail "start prompt not on the clipboard: $(clipboard || true)"
[ ! -e "$START/INFDORVO.TMP" ] || fail "hand-off file written before any crediting"

# A scanner types the code quickly and ends with Enter.
xdotool type --delay 15 100001
xdotool key Return
wait_until 20 test -s "$START/INFDORVO.TMP" || fail "no hand-off file after Enter"
xdotool key Escape
program_exit 20
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after Escape"

printf '"100001","1,650","0","0"\r\n"","Ana Sofia Concei\xe7\xe3o"\r\n' >"$T/expected.tmp"
cmp "$T/expected.tmp" "$START/INFDORVO.TMP" || {
  od -c "$START/INFDORVO.TMP" >&2
  fail "hand-off file bytes"
}
greeting="Olá Ana Sofia Conceição tem 1,650 dorvos no seu cartão."
got="$(clipboard)" || fail "nothing on the clipboard after the program ended"
[ "$got" = "$greeting" ] || fail "clipboard after exit: '$got', expected '$greeting'"
[ "$(sql "SELECT Dorvos FROM cartões WHERE Código = '100001'")" = 1650 ] || fail "card 100001 not at 1650"
[ "$(sql "SELECT sum(Dorvos) FROM cartões")" = $((TOTAL_BEFORE + 150)) ] || fail "other cards changed"
# The credit's operation id is time-first (version 7), so that the ledger's unique index grows at one end.
OP="$(sql "SELECT operação FROM movimentos WHERE tipo = 'credito'")"
[[ "$OP" =~ ^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$ ]] || fail "credit's operation id: '$OP'"
step "hand-off file, clipboard after exit, balance 1650: ok"

# --- a sale that is not a number: the password screen comes first
step "sale 'abc': password screen"
rm -f "$START/INFDORVO.TMP"
start_program abc
W="$(window '^Quorvex - Gest')" || true
[ -n "$W" ] || fail "the counter's window did not appear"
xdotool windowfocus --sync "$W"
P="$(window '^Administrador do sistema$' 10)" || true
[ -n "$P" ] || fail "the password screen did not appear"
# Leaving it with "&Sair" and no dorvos ends the program.
xdotool windowfocus --sync "$P"
xdotool key alt+s
program_exit 20
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after leaving the password screen"
[ ! -e "$START/INFDORVO.TMP" ] || fail "hand-off file written without a crediting"
[ "$(clipboard)" = "Por favor, o seu cartão de dorvos!" ] || fail "start prompt not kept after exit: $(clipboard || true)"
[ "$(sql "SELECT sum(Dorvos) FROM cartões")" = $((TOTAL_BEFORE + 150)) ] || fail "database changed"
step "password screen shown, program ended: ok"
VERIFY="$(cd "$START" && "$ADMIN" verify)" || fail "dorvos-admin verify: $VERIFY"
step "verify: $VERIFY"
echo "e2e $ENGINE: both cases ok"
