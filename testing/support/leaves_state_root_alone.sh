#!/usr/bin/env bash
# Runs a program twice, once with ZUDAZAD_ROOT naming a state root that holds an installation's
# files and once without the variable, and fails when the program changed anything in that root
# (a file's octets or mode, an entry added or taken away) or in the machine's state root
# /var/lib/zudazad (an entry's name, type, mode, size or time; its files are not read).
#   leaves_state_root_alone.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
other=$(mktemp -d "${TMPDIR:-/tmp}/zudazad-other-root-XXXXXX")
trap 'rm -rf "$other"' EXIT
mkdir -m 700 "$other/plugins" "$other/system" "$other/log"
printf 'the installation'"'"'s registry\n' >"$other/registry.db"
printf 'its provider\n' >"$other/plugins/Revi_3de.tsp"
printf 'its link server\n' >"$other/plugins/libAsn1.so"
printf '[MS Access Database]\nDriver=its own\n' >"$other/system/odbc.ini"
chmod 600 "$other/registry.db" "$other/plugins/"* "$other/system/odbc.ini"

contents() {
  (cd "$1" && find . -printf '%p %y %m %s\n' | LC_ALL=C sort &&
    find . -type f -exec sha256sum {} + | LC_ALL=C sort)
}
machine() {
  if [ -e /var/lib/zudazad ]; then
    find /var/lib/zudazad -printf '%p %y %m %s %T@\n' | LC_ALL=C sort
  else
    echo "absent"
  fi
}
before=$(contents "$other")
machine_before=$(machine)
ZUDAZAD_ROOT="$other" "$@"
env -u ZUDAZAD_ROOT "$@"
status=0
if [ "$(contents "$other")" != "$before" ]; then
  echo "the program changed the state root it was given, $other:" >&2
  diff <(echo "$before") <(contents "$other") >&2 || true
  status=1
fi
if [ "$(machine)" != "$machine_before" ]; then
  echo "the program changed the machine's state root /var/lib/zudazad:" >&2
  diff <(echo "$machine_before") <(machine) >&2 || true
  status=1
fi
[ "$status" == 0 ] && echo "the given state root and /var/lib/zudazad are as they were"
exit "$status"
