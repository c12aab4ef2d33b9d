/*
 * Turns glossary entries into a Markdown page: a title, an introduction with the term count and
 * date, then one bullet per term under letter headings. Entries are filtered, sorted once, and
 * then dealt into groups, so each group inherits the sorted order. The lists hold pointers into
 * the caller's entries and are used only during the call.
 */
#include "briefing/GlossaryGuide.h"

#include "base/DateStyle.h"
#include "base/Text.h"

#include <QCollator>
#include <QRegularExpression>
#include <algorithm>
#include <map>

namespace doduvadiv::GlossaryGuide {

namespace {
// "api" goes under "A", while "3D", a blank term or one starting with a symbol goes under "#".
// Converting to UCS-4 tests a whole code point, so a letter stored as a surrogate pair still
// counts as a letter.
QString groupKey(const QString &term) {
    const QString first = Text::prefix(Text::trimmedBlanks(term), 1);
    if (first.isEmpty() || !QChar::isLetter(first.toUcs4().value(0)))
        return QStringLiteral("#");
    return first.toUpper();
}

QString oneLine(const QString &text) {
    // A line break inside a meaning would split its bullet. The \r\n pair comes first in the
    // pattern so that it becomes one space, not two.
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|[\\n\\r\\x{2028}\\x{2029}]"));
    return Text::trimmedBlanks(QString(text).replace(breaks, QStringLiteral(" ")));
}
} // namespace

QString markdown(const std::vector<TermEntry> &entries, const std::optional<QString> &team, const QDateTime &date) {
    std::vector<const TermEntry *> kept;
    for (const TermEntry &e : entries)
        if (!Text::trimmedBlanks(e.explanation).isEmpty())
            kept.push_back(&e);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Terms that compare equal, such as "API" and "api", keep their input order.
    std::stable_sort(kept.begin(), kept.end(),
                     [&](const TermEntry *a, const TermEntry *b) { return collator.compare(a->term, b->term) < 0; });

    const QString title = team ? *team + QStringLiteral(" glossary") : QStringLiteral("Team glossary");
    QStringList lines{QStringLiteral("# ") + title, QString(),
                      QStringLiteral("A guide for new joiners: ") + QString::number(kept.size()) +
                          QStringLiteral(" terms and code names that come up in our meetings, and what they mean "
                                         "here. Compiled by Doduvadiv on ") +
                          DateStyle::longDate(date) + QLatin1Char('.'),
                      QString()};

    std::map<QString, std::vector<const TermEntry *>> groups; // plain text order: "#" first
    for (const TermEntry *e : kept)
        groups[groupKey(e->term)].push_back(e);
    for (const auto &[key, members] : groups) {
        lines << QStringLiteral("## ") + key << QString();
        for (const TermEntry *e : members) {
            // A research summary replaces the explanation in the output, but the filter above
            // looks at the explanation alone: a term with research and a blank explanation is left
            // out.
            const bool researched = e->research && !e->research->summary.isEmpty();
            const QString meaning = oneLine(researched ? e->research->summary : e->explanation);
            const QString source = e->source && !e->source->isEmpty()
                                       ? QStringLiteral(" *(") + *e->source + QStringLiteral(")*")
                                       : QString();
            lines << QStringLiteral("- **") + e->term + QStringLiteral("**: ") + meaning + source;
        }
        lines << QString();
    }
    return Text::trimmed(lines.join(QLatin1Char('\n'))) + QLatin1Char('\n');
}

} // namespace doduvadiv::GlossaryGuide
