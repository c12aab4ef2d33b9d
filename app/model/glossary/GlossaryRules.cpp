/*
 * Decides which glossary terms are listed and how the page words its title, filters and team
 * terms. A search over entries folds both sides once and then compares exactly: FoldedEntries
 * holds the texts, FoldedSearch the typed words, and caseFolded() must prepare both or matches are
 * missed. Team terms are compared directly through containsText() instead.
 */
#include "model/glossary/GlossaryRules.h"

#include <QCoreApplication>

namespace doduvadiv::GlossaryRules {

// The strings are stored, so they are not translated; rewording one makes a choice stored earlier
// read back as Learn.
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
    // The comparison is exact, so "known" in lower case does not match "Known" and gives Learn.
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
        // A term rated ProbablyKnown but not marked known is in neither Learn nor Known; it shows
        // under All.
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

QString caseFolded(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A surrogate pair is folded as one code point, since its halves have no case of their
        // own: U+10400 becomes U+10428. A lone surrogate takes the other branch and stays as it
        // is.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t f = QChar::toCaseFolded(QChar::surrogateToUcs4(c, text[i + 1]));
            out += QChar(QChar::highSurrogate(f));
            out += QChar(QChar::lowSurrogate(f));
            ++i;
        } else {
            out += QChar(char16_t(QChar::toCaseFolded(char32_t(c.unicode()))));
        }
    }
    return out;
}

// The matcher is built from m_folded, which works because m_folded is declared before it. It can
// be case-sensitive as both sides are already folded.
FoldedSearch::FoldedSearch(const QString &search)
    : m_folded(caseFolded(search)), m_matcher(m_folded, Qt::CaseSensitive) {}

FoldedEntries::FoldedEntries(const std::vector<TermEntry> &entries) {
    qsizetype length = 0;
    // Folding keeps the length, so the sum of the unfolded sizes is enough for the whole text
    // without growing it.
    for (const TermEntry &e : entries)
        length += e.term.size() + e.explanation.size();
    m_text.reserve(length);
    m_ends.reserve(entries.size() * 2);
    for (const TermEntry &e : entries) {
        m_text += caseFolded(e.term);
        m_ends.push_back(m_text.size());
        m_text += caseFolded(e.explanation);
        m_ends.push_back(m_text.size());
    }
}

bool FoldedEntries::holds(size_t i, const FoldedSearch &search) const {
    if (search.isEmpty())
        return true;
    // With "api", "door", "sla" and "promise" the ends are 3, 7, 10 and 17, so entry 1 has its
    // term at 7 to 10 and its explanation at 10 to 17.
    const qsizetype start = i == 0 ? 0 : m_ends[2 * i - 1], middle = m_ends[2 * i], end = m_ends[2 * i + 1];
    const QStringView text(m_text);
    // The two parts are searched apart: in the joined "apidoor" a search for "id" would match
    // across the border.
    return search.in(text.sliced(start, middle - start)) || search.in(text.sliced(middle, end - middle));
}

bool matches(const TermEntry &entry, const QString &search) { return FoldedEntries({entry}).holds(0, FoldedSearch(search)); }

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
    // Emails are compared, not names, so two people with the same display name still count as
    // different.
    if (term.updatedBy.email != term.addedBy.email)
        return QCoreApplication::translate("TeamGlossaryList", "Added by %1 · edited by %2")
            .arg(adder, term.updatedBy.displayName());
    return QCoreApplication::translate("TeamGlossaryList", "Added by %1").arg(adder);
}

} // namespace doduvadiv::GlossaryRules
