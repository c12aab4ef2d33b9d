#pragma once

#include "learning/SpeakingStats.h"
#include "records/Hint.h"
#include "records/MeetingRecord.h"
#include "records/UserProfile.h"
#include "records/WorkItem.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>
#include <vector>

namespace doduvadiv {

namespace Localizable {
// The translation filed under `key`, or `fallback` when there is none.
QString text(const char *key, const QString &fallback);
} // namespace Localizable

// What the meetings grid and the meeting detail show, as pure functions of
// the records, so the screens only draw. Any thread.
namespace MeetingRules {

// ---- the grid ----
// Whether a meeting stays under a search: the display title, a hint's term or
// the recap text contains the lower-cased search. Empty keeps every meeting;
// blanks are searched like any other text.
bool matches(const MeetingRecord &meeting, const QString &search);
// The lower-cased texts a search looks in, folded once per meeting so a
// keystroke only compares.
struct SearchKey {
    // The title, each hint's term and the recap, each lower-cased, one after
    // another with a line break between: a search without one compares once.
    QString text;
    std::vector<qsizetype> ends; // where each of them ends in `text`
};
SearchKey searchKey(const MeetingRecord &meeting);
// `matches` over a folded meeting, with the search already lower-cased.
bool matchesKey(const SearchKey &key, const QString &loweredSearch);
// The in-space meetings a search keeps, in their order.
std::vector<MeetingRecord> filtered(const std::vector<MeetingRecord> &meetings, const QString &search);
// The listed meetings without a space for which `suggests` finds a space.
std::vector<MeetingRecord> suggested(const std::vector<MeetingRecord> &listed,
                                     const std::function<bool(const MeetingRecord &)> &suggests);
// The banner shows from two suggested meetings on.
inline bool showsBanner(std::size_t suggestedCount) { return suggestedCount >= 2; }
// The page title: "Meetings", or "Meetings · <space>".
QString pageTitle(const std::optional<QString> &spaceName);

// ---- the card ----
enum class Tint { Orange, Indigo, Blue, Green, Purple, Gray, Teal, Secondary };
// The card's colour for the call's application, compared whole and lower-cased.
Tint accent(const QString &app);
// A term chip's colour by how new the term is.
Tint chipTint(qint64 unfamiliarity);
// The five most unfamiliar hints, ties in stored order.
std::vector<Hint> chipHints(const std::vector<Hint> &hints, std::size_t count = 5);
struct Excerpt {
    QString text;
    bool italic = false;
};
Excerpt excerpt(const MeetingRecord &meeting, bool summarizing);
// Seconds from the start to the end, or to `now` without an end; never negative.
double length(const MeetingRecord &meeting, const QDateTime &now);
// The card's start: abbreviated weekday, month, day and the locale's short time.
QString cardDate(const QDateTime &start, const QLocale &locale);
// "1,234 words", grouped for the locale.
QString wordsText(qint64 words, const QLocale &locale);

// ---- the detail ----
enum class Tab { Hints, Answers, Recap, Coaching, Transcript };
QString rawValue(Tab tab);
// Exact, case-sensitive.
std::optional<Tab> tabFrom(const QString &raw);
const std::vector<Tab> &allTabs();
std::vector<Tab> tabs(const MeetingRecord &meeting);
// The tab whose lower-cased raw value equals the stored text exactly; hints otherwise.
Tab initialTab(const QString &openTab);
Tab effectiveTab(Tab chosen, const std::vector<Tab> &offered);
QString tabLabel(Tab tab, const MeetingRecord &meeting);

struct HintGroup {
    Hint::Rating rating;
    std::vector<Hint> hints; // by time, ties in stored order
};
// The non-empty groups, likely new first.
std::vector<HintGroup> hintGroups(const std::vector<Hint> &hints);
QString groupHeading(const HintGroup &group);

// The positions of the lines that contain the search (case-insensitive), all without one.
std::vector<int> transcriptLines(const MeetingRecord::Transcript &lines, const QString &search);
// Whether the transcript shows a speaker column: the user's voice or any guess.
bool showsSpeaker(const MeetingRecord &meeting);
struct Speaker {
    QString text;     // "You", "<guess>?", or empty
    bool you = false;
    QString tooltip;  // for a guess
};
Speaker speaker(const MeetingRecord::Line &line);

// The attendees the header lists: not groups, not the user.
QStringList visibleAttendees(const QStringList &attendees, const UserProfile &profile);

// ---- the speaking card ----
// Whole seconds as minutes and two-digit seconds; minutes never roll into hours.
QString speakingClock(double seconds);
struct SpeakingTexts {
    QStringList values; // five, in order
    QStringList labels;
    std::optional<QString> fillers; // "Most used fillers: “um”, “so”"
};
SpeakingTexts speakingTexts(const SpeakingStats &stats, const QLocale &locale);

// ---- tasks ----
// A status's name in the user's language.
QString statusTitle(WorkItem::Status status);

} // namespace MeetingRules

} // namespace doduvadiv
