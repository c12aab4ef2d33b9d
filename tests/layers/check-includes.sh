#!/usr/bin/env bash
# Checks the layers of core/ and app/ by reading every #include line:
#  - core never includes app/ or platform/ headers, nor Qt Widgets;
#  - each core folder includes only the core folders the table below allows;
#  - app/model includes no Qt Widgets header and no widget folder of app/;
#  - each app folder includes only the app folders its table allows;
#  - each app/model/<feature> includes only the model folders its table allows
#    (kit none); the table has no cycle;
#  - each app/screens/<name> includes no other screens folder: what two
#    screens share lives in widgets/, what one opens of another comes from
#    the screen table.
# Usage: check-includes.sh <source root> [<QtWidgets header folder>]
# The header folder names every Qt Widgets class header (QLabel, QScrollArea…);
# without it only QtWidgets/, QWidget and QApplication are recognised.
set -uo pipefail
root=${1:?source root}
widgetsHeaders=${2:-}
cd "$root" || exit 2

# Which other core folders each folder may include (its own always). A folder
# missing from the table fails the check: add it with its place in the layers.
declare -A allowed=(
  [base]=""
  [net]="base"
  [records]="base"
  [mcp]="base records net"
  [llm]="base records net mcp"
  [audio]="base records"
  [hints]="base records llm"
  [memory]="base records net calendar llm"
  [calendar]="base records"
  [mcpserver]="base records"
  [markup]="base"
  [telemetry]="base records net llm audio"
  # Demo records of every area: the top of core.
  [demo]="base records net mcp llm audio hints memory calendar mcpserver markup telemetry briefing quiz learning agent team sync"
  [briefing]="base records memory calendar quiz"
  [quiz]="base records"
  [learning]="base records memory llm quiz briefing"
  [agent]="base records net mcp llm memory learning briefing"
  [team]="base records net mcp llm memory calendar learning"
  [sync]="base"
)
# Single files that reach one step further than their folder, and why.
declare -A fileAllowed=(
  # Registers the server with the command-line tools: finds the coding
  # assistant's with ToolLocator and runs it through ProcessRunner.
  [core/mcpserver/MCPInstall.cpp]="net"
  # The connector's calendar reply is cut out of the model's text like every model reply.
  [core/calendar/UpcomingMeetingReply.cpp]="llm"
)

# Which other app folders each app folder may include (its own always); core
# folders are free to app/. The screens, the panel, the window and the tray meet
# only in the model and the shared widgets; the files at app/'s root, which put
# them together, may include every folder.
declare -A appAllowed=(
  [model]=""
  # The process level: holds the model and switches workspaces; model never includes it.
  [host]="model"
  [entry]=""
  # Shared widgets keep their state through the model's AppSettings.
  [widgets]="model"
  [richtext]="model widgets"
  [canvas]="model widgets richtext"
  [screens]="model widgets richtext"
  [panel]="model widgets richtext"
  [window]="model host widgets richtext"
  [tray]="model host widgets richtext"
  [devmodes]="model widgets richtext screens panel window tray canvas"
  [resources]=""
)

# Which other app/model folders each model folder may include (its own always,
# and the files at app/model's root). No two folders reach each other, directly
# or round a loop: what goes up is a signal that AppModel connects. A folder
# missing from the table fails the check.
declare -A modelAllowed=(
  # Floor 0: list-model and lifetime helpers, for every feature; the sections.
  [kit]=""
  [navigation]=""
  # The workspace's services, and the one value that hands them on.
  [settings]="kit"
  [sources]="kit settings"
  [meetings]="kit settings"
  [memory]="kit meetings settings"
  [workspace]="meetings memory navigation settings"
  # The nouns.
  [tasks]="meetings settings workspace"
  [vocabulary]="meetings"
  [glossary]="kit meetings workspace"
  [calendar]="kit meetings settings sources workspace"
  [agent]="meetings memory settings sources workspace"
  [accounts]="kit meetings workspace"
  [recipes]="accounts kit settings workspace"
  [people]="agent calendar glossary kit meetings memory settings workspace"
  # The activities over them.
  [briefings]="agent calendar kit meetings memory people settings workspace"
  [ask]="agent briefings calendar kit meetings memory people settings sources workspace"
  [team]="agent ask kit meetings people recipes settings sources workspace"
  [live]="agent ask calendar kit meetings memory settings sources team workspace"
  [recap]="kit live meetings memory settings workspace"
  [prep]="agent briefings calendar kit live meetings settings workspace"
  [review]="agent ask kit live meetings memory settings workspace"
  [sync]="kit settings"
  # The pages that read several.
  [home]="kit meetings navigation tasks"
  [firstrun]="ask calendar live meetings people settings sources workspace"
  [devmodes]="ask briefings calendar kit live meetings people prep recap review settings team workspace"
)

