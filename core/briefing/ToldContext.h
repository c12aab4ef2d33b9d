#pragma once

#include "briefing/ToldNote.h"
#include "calendar/UpcomingMeeting.h"
#include "records/ChatLine.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace doduvadiv::ToldContext {

// What the user told in Ask that matters for later meetings: which lines
// become notes, the bounded list, the notes of one meeting or request, and
// the texts prompts carry them in. Pure text work, any thread.

inline constexpr int maxNotes = 300;
// Words that never count as meeting keywords.
const QSet<QString> &generic();
extern const QString interviewMarker;
extern const QString interviewRule;
// The relevance rule the briefing, talking-point and Ask prompts embed.
extern const QString focusRule;

// The note of one user line, or none when it is not worth keeping.
std::optional<ToldNote> note(const ChatLine &line, const QString &conversation);
bool isWorthKeeping(const QString &text, bool hasFiles);
// The notes of whole conversations, each given as its lines in order.
std::vector<ToldNote> notes(const std::vector<std::vector<ChatLine>> &chats);
// Oldest first, stored notes winning over new ones with the same id, the newest 300.
std::vector<ToldNote> merge(const std::vector<ToldNote> &notes, const std::vector<ToldNote> &existing);

QSet<QString> keywords(const QString &title, const QStringList &attendees);
// The conversations that mention the keywords, newest first, with at most
// `budget` characters of note text.
QString relevant(const QSet<QString> &keywords, const std::vector<ToldNote> &notes, int budget);
// The upcoming meeting the first matching text names.
std::optional<UpcomingMeeting> meeting(const QStringList &texts, const std::vector<UpcomingMeeting> &upcoming);
bool isPrepRequest(const QString &text);
bool isInterview(const QString &title, const QString &told);

// The answer cards' block; none for an empty text.
std::optional<QString> forCards(const QString &told, const QString &meetingTitle);
// The told text as the Ask prompt's block; empty for an empty text.
QString block(const QString &text);

} // namespace doduvadiv::ToldContext
