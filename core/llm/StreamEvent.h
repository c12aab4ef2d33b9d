#pragma once

#include <QString>
#include <functional>

namespace doduvadiv {

// One update of a streamed answer.
struct StreamEvent {
    enum class Kind {
        text,      // the whole reply so far; empty clears what was shown
        searching, // display name of a source the model is consulting now
    };
    Kind kind = Kind::text;
    QString value;

    static StreamEvent text(QString value) { return {Kind::text, std::move(value)}; }
    static StreamEvent searching(QString value) { return {Kind::searching, std::move(value)}; }
    bool isText() const { return kind == Kind::text; }
    bool isSearching() const { return kind == Kind::searching; }

    friend bool operator==(const StreamEvent &, const StreamEvent &) = default;
};

// Receives stream events; may be called from any thread, so it must be
// safe to call concurrently with the caller's own work.
using StreamHandler = std::function<void(StreamEvent)>;

} // namespace doduvadiv
