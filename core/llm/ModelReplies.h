#pragma once

#include "net/HTTPCalls.h"

namespace doduvadiv::ModelReplies {

// What a model's reply may bring. A whole reply is text of at most some
// hundred thousand tokens (under 1 MB) in JSON, with tool calls and search
// citations: 8 MB leaves room to spare.
inline constexpr HTTPCalls::ReplyLimit whole(8 * HTTPCalls::megabytes);
// A streamed reply: one event carries a delta, or a whole tool call's
// arguments; the whole stream repeats the JSON around each token (some
// hundred bytes a token), so a long answer stays well under 128 MB.
inline constexpr HTTPCalls::StreamLimit stream(HTTPCalls::ReplyLimit(8 * HTTPCalls::megabytes),
                                               HTTPCalls::ReplyLimit(128 * HTTPCalls::megabytes));
// A page of a provider's model list: aggregators list hundreds of models with
// descriptions and prices, a few MB at most.
inline constexpr HTTPCalls::ReplyLimit catalog(16 * HTTPCalls::megabytes);

} // namespace doduvadiv::ModelReplies
