#include "audio/SpeakerGuess.h"
#include "audio/CodeUnits.h"

#include "audio/EchoFilter.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>
#include <string_view>
#include <type_traits>

namespace doduvadiv::SpeakerGuess {

const QString nameFirstPattern = QStringLiteral(
    "\\b(\\p{Lu}[\\p{L}'-]+),? (?:uh,? |um,? )?(?:take it away|you(?:'re| are) up|go ahead|you can "
    "(?:go|take|start|share|kick)|(?:if|do) you want to (?:go|get started|start|kick|share|take)|i don't know if you "
    "want to)");
const QString nameLastPattern = QStringLiteral(
    "\\b(?:over to|pass(?:ing)? it (?:over )?to|hand(?:ing)? (?:it )?(?:over )?to|let'?s (?:go|start) with|let'?s "
    "hear from|next up(?: is)?,?) (\\p{Lu}[\\p{L}'-]+)");
const QString unnamedPattern = QStringLiteral(
    "(?i)\\b(?:take it away|you(?:'re| are) up|you can (?:go on|go ahead|take it|start|share)|over to you)\\b");
const QStringList stopWords = {QStringLiteral("So"),   QStringLiteral("If"),   QStringLiteral("And"),
                               QStringLiteral("Then"), QStringLiteral("Okay"), QStringLiteral("Yeah"),
                               QStringLiteral("Yes"),  QStringLiteral("All"),  QStringLiteral("The")};

namespace {
// The name patterns run case-insensitively, so a name position may hold a
// lower-case word too (the upper-case test below then skips it). PCRE keeps
// \p{Lu} upper-case only even then, so the name's first letter is any letter.
QRegularExpression namePattern(const QString &text) {
    QString p = text;
    p.replace(QStringLiteral("(\\p{Lu}"), QStringLiteral("(\\p{L}"));
    return QRegularExpression(p, QRegularExpression::CaseInsensitiveOption |
                                     QRegularExpression::UseUnicodePropertiesOption);
}

const QRegularExpression &nameFirst() {
    static const QRegularExpression re = namePattern(nameFirstPattern);
    return re;
}
const QRegularExpression &nameLast() {
    static const QRegularExpression re = namePattern(nameLastPattern);
    return re;
}
const QRegularExpression &unnamed() {
    static const QRegularExpression re(unnamedPattern, QRegularExpression::UseUnicodePropertiesOption);
    return re;
}
} // namespace

namespace {
// Which ASCII units \w holds, and the first two letters of each phrase
// below in any case, as bits over pairs of ASCII units: a word's start is
// looked at closer only when its first two units begin a phrase.
struct Screen {
    std::array<quint64, 128 * 128 / 64> pairs{};
    std::array<bool, 128> word{};
    constexpr Screen() {
        for (const char *p : {"aw", "ah", "ar", "re", "ne", "yo", "wa", "ov", "pa", "ha", "le"})
            for (const unsigned a : {unsigned(p[0]), unsigned(p[0]) - 32})
                for (const unsigned b : {unsigned(p[1]), unsigned(p[1]) - 32}) {
                    const unsigned at = a << 7 | b;
                    pairs[at / 64] |= quint64(1) << (at % 64);
                }
        for (unsigned c = 0; c < 128; ++c)
            word[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }
    // Both below 128.
    bool pair(unsigned a, unsigned b) const {
        const unsigned at = a << 7 | b;
        return (pairs[at / 64] >> (at % 64)) & 1;
    }
};
constexpr Screen screen;

// Whether an ASCII text holds none of the phrases every hand-off pattern
// needs, each at a word's start (after a space, an apostrophe or at \b), in
// any case: such a text is no hand-off, and most lines are such. One pass,
// on UTF-16 or UTF-8 alike. The patterns match case-insensitively over
// Unicode, where "s" matches "ſ" and "k" the Kelvin sign: texts beyond ASCII
// always go to them.
template <typename Unit> bool plainlyNoHandoff(const Unit *text, qsizetype length) {
    const auto lower = [](unsigned c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    const auto at = [&](qsizetype i, std::string_view phrase) {
        if (length - i < qsizetype(phrase.size()))
            return false;
        for (size_t k = 1; k < phrase.size(); ++k)
            if (lower(unsigned(text[i + qsizetype(k)])) != unsigned(uchar(phrase[k])))
                return false;
        return true;
    };
    // Without a branch per unit: a unit beyond ASCII is only noted (the
    // answer is then false whatever else is found), and the closer look is
    // taken at the few word starts the pair table names.
    unsigned seen = 0;
    bool inWord = false;
    for (qsizetype i = 0; i + 2 < length; ++i) {
        const unsigned u = unsigned(text[i]), next = unsigned(text[i + 1]);
        seen |= u | next;
        const bool word = screen.word[u & 0x7f];
        const bool look = word & !inWord & screen.pair(u & 0x7f, next & 0x7f);
        inWord = word;
        if (!look)
            continue;
        // "you're up" holds "re up", "you are up" "are up".
        bool found = false;
        switch (lower(u)) {
        case 'a': found = at(i, "away") || at(i, "ahead") || at(i, "are up"); break;
        case 'r': found = at(i, "re up"); break;
        case 'n': found = at(i, "next up"); break;
        case 'y': found = at(i, "you can"); break;
        case 'w': found = at(i, "want to"); break;
        case 'o': found = at(i, "over to"); break;
        case 'p': found = at(i, "pass"); break;
        case 'h': found = at(i, "hand"); break;
        case 'l': found = at(i, "let"); break;
        default: break;
        }
        if (found)
            return false;
    }
    // Every phrase is longer than two units: the last two are only looked at for ASCII.
    for (qsizetype i = std::max<qsizetype>(0, length - 2); i < length; ++i)
        seen |= unsigned(text[i]);
    return seen < 0x80;
}

bool plainlyNoHandoff(QAnyStringView text) {
    return scanCodeUnits(text, [](const auto *units, qsizetype length) { return plainlyNoHandoff(units, length); });
}

Handoff handoffOf(QAnyStringView view) {
    if (plainlyNoHandoff(view))
        return {};
    const QString text = view.toString();
    for (const QRegularExpression *re : {&nameFirst(), &nameLast()}) {
        if (!re->isValid())
            continue;
        auto it = re->globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            const QString name = m.captured(1);
            if (name.isEmpty())
                continue;
            if (!name.at(0).isUpper())
                continue;
            if (stopWords.contains(name))
                continue;
            return {Handoff::Kind::Named, name};
        }
    }
    if (unnamed().isValid() && unnamed().match(text).hasMatch())
        return {Handoff::Kind::Unnamed, {}};
    return {};
}
} // namespace

Handoff handoff(const QString &text) { return handoffOf(text); }

std::vector<MeetingRecord::Line> apply(const std::vector<MeetingRecord::Line> &lines, const QStringList &names) {
    const std::vector<std::optional<QString>> guessed = guesses(EchoFilter::viewsOf(lines), names);
    std::vector<MeetingRecord::Line> out = lines;
    for (size_t i = 0; i < out.size(); ++i)
        if (!out[i].isYou())
            out[i].guess = guessed[i];
    return out;
}

std::vector<std::optional<QString>> guesses(std::span<const EchoFilter::LineView> lines, const QStringList &names) {
    // First name → first piece as written; a first name standing for two
    // different full names is dropped. A one-word entry or a repeat of the
    // same full name does not make it ambiguous.
    QHash<QString, QString> firstNames;
    QHash<QString, QSet<QString>> fullNames;
    for (const QString &name : names) {
        const QStringList pieces = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (pieces.isEmpty())
            continue;
        const QString key = pieces.first().toLower();
        if (key.size() < 2)
            continue;
        firstNames.insert(key, pieces.first());
        if (pieces.size() > 1)
            fullNames[key].insert(pieces.join(QLatin1Char(' ')).toLower());
    }
    for (auto it = fullNames.cbegin(); it != fullNames.cend(); ++it)
        if (it.value().size() > 1)
            firstNames.remove(it.key());

    std::vector<std::optional<QString>> out(lines.size());
    std::optional<QString> pending;
    for (size_t i = 0; i < lines.size(); ++i) {
        const EchoFilter::LineView &line = lines[i];
        if (line.you)
            continue;
        const Handoff h = handoffOf(line.text);
        switch (h.kind) {
        case Handoff::Kind::Named: {
            const auto found = firstNames.constFind(h.name.toLower());
            pending = found != firstNames.cend() ? std::optional<QString>(*found) : std::nullopt;
            break;
        }
        case Handoff::Kind::Unnamed:
            pending.reset();
            break;
        case Handoff::Kind::None:
            // Cut into words only after a hand-off.
            if (pending && EchoFilter::wordCount(line.text) > 4)
                out[i] = pending;
            break;
        }
    }
    return out;
}

} // namespace doduvadiv::SpeakerGuess
