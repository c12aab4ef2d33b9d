/*
 * Builds the prompt that asks a model for a team's onboarding guide, and splits the Markdown reply
 * into a title and a body. The instructions come first in the prompt, then people, glossary and
 * recaps, each list cut to a fixed number of entries so that a large team can't swell the request.
 * On the way back, parsing strips a code fence around the guide and looks for the level-1 heading
 * the instructions ask for. The two halves share no state, so that wording and the search for "# "
 * have to change together.
 */
#include "learning/OnboardingGuide.h"

#include "base/Text.h"

namespace doduvadiv::OnboardingGuide {

namespace {
constexpr size_t promptPeople = 150;
constexpr size_t promptTerms = 200;
constexpr size_t promptRecaps = 15;
constexpr qsizetype recapCharacters = 1200;
constexpr qsizetype recapPoints = 6;
constexpr qsizetype titleCharacters = 160;
const QString guideFence = QStringLiteral("```");

// The day is taken in UTC, for today's date and for recap dates alike: 23:30 on 1 March at UTC-5
// comes out as 2 March.
QString guideDate(const QDateTime &date) { return date.toUTC().date().toString(QStringLiteral("yyyy-MM-dd")); }

// Absent fields leave no stray comma: name N, department Sales and manager M, with no title, give
// "- N, Sales; reports to M".
QString guidePersonLine(const Person &p) {
    QStringList parts{p.name};
    for (const std::optional<QString> &part : {p.title, p.department})
        if (part)
            parts.append(*part);
    QString line = QStringLiteral("- ") + parts.join(QStringLiteral(", "));
    if (p.manager)
        line += QStringLiteral("; reports to ") + *p.manager;
    return line;
}

// Caps the summary's length and the number of points; the title and each point kept go in whole.
QString guideRecapText(const Recap &r) {
    QStringList lines{QStringLiteral("## ") + r.title +
                      (r.date ? QStringLiteral(" (") + guideDate(*r.date) + QLatin1Char(')') : QString())};
    if (!r.summary.isEmpty())
        lines.append(Text::prefix(r.summary, recapCharacters));
    for (const QString &point : r.keyPoints.mid(0, recapPoints))
        lines.append(QStringLiteral("- ") + point);
    return lines.join(QLatin1Char('\n'));
}
} // namespace

QString prompt(const Material &material, bool searchSources, const QDateTime &date) {
    QString instructions = QStringLiteral("Write an onboarding guide for someone joining the team \"") + material.team +
                           QStringLiteral("\". Today is ") + guideDate(date) + QStringLiteral(".\n");
    if (!material.focus.isEmpty())
        instructions += QStringLiteral("It's for: ") + material.focus + QStringLiteral(". Tailor it to that role.\n");
    // The sentence is left open here: the clause about connected tools may follow, and the literal
    // after it begins with the full stop.
    instructions += QStringLiteral("\nUse only the material below");
    if (searchSources)
        instructions += QStringLiteral(" and what you find in the connected tools (onboarding docs, team wiki pages, "
                                       "process docs)");
    instructions += QStringLiteral(
        ". Don't invent people, numbers, dates, tools or processes. Leave out anything personal or sensitive (pay, "
        "performance, health, credentials, private conversations). If the material is thin on a topic, skip that "
        "section rather than padding it.\n\nWrite Markdown, friendly and direct, second person (\"you\"). Start with "
        "a level-1 heading that is the guide's title. Then, as far as the material allows:\n- A short welcome: what "
        "the team does and what matters most right now (2-3 sentences).\n- Who's who: people grouped by department "
        "or team, with their role and what to ask them about.\n- Words you'll hear: the team's terms with one-line "
        "meanings, most important first.\n- What the team is working on: current projects, customers and decisions "
        "from the recent recaps.\n- How the team works: recurring meetings and rhythms you can tell from the recap "
        "titles and dates.\n- Your first week: a checklist (\"- [ ] ...\") of concrete things to read, people to meet "
        "and meetings to join.\n- Good questions to ask in your first 1:1s.\nKeep it under 1,200 words. Reply with "
        "the guide only.");

    // A list gets its section only when it has entries, so no heading stands over nothing; the
    // join at the end puts a blank line between sections.
    QStringList sections{instructions};
    if (!material.people.empty()) {
        QStringList lines;
        for (size_t i = 0; i < std::min(promptPeople, material.people.size()); ++i)
            lines.append(guidePersonLine(material.people[i]));
        sections.append(QStringLiteral("People on the team:\n") + lines.join(QLatin1Char('\n')));
    }
    if (!material.terms.empty()) {
        QStringList lines;
        for (size_t i = 0; i < std::min(promptTerms, material.terms.size()); ++i)
            lines.append(QStringLiteral("- ") + material.terms[i].term + QStringLiteral(": ") + material.terms[i].meaning);
        sections.append(QStringLiteral("The team glossary:\n") + lines.join(QLatin1Char('\n')));
    }
    if (!material.recaps.empty()) {
        QStringList recaps;
        // Takes recaps from the front without sorting, so it's the caller's newest-first order
        // that makes the oldest drop out: of 20, the last 5 are left out.
        for (size_t i = 0; i < std::min(promptRecaps, material.recaps.size()); ++i)
            recaps.append(guideRecapText(material.recaps[i]));
        sections.append(QStringLiteral("Recaps the team shared, newest first:\n") + recaps.join(QStringLiteral("\n\n")));
    }
    return sections.join(QStringLiteral("\n\n"));
}

Parsed parse(const QString &reply, const QString &fallbackTitle) {
    QString body = Text::trimmed(reply);
    if (body.startsWith(guideFence)) {
        QStringList lines = body.split(QLatin1Char('\n'));
        // The opening fence may carry a language word, so its whole line goes. The closing fence
        // is cut only when it ends the text.
        lines.removeFirst();
        body = lines.join(QLatin1Char('\n'));
        if (body.endsWith(guideFence))
            body.chop(guideFence.size());
        body = Text::trimmed(body);
    }
    QString title;
    // The space in "# " keeps "## Who's who" from matching. The first level-1 heading decides even
    // when it's blank: the title then stays empty and fallbackTitle is used. The heading itself
    // stays in the body.
    for (const QString &line : body.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.startsWith(QStringLiteral("# "))) {
            title = Text::prefix(Text::trimmedBlanks(line.mid(2)), titleCharacters);
            break;
        }
    return Parsed{title.isEmpty() ? fallbackTitle : title, body};
}

} // namespace doduvadiv::OnboardingGuide
