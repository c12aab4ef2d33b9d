/*
 * Derives the texts and choices of a chat screen from the values passed in, keeping no state and
 * reading no clock of its own. The list of recents merges saved chats with archive items, and
 * recentRows and age fit that list for display. While an answer is written, statusRowDue and
 * beingProduced both look at the last chat line, so callers must pass the lines in conversation
 * order. canvasOffer builds on beingProduced to hold its offer back until the answer is finished.
 */
#include "model/ask/AskRules.h"

#include "agent/Canvas.h"
#include "base/DateStyle.h"
#include "base/Text.h"

#include <QCoreApplication>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace doduvadiv::AskRules {

namespace {
// Looks strings up under the "ChatView" translation context; a translation filed under another
// context isn't found, and the source text is then shown.
QString tr(const char *text) { return QCoreApplication::translate("ChatView", text); }

bool isSpaceOrTab(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }
} // namespace

// A scope title that is set wins even when it is an empty string. Otherwise the profile name is
// split at spaces and empty parts are dropped, so "  Ana  Lima" greets "Ana".
QString greeting(const QString &profileName, const std::optional<QString> &scopeTitle) {
    if (scopeTitle)
        return tr("Ask about \u201C%1\u201D").arg(*scopeTitle);
    const QStringList words = profileName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return tr("Ask anything");
    return tr("Hi %1, ask anything").arg(words.first());
}

QStringList starterQuestions(bool scoped) {
    if (scoped)
        return {tr("What was decided?"), tr("What did they ask me?"), tr("List the action items"),
                tr("Explain the terms I didn't know")};
    return {tr("What were the main decisions in my last meeting?"), tr("What are my open action items?"),
            tr("Which terms came up most often recently?"), tr("Summarize this week's meetings in 5 bullets")};
}

QString symbol(ArchiveItem::Kind kind) {
    switch (kind) {
    case ArchiveItem::Kind::Presentation:
        return QStringLiteral("rectangle.on.rectangle");
    case ArchiveItem::Kind::Canvas:
        return QStringLiteral("square.grid.2x2");
    case ArchiveItem::Kind::Document:
        // Document leaves the switch and shares the final return. With no default case, compilers
        // that warn about unhandled enumerators can point here when a kind is added.
        break;
    }
    return QStringLiteral("doc.text");
}

std::vector<Recent> recentItems(const std::vector<SavedChat> &chats, const std::vector<ArchiveItem> &archive) {
    std::vector<Recent> items;
    items.reserve(chats.size() + archive.size());
    for (const SavedChat &c : chats)
        items.push_back({Recent::Kind::Chat, c.id, c.title, c.date, QStringLiteral("bubble.left")});
    for (const ArchiveItem &a : archive)
        items.push_back({Recent::Kind::Artifact, a.id, a.title, a.createdAt, symbol(a.kind)});
    // Stability settles equal dates: chats were pushed first, so a chat stands ahead of an
    // artifact with the same time.
    std::stable_sort(items.begin(), items.end(), [](const Recent &a, const Recent &b) { return a.date > b.date; });
    return items;
}

int recentRows(int entries, bool showAll) { return std::min(entries, showAll ? 20 : 5); }

