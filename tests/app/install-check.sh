#!/usr/bin/env bash
# Installs the build into a staging folder (DESTDIR) the way `make install`
# does, and checks what a desktop needs: the program and the modules it
# loads, a valid desktop entry that handles doduvadiv: links, and the icons
# (the application's and the tray's symbolic ones).
# Usage: install-check.sh <build dir>
set -euo pipefail
build=${1:?build dir}
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
test -x "$stage/usr/bin/doduvadiv"
test -x "$stage/usr/libexec/doduvadiv/doduvadiv-app"
for module in canvas charts sound calendar speech secrets; do
  test -f "$stage/usr/libexec/doduvadiv/doduvadiv-$module.so"
done
"$stage/usr/bin/doduvadiv" --version | grep -q "^doduvadiv "
# The installed desktop program finds its modules beside it: the call
# detector's sound module, loaded at start, comes from the staged folder.
run=$(mktemp -d)
trap 'rm -rf "$stage" "$run"' EXIT
mkdir -p "$run/config/Doduvadiv"
printf '[General]\nsetupComplete=true\n' >"$run/config/Doduvadiv/Doduvadiv.conf"
QT_QPA_PLATFORM=offscreen DODUVADIV_DATA_DIR="$run/data" XDG_CONFIG_HOME="$run/config" \
  DODUVADIV_KEYCHAIN_SERVICE=doduvadiv-install-check QT_LOGGING_RULES="doduvadiv.modules.debug=true" \
  "$stage/usr/bin/doduvadiv" 2>"$run/log" &
program=$!
found=no
for _ in $(seq 300); do
  if grep -q "loaded the sound module from $stage/usr/libexec/doduvadiv/doduvadiv-sound.so" "$run/log"; then
    found=yes
    break
  fi
  kill -0 "$program" 2>/dev/null || break
  sleep 0.1
done
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
if [ "$found" != yes ]; then
  echo "install-check: the installed program did not load its sound module:" >&2
  cat "$run/log" >&2
  exit 1
fi
entry="$stage/usr/share/applications/doduvadiv.desktop"
desktop-file-validate "$entry"
grep -qx 'Exec=doduvadiv %u' "$entry"
grep -qx 'MimeType=x-scheme-handler/doduvadiv;' "$entry"
for icon in doduvadiv doduvadiv-symbolic doduvadiv-active-symbolic; do
  test -s "$stage/usr/share/icons/hicolor/scalable/apps/$icon.svg"
done
echo "install-check: ok"
