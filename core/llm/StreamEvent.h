#pragma once

#include <QString>
#include <functional>

namespace doduvadiv {

// One update of a streamed answer.
struct StreamEvent {
    enum class Kind {
        Text,      // the whole reply so far; empty clears what was shown
        Searching, // display name of a source the model is consulting now
    };
    Kind kind = Kind::Text;
    QString value;

    static StreamEvent text(QString value) { return {Kind::Text, std::move(value)}; }
    static StreamEvent searching(QString value) { return {Kind::Searching, std::move(value)}; }
    bool isText() const { return kind == Kind::Text; }
    bool isSearching() const { return kind == Kind::Searching; }

    friend bool operator==(const StreamEvent &, const StreamEvent &) = default;
};

// Receives stream events; may be called from any thread, so it must be
// safe to call concurrently with the caller's own work.
using StreamHandler = std::function<void(StreamEvent)>;

} // namespace doduvadiv
