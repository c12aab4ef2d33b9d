#pragma once

#include "richtext/TextActions.h"

#include "records/Hint.h"
#include "records/MeetingRecord.h"

#include <QString>
#include <optional>

class QMenu;

namespace doduvadiv::app {

// The context menu of a hint card: fix the term as a misheard word, copy the
// hint, translate it. Fix and translate only raise a request in TextActions;
// the window named by the origin opens its sheet. Main thread.
namespace HintMenu {
// "<term>: <explanation>".
QString hintText(const Hint &hint);
// Fills `menu` with the three entries.
void fill(QMenu *menu, const Hint &hint, const std::optional<MeetingRecord> &meeting, TextActions::Origin origin);
// The entries' actions, for callers without a menu.
void fix(const Hint &hint, const std::optional<MeetingRecord> &meeting, TextActions::Origin origin);
void copy(const Hint &hint);
void translate(const Hint &hint, const QString &language, TextActions::Origin origin);
} // namespace HintMenu

} // namespace doduvadiv::app
