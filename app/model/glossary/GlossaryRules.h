#pragma once

#include "records/Space.h"
#include "records/TermEntry.h"
#include "team/TeamTools.h"

#include <QList>
#include <QString>
#include <QStringMatcher>
#include <optional>
#include <vector>

namespace doduvadiv {

// Which terms the glossary lists; the raw values are what "glossaryFilter" stores.
enum class GlossaryFilter { Learn, All, Known, Team };

// The glossary page's rules, apart from any widget: the filter and its
// segments, the search, the title, and the team glossary's editor checks.
// Pure; any thread.
namespace GlossaryRules {

inline const QString filterKey = QStringLiteral("glossaryFilter");

QString rawValue(GlossaryFilter filter);
// Anything but the four raw values reads as "To learn".
GlossaryFilter fromRawValue(const QString &raw);
// The segments offered: "Team" only while a team is active.
QList<GlossaryFilter> segments(bool teamActive);
int filterWidth(bool teamActive);

bool keeps(const TermEntry &entry, GlossaryFilter filter);
// The text as typed (a blank is a real search) in the term or the explanation, ignoring case.
bool matches(const TermEntry &entry, const QString &search);
// A search folded once and prepared for the many rows it is looked for in
// (a skip table: a keystroke reads thousands of explanations).
class FoldedSearch {
public:
    FoldedSearch() = default;
    explicit FoldedSearch(const QString &search);
    bool isEmpty() const { return m_folded.isEmpty(); }
    // Whether a text folded the same way holds it.
    bool in(QStringView foldedText) const { return m_matcher.indexIn(foldedText) >= 0; }
    // Whether every text this search is in holds `shorter` too.
    bool holds(const FoldedSearch &shorter) const { return m_folded.contains(shorter.m_folded); }

private:
    QString m_folded;
    QStringMatcher m_matcher;
};
// Entries as that search compares them (caseFolded), kept per index revision
// so a keystroke folds only what was typed. They sit back to back in one
// text: a keystroke reads them all, and in one run they come from the cache
// instead of from thousands of allocations.
class FoldedEntries {
public:
    FoldedEntries() = default;
    explicit FoldedEntries(const std::vector<TermEntry> &entries);
    // Whether entry `i`'s term or explanation holds the search.
    bool holds(size_t i, const FoldedSearch &search) const;

private:
    QString m_text;
    std::vector<qsizetype> m_ends; // where each term, then its explanation, ends
};
// Filter, then search; the index's order stays.
std::vector<TermEntry> entries(const std::vector<TermEntry> &all, GlossaryFilter filter, const QString &search);

// "Glossary", or "Glossary · <space>".
QString title(const std::optional<Space> &space);

// The one case-insensitive "contains" the glossary and people searches share.
bool containsText(const QString &text, const QString &search);
// Every code point case-folded (simple folding, the length kept): a plain
// contains on two folded texts answers as containsText, so a list folds its
// rows once and each search only what was typed.
QString caseFolded(const QString &text);

// Team glossary: the active team's terms the search keeps, in stored order.
std::vector<TeamTools::Term> teamTermsShown(const std::vector<TeamTools::Term> &terms, const QString &search);
// A meaning of only line breaks would be sent empty: both fields must hold
// something once trimmed of every kind of white space.
bool canSaveTeamTerm(const QString &term, const QString &meaning);
// "Added by A", or "Added by A · edited by B" when someone else changed it last.
QString addedByLine(const TeamTools::Term &term);

} // namespace GlossaryRules
} // namespace doduvadiv