// Each unit is cut down to a whole number, not rounded: 7,199 seconds give "1h" and 7,200 give
// "2h". Days run up to 1,209,599 seconds ("13d"); one second more gives "2w". A date later than
// now has a negative difference and reads "now".
QString age(const QDateTime &date, const QDateTime &now) {
    if (!date.isValid() || !now.isValid())
        return tr("now");
    const double s = double(date.msecsTo(now)) / 1000.0;
    if (std::isnan(s) || s < 60)
        return tr("now");
    auto whole = [&](double unit) { return QString::number(qint64(s / unit)); };
    if (s < 3'600)
        return whole(60) + QLatin1Char('m');
    if (s < 86'400)
        return whole(3'600) + QLatin1Char('h');
    if (s < 1'209'600)
        return whole(86'400) + QLatin1Char('d');
    return whole(604'800) + QLatin1Char('w');
}

bool canSend(const QString &input, bool draftEmpty, bool chatting, bool draftIsProcessing) {
    // Empty input counts as blank, because all_of is true for an empty range. A line break is
    // neither space nor tab, so input holding just a line break is not blank.
    const bool blank = std::all_of(input.begin(), input.end(), isSpaceOrTab);
    if (blank && draftEmpty)
        return false;
    if (chatting)
        return false;
    return !draftIsProcessing;
}

QString sendTooltip(bool draftIsProcessing) {
    return draftIsProcessing ? tr("Still reading your files\u2026") : tr("Send (Return). Shift-Return adds a new line.");
}

QString skippedNotice(const QStringList &skipped) { return tr("Can't read: %1").arg(skipped.join(QStringLiteral(", "))); }

QString scopeEntry(const QString &displayTitle, const QDateTime &startedAt) {
    return tr("%1 \u00B7 %2").arg(displayTitle, DateStyle::abbreviated(startedAt));
}

QString memoryBadgeText(bool mirn) { return mirn ? tr("Memory + mirn") : tr("Built-in memory"); }
QString memoryBadgeTooltip(bool mirn) {
    return mirn ? tr("Answers use Doduvadiv's own memory and mirn together")
                : tr("Answers use Doduvadiv's own memory. Add mirn in Settings \u203A AI & Memory for more.");
}

QString placeholder(bool expanded, bool scoped) {
    if (!expanded)
        return tr("Ask anything");
    return scoped ? tr("What was decided?") : tr("What did we decide this week?");
}

bool lineShows(const ChatLine &line) { return line.role == ChatLine::Role::User || !line.text.isEmpty(); }

bool statusRowDue(bool chatting, const std::optional<QString> &status, const std::vector<ChatLine> &chat) {
    // The order matters: chat.empty() is tested before chat.back(), which must not be called on an
    // empty vector.
    return chatting && (status || chat.empty() || chat.back().text.isEmpty());
}

QString statusText(const std::optional<QString> &status) { return status ? *status : tr("Reading your meetings\u2026"); }

// Compares by value with the last line, not by position or id alone. Once chatting is false, no
// line counts as being written.
bool beingProduced(const ChatLine &line, const std::vector<ChatLine> &chat, bool chatting) {
    return chatting && !chat.empty() && chat.back() == line;
}

QString previousQuestion(const std::vector<ChatLine> &chat, const QString &id) {
    const auto at = std::find_if(chat.begin(), chat.end(), [&](const ChatLine &l) { return l.id == id; });
    if (at == chat.end())
        return {};
    // A reverse iterator made from a position refers to the element before it, so the search
    // starts just above the found line and leaves that line out. When the line is the first one,
    // the reverse iterator equals rend() and the loop doesn't run.
    for (auto it = std::make_reverse_iterator(at); it != chat.rend(); ++it)
        if (it->role == ChatLine::Role::User)
            return it->text;
    return {};
}

bool connected(const QString &name, const QStringList &connectedNames) {
    // The test runs one way: "mail" is found in the connected name "Work Mail", but "Work Mail" is
    // not found in "mail".
    return std::any_of(connectedNames.begin(), connectedNames.end(),
                       [&](const QString &c) { return c.contains(name, Qt::CaseInsensitive); });
}

QString connectLabel(const QString &name, bool isConnected) {
    return isConnected ? tr("%1 connected").arg(name) : tr("Connect %1").arg(name);
}

QString rememberedLabel(qsizetype facts) {
    return facts == 1 ? tr("Saved to memory") : tr("Saved %1 things to memory").arg(facts);
}

QString rememberedTooltip(const QStringList &facts) {
    QStringList lines;
    for (const QString &f : facts)
        lines << QStringLiteral("\u2022 ") + f;
    return lines.join(QLatin1Char('\n'));
}

QString taskUpdatedLabel(const QString &title) { return tr("Task updated: %1").arg(title); }

// The checks run from strongest to weakest. Lines that aren't finished assistant answers get
// nothing. A line with a canvas id skips the worthOffering test, so when its canvas no longer
// exists it gets Offer, or Making while one is being made, whatever its text is like.
CanvasOffer canvasOffer(const ChatLine &line, const std::vector<ChatLine> &chat, bool chatting, bool canvasExists,
                        bool making) {
    if (line.role != ChatLine::Role::Assistant || line.text.isEmpty() || beingProduced(line, chat, chatting))
        return CanvasOffer::None;
    if (!line.canvasID && !Canvas::worthOffering(line.text))
        return CanvasOffer::None;
    if (line.canvasID && canvasExists)
        return CanvasOffer::Open;
    return making ? CanvasOffer::Making : CanvasOffer::Offer;
}

QString chipStatus(const ChatAttachment &file) {
    // Ready and failed files alike get an empty status; the text for a failure comes from
    // chipError.
    if (file.status != ChatAttachment::Status::Processing)
        return {};
    const bool listening = file.kind == ChatAttachment::Kind::Audio || file.kind == ChatAttachment::Kind::Video;
    return listening ? tr("Transcribing\u2026") : tr("Reading\u2026");
}

QString chipTooltip(const ChatAttachment &file) {
    return file.text.isEmpty() ? file.name : Text::prefix(file.text, 400);
}

// The general wording stands in only when error is unset; an error that is set but empty is
// returned as it is.
QString chipError(const ChatAttachment &file) { return file.error.value_or(tr("Couldn't read")); }

QString kindSymbol(ChatAttachment::Kind kind) {
    switch (kind) {
    case ChatAttachment::Kind::Text:
        return QStringLiteral("doc.plaintext");
    case ChatAttachment::Kind::Document:
        return QStringLiteral("doc.richtext");
    case ChatAttachment::Kind::Audio:
        return QStringLiteral("waveform");
    case ChatAttachment::Kind::Video:
        return QStringLiteral("film");
    case ChatAttachment::Kind::Image:
        // Image shares the return after the switch, which also gives a value outside the
        // enumerators a defined result.
        break;
    }
    return QStringLiteral("photo");
}

} // namespace doduvadiv::AskRules
