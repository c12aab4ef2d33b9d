/*
 * Turns team records into the short texts, orders and sizes the Team page shows. The functions
 * keep no state, so each result follows from the arguments and, for the worded ones, the installed
 * translation. Texts go through pageText, which looks them up in the "TeamPage" context, and nouns
 * with a number go through counted. The notes filter is served by three functions that must agree
 * on its values: title names it, keeps applies it and emptyNotesText explains an empty list.
 */
#include "model/team/TeamPageRules.h"

#include "model/kit/Counted.h"

#include <QCoreApplication>
#include <QHash>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace doduvadiv::TeamPageRules {

namespace {
QString pageText(const char *text) { return QCoreApplication::translate("TeamPage", text); }

// The first user-perceived character (an accent's marks, an emoji's joiners kept).
QString firstGraphemeOf(const QString &text) {
    // An empty text has no next boundary and gives -1, so the whole, empty text is returned below.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return text.left(end > 0 ? end : text.size());
}
} // namespace

QString initials(const QString &text) {
    if (text.contains(u'@'))
        return firstGraphemeOf(text).toUpper();
    QString letters;
    int words = 0;
    // Skipping empty parts keeps doubled blanks from counting as words: "ada  king noel" gives
    // "AK", and an empty text gives no letters.
    for (const QString &piece : text.split(u' ', Qt::SkipEmptyParts)) {
        letters += firstGraphemeOf(piece);
        if (++words == 2)
            break;
    }
    return letters.toUpper();
}

double hue(const QString &name) {
    // FNV-1a over the UTF-16 units: stable across runs, unlike qHash's seed.
    quint64 h = 14695981039346656037ull;
    for (const QChar c : name) {
        h ^= c.unicode();
        h *= 1099511628211ull;
    }
    // Read as signed, the hash leaves a remainder from -359 to 359. Dropping the sign gives at
    // most 359 / 360, so 1.0 is never reached.
    const qint64 r = qint64(h) % 360;
    return double(r < 0 ? -r : r) / 360.0;
}

QString counted(qint64 n, const QString &one, const QString &many) { return doduvadiv::counted(n, one, many); }

QString pulseLine(qint64 members, const TeamActivity::Pulse &pulse, qint64 terms) {
    QStringList parts{counted(members, pageText("member"), pageText("members")),
                      counted(pulse.notesThisWeek, pageText("note shared this week"), pageText("notes shared this week")),
                      counted(terms, pageText("team term"), pageText("team terms"))};
    if (pulse.topSharer)
        parts << pageText("Top sharer: %1").arg(*pulse.topSharer);
    return parts.join(QStringLiteral("  \u00B7  "));
}

bool memberBefore(const Teams::Member &a, const Teams::Member &b) {
    // Rows with the same flag fall through to the names; equal names give false both ways, as a
    // sort's comparison must.
    if (a.you != b.you)
        return a.you;
    // QString's operator< compares UTF-16 units; code points order surrogates above the BMP.
    const QList<uint> x = a.displayName().toUcs4(), y = b.displayName().toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

std::vector<std::pair<QString, qint64>> orgGroups(const OrgChart &chart, qsizetype limit) {
    std::vector<std::pair<QString, qint64>> groups;
    // Maps a department key to its group's index, which stays right while the vector grows and
    // moves its elements.
    QHash<QString, size_t> at;
    const QString other = pageText("Other");
    for (const OrgChart::Member &m : chart.members) {
        // A missing department and the literal text "Other" are told apart by the key.
        const QString key = m.department ? QStringLiteral("d:") + *m.department : QStringLiteral("-");
        const auto found = at.constFind(key);
        if (found != at.constEnd()) {
            ++groups[*found].second;
            continue;
        }
        at.insert(key, groups.size());
        groups.emplace_back(m.department ? *m.department : other, 1);
    }
    // Sorted before the cut, so the largest groups survive: Sales 2, Ops 5, Legal 2 with a limit
    // of 2 leaves Ops, Sales.
    std::stable_sort(groups.begin(), groups.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    if (qsizetype(groups.size()) > limit)
        groups.resize(size_t(limit));
    return groups;
}

int inviteHeight(qsizetype entries, bool problem) {
    // Three entries and a problem give 210 + 96 + 56 = 362; ten entries without one give 530, held
    // at 520.
    const qint64 h = 210 + 32 * qint64(entries) + (problem ? 56 : 0);
    return int(std::min<qint64>(h, 520));
}

QString triggerTitle(TeamTools::Trigger trigger) {
    // The last case breaks to the final return, which thus also answers for a value outside the
    // enumerators.
    switch (trigger) {
    case TeamTools::Trigger::RecapShared:
        return pageText("A recap is shared with the team");
    case TeamTools::Trigger::ItemAssigned:
        break;
    }
    return pageText("An action item is assigned");
}

QString lastRunText(const TeamTools::Run &run) {
    return run.ok ? pageText("Last run: ") + run.subject : pageText("Last run failed: ") + run.detail;
}

QString assignedCaption(const Discussion::Assigned &item) {
    // Both values go in with one arg call, so a "%2" inside a meeting title stays as typed.
    return pageText("From \u201C%1\u201D \u00B7 assigned by %2").arg(item.title, item.assignedBy.displayName());
}

QString title(NotesFilter filter) {
    switch (filter) {
    case NotesFilter::All:
        return pageText("All");
    case NotesFilter::Teammates:
        return pageText("From teammates");
    case NotesFilter::Mine:
        break;
    }
    return pageText("Mine");
}

bool keeps(NotesFilter filter, const Shares::Listed &recap) {
    switch (filter) {
    case NotesFilter::All:
        return true;
    case NotesFilter::Teammates:
        return !recap.mine;
    case NotesFilter::Mine:
        break;
    }
    return recap.mine;
}

QString emptyNotesText(NotesFilter filter) {
    return filter == NotesFilter::Mine ? pageText("Open a meeting and press Share to send its recap to the team.")
                                       : pageText("Nothing shared yet. Recaps your teammates share show up here.");
}

} // namespace doduvadiv::TeamPageRules
