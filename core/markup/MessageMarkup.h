#pragma once

#include "markup/TextRun.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace doduvadiv {

// The light inline markup of messages the assistant writes for the user to send:
// the chat convention ("*bold*", "<address|label>") and the Markdown one
// ("**bold**", "[label](address)"), read into flat runs and written back out.
// Works on user-perceived characters; never fails. Pure; any thread.
class MessageMarkup {
public:
    static QList<TextRun> parse(const QString &text);
    // `slack`: the chat convention; otherwise the Markdown convention used for e-mail.
    static QString markup(const QList<TextRun> &runs, bool slack);
    // Without markers; a link reads as its label followed by " (address)".
    static QString plainText(const QString &text);

    // Only http and https addresses become links in messages.
    static std::optional<QUrl> webURL(const QString &text);
};

} // namespace doduvadiv
