/*
 * Decides what the people screens show from the people met, their notes and the org chart, working
 * from its arguments alone and keeping no state. withChart() adds chart members to the people met,
 * and personFor() finds the person met for a chart member; both compare lower-cased addresses and
 * normalized names, so a change to one has to be made in the other. The text functions fall
 * through from the most telling source to the least, and end at "No meetings yet" where nothing is
 * known.
 */
#include "model/people/PeopleRules.h"

#include "model/glossary/GlossaryRules.h"
#include "model/kit/Counted.h"

#include "base/Text.h"
#include "memory/PeopleIndex.h"

#include <QCoreApplication>
#include <QSet>

namespace doduvadiv::PeopleRules {

namespace {
// Translated at each call, so the text follows the translator installed by then.
QString notMetYet() { return QCoreApplication::translate("PeopleRules", "No meetings yet"); }
} // namespace

// A missing address folds to an empty string, which no non-empty search can match.
FoldedPerson folded(const Person &person) {
    return {GlossaryRules::caseFolded(person.name), GlossaryRules::caseFolded(person.email.value_or(QString()))};
}

// The three texts must be folded already, as nothing is folded here. An empty search matches
// everyone.
bool matchesFolded(const FoldedPerson &person, const QString &foldedAbout, const QString &foldedSearch) {
    return foldedSearch.isEmpty() || person.name.contains(foldedSearch) || person.email.contains(foldedSearch) ||
           foldedAbout.contains(foldedSearch);
}

bool matches(const Person &person, const QString &about, const QString &search) {
    return matchesFolded(folded(person), GlossaryRules::caseFolded(about), GlossaryRules::caseFolded(search));
}

int detailRow(qsizetype count, const std::function<QString(qsizetype)> &idAt, const std::optional<QString> &selection) {
    if (count == 0)
        return -1;
    // A selection that is no longer among the shown rows, say after a search narrowed them, falls
    // through to row 0.
    if (selection)
        for (qsizetype i = 0; i < count; ++i)
            if (idAt(i) == *selection)
                return int(i);
    return 0;
}

int detailRow(const std::vector<Person> &shown, const std::optional<QString> &selection) {
    return detailRow(qsizetype(shown.size()), [&](qsizetype i) { return shown[size_t(i)].id; }, selection);
}

// People met keep their order and come first. Only ids grows during the loop, so two chart members
// who share a name but have different addresses both stay, while a second one with the same id is
// dropped.
std::vector<Person> withChart(std::vector<Person> met, const OrgChart &chart, const UserProfile &profile) {
    // Keyed as personFor() compares, so a chart of thousands costs one pass.
    QSet<QString> emails, names, ids;
    for (const Person &p : met) {
        if (p.email)
            emails.insert(p.email->toLower());
        names.insert(Text::normalizedKey(p.name));
        ids.insert(p.id);
    }
    std::vector<Person> unmet;
    for (const OrgChart::Member &m : chart.members) {
        const std::optional<QString> email = m.email ? std::optional(m.email->toLower()) : std::nullopt;
        const QString name = Text::normalizedKey(m.name);
        // Any one match is enough: a member with a new address but the name of someone met counts
        // as met.
        if ((email && emails.contains(*email)) || names.contains(name) || PeopleIndex::isMe(m.name, email, profile))
            continue;
        // The people index's own key, so a first meeting keeps the same person.
        const QString id = email.value_or(name);
        // An empty id could not tell one row from another, so such a member is left out.
        if (id.isEmpty() || ids.contains(id))
            continue;
        ids.insert(id);
        unmet.push_back(Person{id, m.name, email, {}, QDateTime(), {}});
    }
    // Compares code units, so "Zoe" sorts before "adam"; members with equal names keep the chart's
    // order.
    std::stable_sort(unmet.begin(), unmet.end(), [](const Person &a, const Person &b) { return a.name < b.name; });
    met.insert(met.end(), std::make_move_iterator(unmet.begin()), std::make_move_iterator(unmet.end()));
    return met;
}

QString meetingsTogether(qsizetype count) {
    return counted(count, u"meeting", u"meetings") + QStringLiteral(" together");
}

QString subtitle(const Person &person, const std::optional<PersonNote> &note, const std::optional<OrgChart> &chart) {
    if (note)
        if (const auto role = note->role())
            return *role;
    const std::optional<OrgChart::Member> member = chart ? chart->member(person.email, person.name) : std::nullopt;
    if (member && member->title)
        return *member->title;
    if (!person.meetingIDs.isEmpty())
        return meetingsTogether(person.meetingIDs.size());
    // Reached only without a role, a title or meetings, so a team never hides the count of
    // meetings.
    if (member)
        if (QString team = teamText(*member); !team.isEmpty())
            return team;
    return notMetYet();
}

std::optional<QString> roleLine(const std::optional<PersonNote> &note, const std::optional<OrgChart::Member> &member) {
    if (note)
        if (auto role = note->role())
            return role;
    if (member && member->title)
        return member->title;
    return std::nullopt;
}

// "Sales" and "EMEA" give "Sales › EMEA"; with one of them missing, the other stands alone without
// a separator.
QString teamText(const OrgChart::Member &member) {
    QStringList parts;
    for (const std::optional<QString> &part : {member.department, member.team})
        if (part && !part->isEmpty())
            parts << *part;
    return parts.join(QStringLiteral(" \u203A "));
}

QString memberLabel(const OrgChart::Member &member) {
    if (member.title)
        return member.name + QStringLiteral(" \u00B7 ") + *member.title;
    return member.name;
}

// Each person is tried by address and by name before the next one, so the earliest in the list to
// pass either test is returned, as a copy. With an address missing on either side only the name
// counts.
std::optional<Person> personFor(const OrgChart::Member &member, const std::vector<Person> &people) {
    const QString name = Text::normalizedKey(member.name);
    for (const Person &p : people) {
        if (p.email && member.email && p.email->compare(*member.email, Qt::CaseInsensitive) == 0)
            return p;
        if (Text::normalizedKey(p.name) == name)
            return p;
    }
    return std::nullopt;
}

// "Likes tea [Mail] a lot" becomes "Likes tea ", the source "[Mail]" and " a lot". Joined again,
// the pieces give back the whole item; an empty item gives no pieces.
QList<Piece> styled(const QString &item) {
    QList<Piece> out;
    qsizetype at = 0;
    while (true) {
        const qsizetype open = item.indexOf(QLatin1Char('['), at);
        // The first closing bracket ends a source, so "[a [b] c" gives "[a [b]" and " c". An
        // opening bracket that is never closed stays in the plain text.
        const qsizetype close = open < 0 ? -1 : item.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0)
            break;
        if (open > at)
            out.append({item.mid(at, open - at), false});
        out.append({item.mid(open, close - open + 1), true});
        at = close + 1;
    }
    if (at < item.size())
        out.append({item.mid(at), false});
    return out;
}

// lastMet is used only when there are meetings, so it may be empty for someone not met.
QString countLine(const Person &person, const QString &lastMet) {
    if (person.meetingIDs.isEmpty())
        return notMetYet();
    return meetingsTogether(person.meetingIDs.size()) + QStringLiteral(" \u00B7 last ") + lastMet;
}

QString owedLine(const Person &person) {
    const qsizetype n = person.openTaskIDs.size();
    if (n == 0)
        return QString();
    return QStringLiteral("You owe ") + person.firstName() + QLatin1Char(' ') + counted(n, u"task", u"tasks");
}

} // namespace doduvadiv::PeopleRules
