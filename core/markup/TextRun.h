#pragma once

#include <QString>

namespace doduvadiv {

// A piece of text in one format, as the inline readers (InlineMarkdown,
// MessageMarkup) cut text and the rich-text views draw it.
struct TextRun {
    QString text{};
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool code = false;
    // The address as the text gives it; empty: no link. Messages hold only
    // web addresses, written as QUrl::toString gives them.
    QString link{};

    bool operator==(const TextRun &other) const = default;
    bool sameFormat(const TextRun &other) const {
        return bold == other.bold && italic == other.italic && strike == other.strike && code == other.code &&
               link == other.link;
    }
};

} // namespace doduvadiv
