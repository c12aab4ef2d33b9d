/*
 * Pure decisions for the share sheet, action items and comment mentions: results depend on the
 * arguments alone, and no state is kept. For mentions, mentionQuery finds what is being typed,
 * suggestions filters people by it, and insertMention puts the chosen handle into the draft.
 * mentionRanges later finds those handles again in the finished comment.
 */
#include "model/team/SharingRules.h"

#include "base/Text.h"

namespace doduvadiv::SharingRules {

ShareContent shareContent(bool personal, bool hasRecap, bool signedIn) {
    // The order decides when several cases apply: a personal meeting without a recap gives
    // Personal, and a signed-out user sees NoRecap before being asked to sign in.
    if (personal)
        return ShareContent::Personal;
    if (!hasRecap)
        return ShareContent::NoRecap;
    return signedIn ? ShareContent::Form : ShareContent::SignIn;
}

Shares::LinkMode effectiveLink(Shares::LinkMode requested, bool shareHasLink) {
    if (requested == Shares::LinkMode::Keep && !shareHasLink)
        return Shares::LinkMode::New;
    return requested;
}

ShareInputs initialInputs(const std::optional<Shares::Mine> &share, const std::optional<QString> &activeTeam) {
    if (!share)
        return ShareInputs{activeTeam, false, false};
    return ShareInputs{share->workspace, share->withTranscript, share->hasLink};
}

bool mayMarkDone(const std::optional<Discussion::Assignment> &assignment, const QString &me, const QString &owner) {
    // Without an assignment nobody may tick the item here, not even the owner.
    if (!assignment)
        return false;
    return me == assignment->assignee.email || me == assignment->assignedBy.email || me == owner;
}

std::vector<Teams::Person> mentionable(const std::vector<Teams::Person> &people, const QString &me) {
    std::vector<Teams::Person> out;
    out.reserve(people.size());
    for (const Teams::Person &p : people)
        if (p.email != me)
            out.push_back(p);
    return out;
}

namespace {

bool isMentionBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
           c == QChar(0x0B) || c == QChar(0x0C) || c == QChar(0x85);
}

constexpr qsizetype mentionQueryLimit = 30;

} // namespace

// "hi @Ann L" gives "ann l", while "a@b" gives none because the "@" follows a letter. A lone "@"
// gives an empty query, not none, and suggestions then offers everyone up to its limit.
std::optional<QString> mentionQuery(const QString &draft) {
    const qsizetype at = draft.lastIndexOf(u'@');
    if (at < 0)
        return std::nullopt;
    if (at > 0 && !draft.at(at - 1).isSpace())
        return std::nullopt;
    const QStringView query = QStringView(draft).mid(at + 1);
    // Line breaks and spaces end the scan early, so a long draft costs little.
    qsizetype spaces = 0;
    for (QChar c : query) {
        if (isMentionBreak(c))
            return std::nullopt;
        if (c == u' ' && ++spaces > 1)
            return std::nullopt;
    }
    // size() counts UTF-16 units, so the dearer character count runs just for queries over 30
    // units. Twenty emoji of two units each make 40 units but may still pass as 20 characters.
    if (query.size() > mentionQueryLimit && Text::characterCount(query.toString()) > mentionQueryLimit)
        return std::nullopt;
    return query.toString().toLower();
}

std::vector<Teams::Person> suggestions(const std::vector<Teams::Person> &people, const QString &query,
                                       qsizetype limit) {
    std::vector<Teams::Person> out;
    for (const Teams::Person &p : people) {
        if (qsizetype(out.size()) >= limit)
            break;
        // The query must already be lower-case, as mentionQuery returns it. Names match anywhere,
        // so "an" finds "Joanna"; addresses match at their start.
        if (query.isEmpty() || p.displayName().toLower().contains(query) || p.email.startsWith(query))
            out.push_back(p);
    }
    return out;
}

namespace {

QString firstAddressPiece(const QString &email) {
    for (const QString &piece : email.split(u'@'))
        if (!piece.isEmpty())
            return piece;
    return {};
}

} // namespace

QString handle(const Teams::Person &person) { return person.name.isEmpty() ? firstAddressPiece(person.email) : person.name; }

std::optional<QString> insertMention(const QString &draft, const Teams::Person &person) {
    const qsizetype at = draft.lastIndexOf(u'@');
    if (at < 0)
        return std::nullopt;
    return draft.left(at) + u'@' + handle(person) + u' ';
}

std::vector<std::pair<qsizetype, qsizetype>> mentionRanges(const QString &body, const QStringList &mentions,
                                                           const std::vector<Teams::Person> &people) {
    std::vector<std::pair<qsizetype, qsizetype>> out;
    for (const Teams::Person &p : people) {
        if (!mentions.contains(p.email))
            continue;
        // Both forms are searched, so one person can yield ranges for the name and for the address
        // piece, and the result is not sorted by position.
        for (const QString &candidate : {p.name, firstAddressPiece(p.email)}) {
            if (candidate.isEmpty())
                continue;
            const QString needle = u'@' + candidate;
            for (qsizetype from = 0;;) {
                const qsizetype found = body.indexOf(needle, from, Qt::CaseInsensitive);
                if (found < 0)
                    break;
                out.emplace_back(found, needle.size());
                // Continues after the match, so ranges of one handle never overlap: "Ann" in "@Ann
                // and @ann" gives (0, 4) and (9, 4).
                from = found + needle.size();
            }
        }
    }
    return out;
}

} // namespace doduvadiv::SharingRules
