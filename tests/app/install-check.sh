#!/usr/bin/env bash
# Installs the build into a staging folder (DESTDIR) the way `make install`
# does, and checks what a desktop needs: the program, a valid desktop entry
# that handles doduvadiv: links, and the icon.
# Usage: install-check.sh <build dir>
set -euo pipefail
build=${1:?build dir}
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
test -x "$stage/usr/bin/doduvadiv"
test -x "$stage/usr/libexec/doduvadiv/doduvadiv-app"
for module in canvas sound calendar speech secrets; do
  test -f "$stage/usr/libexec/doduvadiv/doduvadiv-$module.so"
done
"$stage/usr/bin/doduvadiv" --version | grep -q "^doduvadiv "
entry="$stage/usr/share/applications/doduvadiv.desktop"
desktop-file-validate "$entry"
grep -qx 'Exec=doduvadiv %u' "$entry"
grep -qx 'MimeType=x-scheme-handler/doduvadiv;' "$entry"
test -s "$stage/usr/share/icons/hicolor/scalable/apps/doduvadiv.svg"
echo "install-check: ok"
