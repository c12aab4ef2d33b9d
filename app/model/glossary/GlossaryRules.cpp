#include "model/glossary/GlossaryRules.h"

#include <QCoreApplication>

namespace doduvadiv::GlossaryRules {

QString rawValue(GlossaryFilter filter) {
    switch (filter) {
    case GlossaryFilter::Learn:
        return QStringLiteral("To learn");
    case GlossaryFilter::All:
        return QStringLiteral("All");
    case GlossaryFilter::Known:
        return QStringLiteral("Known");
    case GlossaryFilter::Team:
        return QStringLiteral("Team");
    }
    return QStringLiteral("To learn");
}

GlossaryFilter fromRawValue(const QString &raw) {
    for (GlossaryFilter f : {GlossaryFilter::Learn, GlossaryFilter::All, GlossaryFilter::Known, GlossaryFilter::Team})
        if (rawValue(f) == raw)
            return f;
    return GlossaryFilter::Learn;
}

QList<GlossaryFilter> segments(bool teamActive) {
    QList<GlossaryFilter> out{GlossaryFilter::Learn, GlossaryFilter::All, GlossaryFilter::Known};
    if (teamActive)
        out << GlossaryFilter::Team;
    return out;
}

int filterWidth(bool teamActive) { return teamActive ? 520 : 420; }

bool keeps(const TermEntry &entry, GlossaryFilter filter) {
    switch (filter) {
    case GlossaryFilter::Learn:
        return !entry.known && entry.rating != Hint::Rating::ProbablyKnown;
    case GlossaryFilter::Known:
        return entry.known;
    case GlossaryFilter::All:
    case GlossaryFilter::Team:
        return true;
    }
    return true;
}

bool containsText(const QString &text, const QString &search) { return text.contains(search, Qt::CaseInsensitive); }

bool matches(const TermEntry &entry, const QString &search) {
    return search.isEmpty() || containsText(entry.term, search) || containsText(entry.explanation, search);
}

std::vector<TermEntry> entries(const std::vector<TermEntry> &all, GlossaryFilter filter, const QString &search) {
    std::vector<TermEntry> out;
    for (const TermEntry &e : all)
        if (keeps(e, filter) && matches(e, search))
            out.push_back(e);
    return out;
}

QString title(const std::optional<Space> &space) {
    if (!space)
        return QCoreApplication::translate("GlossaryView", "Glossary");
    return QCoreApplication::translate("GlossaryView", "Glossary · %1").arg(space->name);
}

std::vector<TeamTools::Term> teamTermsShown(const std::vector<TeamTools::Term> &terms, const QString &search) {
    std::vector<TeamTools::Term> out;
    for (const TeamTools::Term &t : terms)
        if (search.isEmpty() || containsText(t.term, search) || containsText(t.meaning, search))
            out.push_back(t);
    return out;
}

bool canSaveTeamTerm(const QString &term, const QString &meaning) {
    return !term.trimmed().isEmpty() && !meaning.trimmed().isEmpty();
}

QString addedByLine(const TeamTools::Term &term) {
    const QString adder = term.addedBy.displayName();
    if (term.updatedBy.email != term.addedBy.email)
        return QCoreApplication::translate("TeamGlossaryList", "Added by %1 · edited by %2")
            .arg(adder, term.updatedBy.displayName());
    return QCoreApplication::translate("TeamGlossaryList", "Added by %1").arg(adder);
}

} // namespace doduvadiv::GlossaryRules
