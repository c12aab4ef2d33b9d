#pragma once

#include <QString>
#include <QStringList>

namespace doduvadiv {

struct SuggestedAnswer;

// Reads string values out of a JSON reply that is still arriving, so a card
// can show the opener while the model is still writing it. Never fails on
// any prefix of a reply; keeps no state between calls.
namespace PartialDraft {

// The string value of `key` (given with its double quotes, as it stands in
// the JSON), or the strings of its array value. `allowUnfinished` also
// returns a string whose closing quote has not arrived yet.
QStringList strings(const QString &key, const QString &text, bool allowUnfinished);

// Opener from the unfinished-allowed reading (left as it is when none is
// found), points from the finished-only reading.
void apply(const QString &text, SuggestedAnswer &card);

} // namespace PartialDraft
} // namespace doduvadiv