# The model's table itself has no loop (a folder reaching itself through others).
declare -A visiting=()
modelLoop() {
  local folder=$1 next
  [[ ${visiting[$folder]:-} == done ]] && return 0
  if [[ ${visiting[$folder]:-} == on ]]; then
    fail "the model's layer table has a loop through app/model/$folder"
    return 1
  fi
  visiting[$folder]=on
  for next in ${modelAllowed[$folder]:-}; do
    modelLoop "$next" || return 1
  done
  visiting[$folder]=done
}

# Headers of one screens folder that others still include, and why.
declare -A screenShared=(
)

failures=0
fail() { echo "layers: $*"; failures=$((failures + 1)); }
for folder in "${!modelAllowed[@]}"; do modelLoop "$folder" || break; done

# Header names that live outside core: platform/linux and app include them bare.
mapfile -t outside < <(find platform app -name '*.h' -printf '%f\n' 2>/dev/null | sort -u)
declare -A outsideNames=()
for h in "${outside[@]}"; do outsideNames[$h]=1; done

declare -A appFolders=()
for d in app/*/; do
  d=${d%/}
  appFolders[${d#app/}]=1
done

declare -A widgetNames=([QWidget]=1 [QApplication]=1)
if [[ -n $widgetsHeaders ]]; then
  if [[ ! -d $widgetsHeaders ]]; then
    echo "layers: $widgetsHeaders is not a folder of Qt Widgets headers"
    exit 2
  fi
  while IFS= read -r h; do widgetNames[$h]=1; done < <(find "$widgetsHeaders" -maxdepth 1 -type f -printf '%f\n')
fi

# True when the line includes a Qt Widgets header; `widget` is its name.
isWidgetInclude() {
  [[ $1 =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]] || return 1
  widget=${BASH_REMATCH[1]}
  [[ $widget == QtWidgets/* || $widget == QtWidgets || -v widgetNames[$widget] ]]
}

# Every include line of a tree as "file:line", read in one pass.
includeLines() {
  grep -rHE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include' "$@" | sort
}

# Splits a "file:line" entry of <tree> into file, line and area (the folder
# below <tree>). False for a file at the tree's root, which puts the tree
# together, and for a folder missing from <table> (reported once).
declare -A reported=()
readEntry() {
  local -n table=$3
  file=${1%%:*}
  line=${1#*:}
  area=${file#"$2"/}
  [[ $area == */* ]] || return 1
  area=${area%%/*}
  [[ -v table[$area] ]] && return 0
  [[ -v reported[$2/$area] ]] || fail "$file: folder $2/$area is not in the layer table"
  reported[$2/$area]=1
  return 1
}

while IFS= read -r entry; do
  readEntry "$entry" core allowed || continue
  ok=" $area ${allowed[$area]} ${fileAllowed[$file]:-} "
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
  elif isWidgetInclude "$line"; then
    fail "$file includes Qt Widgets <$widget>"
  fi
done < <(includeLines core)

while IFS= read -r entry; do
  readEntry "$entry" app appAllowed || continue
  ok=" $area ${appAllowed[$area]} "
  if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
    target=${BASH_REMATCH[1]}
    dir=${target%%/*}
    if [[ $target == */* && -v appFolders[$dir] && $ok != *" $dir "* ]]; then
      fail "$file includes $target (app/$area may include only: ${appAllowed[$area]:-no other app folder} besides itself)"
    elif [[ $area == screens && $dir == screens && ! -v screenShared[$target] ]]; then
      screen=${file#app/screens/}
      screen=${screen%%/*}
      other=${target#screens/}
      other=${other%%/*}
      [[ $other == "$screen" ]] ||
        fail "$file includes $target (app/screens/$screen includes no other screens folder: shared parts live in widgets/, other screens come from the screen table)"
    fi
    if [[ $area == model && $file == app/model/*/* && $target == model/*/* ]]; then
      feature=${file#app/model/}
      feature=${feature%%/*}
      other=${target#model/}
      other=${other%%/*}
      if [[ ! -v modelAllowed[$feature] ]]; then
        [[ -v reported[model/$feature] ]] || fail "$file: folder app/model/$feature is not in the model's layer table"
        reported[model/$feature]=1
      elif [[ $other != "$feature" && " ${modelAllowed[$feature]} " != *" $other "* ]]; then
        fail "$file includes $target (app/model/$feature may include only: ${modelAllowed[$feature]:-no other model folder} besides itself)"
      fi
    fi
  elif [[ $area == model ]] && isWidgetInclude "$line"; then
    fail "$file includes Qt Widgets <$widget> (app/model is a library without widgets)"
  fi
done < <(includeLines app)

if ((failures)); then
  echo "layers: $failures include(s) break the layers"
  exit 1
fi
echo "layers: every include of core/ and app/ keeps to its layer"
