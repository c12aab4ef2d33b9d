#!/usr/bin/env bash
# Checks the layers of core/ by reading every #include line:
#  - core never includes app/ or platform/ headers, nor Qt Widgets;
#  - each core folder includes only the folders the table below allows.
# Usage: check-includes.sh <source root>
set -uo pipefail
root=${1:?source root}
cd "$root" || exit 2

# Which other core folders each folder may include (its own always). A folder
# missing from the table fails the check: add it with its place in the layers.
declare -A allowed=(
  [base]=""
  [records]="base"
  [mcp]="base records"
  [llm]="base records mcp"
  [audio]="base records"
  [hints]="base records llm"
  [memory]="base records calendar llm"
  [calendar]="base records"
  [mcpserver]="base records"
  [markup]="base"
  [telemetry]="base records llm"
  [briefing]="base records memory calendar quiz"
  [quiz]="base records"
  [learning]="base records memory llm"
  [agent]="base records mcp llm memory learning briefing"
)
# Single files that reach one step further than their folder, and why.
declare -A fileAllowed=(
  # Registers the server with the command-line tools, which it finds and runs through llm.
  [core/mcpserver/MCPInstall.cpp]="llm"
  # The MCP client talks HTTP through llm's HTTPCalls (the one place requests are
  # sent and credentials checked), reads the legacy server list through
  # RemoteServerStore, and asks the coding assistant's command-line tool for its
  # sources through ClaudeCLI and ProcessRunner. The tool loop in llm uses only
  # the MCPPool and MCPConnection interfaces.
  [core/mcp/MCPConnection.cpp]="llm"
  [core/mcp/MCPServerStore.cpp]="llm"
  [core/mcp/SourceCatalog.h]="llm"
  [core/mcp/SourceCatalog.cpp]="llm"
  # Sign-in talks HTTP through the one client, which lives in llm/http.
  [core/mcp/MCPOAuth.cpp]="llm"
  # The connector's calendar reply is cut out of the model's text like every model reply.
  [core/calendar/UpcomingMeetingReply.cpp]="llm"
)

failures=0
fail() { echo "layers: $*"; failures=$((failures + 1)); }

# Header names that live outside core: platform/linux and app include them bare.
mapfile -t outside < <(find platform app -name '*.h' -printf '%f\n' 2>/dev/null | sort -u)
declare -A outsideNames=()
for h in "${outside[@]}"; do outsideNames[$h]=1; done

while IFS= read -r file; do
  area=${file#core/}
  area=${area%%/*}
  if [[ ! -v allowed[$area] ]]; then
    fail "$file: folder core/$area is not in the layer table"
    continue
  fi
  ok=" $area ${allowed[$area]} ${fileAllowed[$file]:-} "
  while IFS= read -r line; do
    if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      target=${BASH_REMATCH[1]}
      name=${target##*/}
      if [[ $target == */* ]]; then
        dir=${target%%/*}
        case $dir in
          app|platform) fail "$file includes $target (core never includes $dir/)" ;;
          *) [[ $ok == *" $dir "* ]] || fail "$file includes $target (core/$area may include only: ${allowed[$area]:-nothing} besides itself)" ;;
        esac
      elif [[ -v outsideNames[$name] ]]; then
        fail "$file includes $target, a header of platform/ or app/"
      fi
    elif [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(QtWidgets/|QWidget|QApplication) ]]; then
      fail "$file includes Qt Widgets (${line})"
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include' "$file")
done < <(find core -name '*.h' -o -name '*.cpp' | sort)

if ((failures)); then
  echo "layers: $failures include(s) break the layers"
  exit 1
fi
echo "layers: every include of core/ keeps to its layer"
