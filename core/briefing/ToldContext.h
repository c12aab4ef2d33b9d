#pragma once

#include <QString>

namespace doduvadiv::ToldContext {

// What the user told in Ask that matters for later meetings, and the texts
// prompts carry it in. Pure text work, any thread.

// The relevance rule the briefing, talking-point and Ask prompts embed.
extern const QString focusRule;

// The told text as the Ask prompt's block; empty for an empty text.
QString block(const QString &text);

} // namespace doduvadiv::ToldContext
