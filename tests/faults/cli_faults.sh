#!/usr/bin/env bash
# The real binary under faults, as a player meets them: outputs that cannot be written, inputs
# that are not backups, an unreadable store (as the user nobody when run as root), a full disk
# at launch (a file size limit, which any user can set, and a real full tmpfs where mounting is
# allowed), links in the data directory. Each case checks the exit status, the one sentence on
# stderr, and that the player's files are byte for byte as they were.
set -uo pipefail
bin=$1
work=$(mktemp -d)
mounted=""
cleanup() {
  [ -n "$mounted" ] && umount "$mounted" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
chmod 0711 "$work"
passed=0
failed=0

ok() { passed=$((passed + 1)); echo "ok - $1"; }
bad() { failed=$((failed + 1)); echo "FAILED - $1"; shift; printf '    %s\n' "$@"; }

# Every entry under a directory: path, type, mode, size, link target, then the content hashes.
snap() {
  (cd "$1" && find . -mindepth 1 -printf '%p %y %m %s %l\n' | sort && find . -type f -exec sha256sum {} + | sort)
}

# check NAME STATUS STDERR_TEXT -- COMMAND...: runs it, compares the status and that stderr holds
# the text (exactly, when it starts with "=").
check() {
  local name=$1 want=$2 text=$3
  shift 4
  "$@" >"$work/out" 2>"$work/err"
  local got=$?
  local err
  err=$(cat "$work/err")
  if [ "$got" != "$want" ]; then
    bad "$name" "exit status $got, want $want" "stderr: $err"
    return 1
  fi
  if [ "${text:0:1}" = "=" ]; then
    if [ "$err" != "${text:1}" ]; then bad "$name" "stderr: $err" "want:   ${text:1}"; return 1; fi
  elif [[ "$err" != *"$text"* ]]; then
    bad "$name" "stderr: $err" "want it to hold: $text"
    return 1
  fi
  ok "$name"
}

# same NAME DIR BEFORE: the directory is as the snapshot BEFORE says.
same() {
  if [ "$(snap "$2")" = "$3" ]; then ok "$1: files unchanged"; else
    bad "$1: files changed" "$(diff <(echo "$3") <(snap "$2") | head -8)"
  fi
}

# A profile of a player who has played: one run of the game.
make_profile() {
  "$bin" --headless --autoplay --rounds 1 --seed 3 --data-dir "$1" >/dev/null 2>&1
}

data=$work/data
make_profile "$data"
[ -f "$data/prefs.db" ] || { echo "could not make a profile"; exit 1; }
before=$(snap "$data")
export_before=$("$bin" prefs export --data-dir "$data")

# --- Outputs that cannot be written
check "export to a full disk" 2 "=tarvonix: cannot write the export to the standard output (No space left on device)" -- \
  sh -c "exec '$bin' prefs export --data-dir '$data' > /dev/full"
check "profile to a full disk" 2 "=tarvonix: cannot write the profile to the standard output (No space left on device)" -- \
  sh -c "exec '$bin' profile --data-dir '$data' > /dev/full"
check "help to a full disk" 2 "=tarvonix: cannot write the standard output (No space left on device)" -- \
  sh -c "exec '$bin' --help > /dev/full"
check "headless summary to a full disk" 2 "=tarvonix: cannot write the standard output (No space left on device)" -- \
  sh -c "exec '$bin' --headless --seconds 0.5 --data-dir '$work/h1' > /dev/full"
check "trace to a full disk" 2 "=tarvonix: cannot write the trace file /dev/full (No space left on device)" -- \
  "$bin" --headless --seconds 0.5 --data-dir "$work/h2" --trace /dev/full
check "record to a full disk" 2 "=tarvonix: cannot write the record file /dev/full (No space left on device)" -- \
  "$bin" --headless --seconds 0.5 --data-dir "$work/h3" --record /dev/full
same "the tools that only look" "$data" "$before"
check "profile of a player with no data folder" 0 "" -- "$bin" profile --data-dir "$work/nobody-played"
if [ -e "$work/nobody-played" ]; then bad "profile created the data folder"; else ok "profile created nothing"; fi

# --- Inputs that are not backups
head -c $((64 * 1024 * 1024 + 1)) /dev/zero > "$work/big.json" 2>/dev/null || truncate -s $((64 * 1024 * 1024 + 1)) "$work/big.json"
printf '{"mode": {"int": 7}}' > "$work/mode7.json"
printf '{"stars_count": {"int": -5}}' > "$work/negative.json"
check "import /dev/zero" 2 "=tarvonix: cannot read /dev/zero: not a regular file; the store was not changed" -- \
  timeout 20 "$bin" prefs import /dev/zero --data-dir "$data"
check "import a directory" 2 "=tarvonix: cannot read $work: not a regular file; the store was not changed" -- \
  "$bin" prefs import "$work" --data-dir "$data"
check "import more than 64 MiB" 2 \
  "=tarvonix: cannot read $work/big.json: larger than 64 MiB, the most the game reads; the store was not changed" -- \
  "$bin" prefs import "$work/big.json" --data-dir "$data"
check "import a mode the game does not have" 2 \
  "=tarvonix: $work/mode7.json: key \"mode\": must be an int from 1 to 3 (endless, time, bunny), got the int 7; the store was not changed" -- \
  "$bin" prefs import "$work/mode7.json" --data-dir "$data"
check "import a negative stars count" 2 "key \"stars_count\": must be an int of 0 or more, got the int -5" -- \
  "$bin" prefs import "$work/negative.json" --data-dir "$data"
check "a script that is a device" 2 "=tarvonix: cannot read /dev/zero: not a regular file" -- \
  timeout 20 "$bin" --headless --seconds 1 --data-dir "$data" --script /dev/zero
same "refused inputs" "$data" "$before"
check "an empty data directory name" 2 "=tarvonix: --data-dir needs a folder, not an empty name (see tarvonix --help)" -- \
  "$bin" profile --data-dir ""
check "an empty data directory name, headless" 2 "--data-dir needs a folder, not an empty name" -- \
  "$bin" --headless --seconds 1 --data-dir ""
check "a language the game does not have" 0 "The language code \"qq\" is not one of the game's" -- \
  "$bin" profile --data-dir "$data" --lang qq

# --- A store the player cannot read
unreadable=$work/unreadable
cp -a "$data" "$unreadable"
chmod 000 "$unreadable/prefs.db"
as_player=()
if [ "$(id -u)" = 0 ]; then
  if command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
    chown -R nobody "$unreadable"
    as_player=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
    # The binary where nobody can run it.
    cp "$bin" "$work/tarvonix" && chmod 755 "$work/tarvonix"
  else
    as_player=(false)
  fi
fi
player_bin=$bin
[ ${#as_player[@]} -gt 0 ] && player_bin=$work/tarvonix
if [ "${as_player[0]:-}" = false ]; then
  echo "skip - an unreadable store: running as root and cannot switch to the user nobody"
else
  ubefore=$(snap "$unreadable")
  store=$unreadable/prefs.db
  fix="fix the permissions of $unreadable and the files in it so that you can read and write them"
  check "the game with an unreadable store" 2 \
    "=tarvonix: Preference store $store cannot be opened (Permission denied); $fix." -- \
    "${as_player[@]}" "$player_bin" --headless --seconds 1 --data-dir "$unreadable"
  check "profile of an unreadable store" 2 "=tarvonix: Preference store $store cannot be read (Permission denied); $fix." -- \
    "${as_player[@]}" "$player_bin" profile --data-dir "$unreadable"
  check "export of an unreadable store" 2 "=tarvonix: Preference store $store cannot be read (Permission denied); $fix." -- \
    "${as_player[@]}" "$player_bin" prefs export --data-dir "$unreadable"
  printf '{}' > "$work/empty.json"
  chmod 644 "$work/empty.json"
  check "import into an unreadable store" 2 "=tarvonix: Preference store $store cannot be opened (Permission denied); $fix." -- \
    "${as_player[@]}" "$player_bin" prefs import "$work/empty.json" --data-dir "$unreadable"
  # The game's log gets the sentence too; nothing else changes.
  after=$(snap "$unreadable" | grep -v 'tarvonix.log')
  if [ "$after" = "$(echo "$ubefore" | grep -v 'tarvonix.log')" ]; then ok "unreadable store: files unchanged"; else
    bad "unreadable store: files changed" "$(diff <(echo "$ubefore") <(snap "$unreadable") | head -8)"
  fi
fi

# --- A full disk at launch: a file size limit makes every write past 16 KiB fail, as a full disk
# does (SQLite cannot grow its index); the tools that only look still work.
full=$work/full
cp -a "$data" "$full"
fbefore=$(snap "$full" | grep -v 'tarvonix.log')
space="free some space on the disk that holds $full and start the game again"
check "the game on a full disk" 2 "=tarvonix: Preference store $full/prefs.db cannot be opened (disk I/O error); $space." -- \
  bash -c "trap '' XFSZ; ulimit -f 16; exec '$bin' --headless --seconds 1 --data-dir '$full'"
check "import on a full disk" 2 "Preference store $full/prefs.db cannot be opened (disk I/O error); $space." -- \
  bash -c "trap '' XFSZ; ulimit -f 16; exec '$bin' prefs import '$work/mode7.json' --data-dir '$full'"
if [ "$(bash -c "trap '' XFSZ; ulimit -f 16; exec '$bin' prefs export --data-dir '$full'")" = "$export_before" ]; then
  ok "export on a full disk reads the whole store"
else
  bad "export on a full disk" "the export differs from the one made before"
fi
if [ "$(snap "$full" | grep -v 'tarvonix.log')" = "$fbefore" ]; then ok "full disk: files unchanged"; else
  bad "full disk: files changed" "$(diff <(echo "$fbefore") <(snap "$full") | head -8)"
fi
grep -q "cannot be opened (disk I/O error); $space" "$full/tarvonix.log" && ok "full disk: the log says why" ||
  bad "full disk: the log does not say why" "$(tail -3 "$full/tarvonix.log")"

# --- A real full disk: a small tmpfs, filled up (needs root and a kernel that lets us mount).
tmpfs=$work/tmpfs
mkdir -p "$tmpfs"
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=256k tmpfs "$tmpfs" 2>/dev/null; then
  mounted=$tmpfs
  cp -a "$data" "$tmpfs/data"
  # A big analytics or log file would not fit; the profile alone is what matters here.
  rm -f "$tmpfs/data/analytics.jsonl" "$tmpfs/data/new_record.jpg"
  dd if=/dev/zero of="$tmpfs/filler" bs=4k 2>/dev/null
  tbefore=$(snap "$tmpfs/data" | grep -v 'tarvonix.log')
  check "the game on a full tmpfs" 2 \
    "=tarvonix: Preference store $tmpfs/data/prefs.db cannot be opened (disk I/O error); free some space on the disk that holds $tmpfs/data and start the game again." -- \
    "$bin" --headless --seconds 1 --data-dir "$tmpfs/data"
  # The log may still take the sentence in its last block; nothing else changes.
  if [ "$(snap "$tmpfs/data" | grep -v 'tarvonix.log')" = "$tbefore" ]; then ok "full tmpfs: files unchanged"; else
    bad "full tmpfs: files changed" "$(diff <(echo "$tbefore") <(snap "$tmpfs/data") | head -8)"
  fi
  rm -f "$tmpfs/filler"
  check "the game once space is back" 0 "" -- "$bin" --headless --seconds 1 --data-dir "$tmpfs/data"
  umount "$tmpfs" && mounted=""
else
  echo "skip - a real full tmpfs: mounting needs root and a kernel that allows it here (the file size limit above covers the case)"
fi

# --- Links where the store goes
linked=$work/linked
mkdir -p "$linked" "$work/elsewhere"
printf 'system file\n' > "$work/elsewhere/passwd"
chmod 644 "$work/elsewhere/passwd"
ln -s "$work/elsewhere/passwd" "$linked/prefs.db"
lbefore=$(snap "$linked")
ebefore=$(snap "$work/elsewhere")
check "profile of a linked store" 2 \
  "=tarvonix: Preference store $linked/prefs.db cannot be opened: $linked/prefs.db is a symbolic link, which the game never follows; move the link away and put the file itself there." -- \
  "$bin" profile --data-dir "$linked"
same "a linked store" "$linked" "$lbefore"
same "the link's target" "$work/elsewhere" "$ebefore"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
