#pragma once

#include "team/Discussion.h"
#include "team/Shares.h"
#include "team/Teams.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace doduvadiv::SharingRules {

// ---- the share sheet ----

// What the sheet shows between its title and its buttons.
enum class ShareContent { Personal, Form, SignIn, NoRecap };
ShareContent shareContent(bool personal, bool hasRecap, bool signedIn);

// The link mode a save sends: "keep" becomes "new" only when the share has
// no link at all; a live link whose address this computer never stored is
// kept, not silently replaced.
Shares::LinkMode effectiveLink(Shares::LinkMode requested, bool shareHasLink);
// After a successful save: a new link stays open to show (and copy) it.
inline bool closesAfter(Shares::LinkMode effective) { return effective != Shares::LinkMode::New; }

// The sheet's inputs when it opens: the share's, else the active team.
struct ShareInputs {
    std::optional<QString> workspace;
    bool withTranscript = false;
    bool linkOn = false;
    bool operator==(const ShareInputs &) const = default;
};
ShareInputs initialInputs(const std::optional<Shares::Mine> &share, const std::optional<QString> &activeTeam);

// "Share" / "Update" is pressable.
inline bool canSave(bool working, const std::optional<QString> &workspace, bool linkOn) {
    return !working && (workspace || linkOn);
}

// ---- action items ----

// The assignee, the assigner or the recap's owner may tick an assigned item.
bool mayMarkDone(const std::optional<Discussion::Assignment> &assignment, const QString &me, const QString &owner);

// ---- mentions ----

// The people a comment can mention: the discussion's, without the user
// (exact address match).
std::vector<Teams::Person> mentionable(const std::vector<Teams::Person> &people, const QString &me);

// The mention being typed at the end of the draft, lower-cased: the text
// after its last "@" (which starts the draft or follows white space), at
// most 30 characters, no line break, at most one space. None otherwise.
std::optional<QString> mentionQuery(const QString &draft);

// Who a query offers, in the people's order, at most `limit`.
inline constexpr qsizetype suggestionLimit = 6;
std::vector<Teams::Person> suggestions(const std::vector<Teams::Person> &people, const QString &query,
                                       qsizetype limit = suggestionLimit);

// What follows "@" for a person: the name, else the address's first
// non-empty piece between "@"s.
QString handle(const Teams::Person &person);

// The draft with everything from its last "@" on replaced by "@", the
// person's handle and one space; none when the draft has no "@".
std::optional<QString> insertMention(const QString &draft, const Teams::Person &person);

// The ranges (start, length) of a comment's body to emphasise: "@" and a
// mentioned person's name or address piece, any letter case, wherever it
// occurs, in the order they are found per person and handle.
std::vector<std::pair<qsizetype, qsizetype>> mentionRanges(const QString &body, const QStringList &mentions,
                                                           const std::vector<Teams::Person> &people);

} // namespace doduvadiv::SharingRules
