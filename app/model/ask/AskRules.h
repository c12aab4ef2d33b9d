#pragma once

#include "agent/SavedChat.h"
#include "records/ArchiveItem.h"
#include "records/ChatAttachment.h"
#include "records/ChatLine.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace doduvadiv {

// What the Ask screen derives from the conversation and the app model: the
// greeting, recents and starter questions, whether the composer can send, the
// status row, which answer is still being written, the canvas offer and the
// small texts under answers and on attachment chips. Pure functions; the
// caller passes "now". Any thread.
namespace AskRules {

// ---- start page ----
// "Ask about “<title>”" for a scoped chat; else "Hi <first word>, ask anything",
// or "Ask anything" for a name without words.
QString greeting(const QString &profileName, const std::optional<QString> &scopeTitle);
// The four questions of a chat about everything, or of a chat about one meeting.
QStringList starterQuestions(bool scoped);

// One filed chat or artifact of the start page's list.
struct Recent {
    enum class Kind { Chat, Artifact };
    Kind kind = Kind::Chat;
    QString id;
    QString title;
    QDateTime date;
    QString symbol;
    bool operator==(const Recent &) const = default;
};
QString symbol(ArchiveItem::Kind kind);
// Chats then artifacts, each in its list's order, sorted newest first (stable).
std::vector<Recent> recentItems(const std::vector<SavedChat> &chats, const std::vector<ArchiveItem> &archive);
// Rows the list shows: five, or twenty when expanded.
int recentRows(int entries, bool showAll);
// "now", then whole minutes, hours, days (below 14) or weeks: "5m", "3h", "13d", "2w".
QString age(const QDateTime &date, const QDateTime &now);

// ---- composer ----
// Text (trimmed of spaces and tabs only) or an attachment, no answer being
// written, nothing still being read.
bool canSend(const QString &input, bool draftEmpty, bool chatting, bool draftIsProcessing);
QString sendTooltip(bool draftIsProcessing);
QString skippedNotice(const QStringList &skipped);
// "<title> · <abbreviated date>"
QString scopeEntry(const QString &displayTitle, const QDateTime &startedAt);
QString memoryBadgeText(bool mirn);
QString memoryBadgeTooltip(bool mirn);
QString placeholder(bool expanded, bool scoped);

// ---- conversation ----
// Empty assistant lines stand hidden until their first words arrive.
bool lineShows(const ChatLine &line);
// While an answer is written and a status is set or its line is still empty.
bool statusRowDue(bool chatting, const std::optional<QString> &status, const std::vector<ChatLine> &chat);
QString statusText(const std::optional<QString> &status);
// The answer being written: the last line while chatting.
bool beingProduced(const ChatLine &line, const std::vector<ChatLine> &chat, bool chatting);
// The nearest user line's text before the line with that id ("" when none or gone).
QString previousQuestion(const std::vector<ChatLine> &chat, const QString &id);
// A source counts as connected when a connected name contains it, case aside.
bool connected(const QString &name, const QStringList &connectedNames);
QString connectLabel(const QString &name, bool isConnected);
QString rememberedLabel(qsizetype facts);
QString rememberedTooltip(const QStringList &facts);
QString taskUpdatedLabel(const QString &title);

// ---- canvas offer ----
enum class CanvasOffer { None, Offer, Making, Open };
CanvasOffer canvasOffer(const ChatLine &line, const std::vector<ChatLine> &chat, bool chatting, bool canvasExists,
                        bool making);

// ---- attachment chips ----
// "Transcribing…" or "Reading…" while processing; empty otherwise.
QString chipStatus(const ChatAttachment &file);
// The first 400 characters of the text, else the name.
QString chipTooltip(const ChatAttachment &file);
QString chipError(const ChatAttachment &file);
QString kindSymbol(ChatAttachment::Kind kind);

} // namespace AskRules
} // namespace doduvadiv
