#pragma once

#include "markup/Markdown.h"

#include <QImage>
#include <QString>
#include <optional>

namespace doduvadiv::app {

// An Ask answer drawn as a light, print-like card for pasting where Markdown
// does not survive: running text through the rich-text renderer, tables, code
// and quotes as plain monospaced text in shaded boxes. Always black on white,
// whatever the desktop's appearance. Main thread (fonts).
class AnswerImage {
public:
    // Device pixels per point of the picture.
    static constexpr int scale = 2;
    // Taller pictures than this (in pixels) are not made.
    static constexpr int maxPixels = 32'767;

    // The card `width` points wide at twice that in pixels; none when it
    // cannot be drawn (too tall, or the image could not be allocated).
    static std::optional<QImage> render(const QString &markdown, int width);
    // The plain text a table, code block, quote or rule stands for.
    static QString plain(const Markdown::Block &block);
};

} // namespace doduvadiv::app
