#include "audio/SpeakerGuess.h"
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
// Whether a line may hold a hand-off, from its words: every pattern needs,
// at a word's start, "away", "ahead", "pass", "hand" or "let" begun, or the
// word "re", "are" or "next" then "up" begun, "you" then "can" begun, "want"
// or "over" then "to" begun. Most lines hold none and are no hand-off. The
// patterns match case-insensitively over Unicode, where "s" matches "ſ" and
// "k" the Kelvin sign: lines beyond ASCII always go to them.
class Screen {
public:
    explicit Screen(const TranscriptWords &words) : m_words(words), m_roles(words.distinctCount()) {
        for (TranscriptWords::Id id = 0; id < words.distinctCount(); ++id)
            m_roles[id] = roleOf(words.text(id));
    }

    bool mayHold(size_t line) const {
        if (!m_words.ascii(line))
            return true;
        const std::span<const TranscriptWords::Id> ids = m_words.words(line);
        if (ids.empty())
            return false;
        // A phrase's start, or a pair's first word whose second follows.
        quint8 hit = 0;
        for (size_t k = 0; k + 1 < ids.size(); ++k) {
            const quint8 r = m_roles[ids[k]];
            hit |= r & (begins | m_roles[ids[k + 1]] >> 3);
        }
        return (hit | (m_roles[ids.back()] & begins)) != 0;
    }

private:
    // What a word can be in a phrase, as bits: its start; the first word of
    // a pair (one bit per pair: up, can, to); the second word begun (the
    // same bits, three higher).
    static constexpr quint8 begins = 1;
    static quint8 roleOf(QStringView w) {
        const auto is = [&](std::u16string_view p) { return w == QStringView(p); };
        const auto begun = [&](std::u16string_view p) { return w.startsWith(QStringView(p)); };
        if (w.isEmpty())
            return 0;
        switch (w.front().unicode()) {
        case u'a':
            return quint8((begun(u"away") || begun(u"ahead")) | is(u"are") << 1);
        case u'p':
            return quint8(begun(u"pass"));
        case u'h':
            return quint8(begun(u"hand"));
        case u'l':
            return quint8(begun(u"let"));
        case u'r':
            return quint8(is(u"re") << 1);
        case u'n':
            return quint8(is(u"next") << 1);
        case u'y':
            return quint8(is(u"you") << 2);
        case u'w':
            return quint8(is(u"want") << 3);
        case u'o':
            return quint8(is(u"over") << 3);
        case u'u':
            return quint8(begun(u"up") << 4);
        case u'c':
            return quint8(begun(u"can") << 5);
        case u't':
            return quint8(begun(u"to") << 6);
        default:
            return 0;
        }
    }

    const TranscriptWords &m_words;
    std::vector<quint8> m_roles;
};

// The patterns' answer, for a line the screen let through.
Handoff handoffOf(QAnyStringView view) {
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

Handoff handoff(const QString &text) {
    const EchoFilter::LineView line{0, text, false};
    const TranscriptWords words(std::span(&line, 1));
    return Screen(words).mayHold(0) ? handoffOf(text) : Handoff{};
}

std::vector<MeetingRecord::Line> apply(const std::vector<MeetingRecord::Line> &lines, const QStringList &names) {
    const std::vector<std::optional<QString>> guessed = guesses(EchoFilter::viewsOf(lines), names);
    std::vector<MeetingRecord::Line> out = lines;
    for (size_t i = 0; i < out.size(); ++i)
        if (!out[i].isYou())
            out[i].guess = guessed[i];
    return out;
}

std::vector<std::optional<QString>> guesses(std::span<const EchoFilter::LineView> lines, const QStringList &names) {
    TranscriptWords words(lines);
    return guesses(lines, words, names);
}

std::vector<std::optional<QString>> guesses(std::span<const EchoFilter::LineView> lines, TranscriptWords &words,
                                            const QStringList &names) {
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

    const Screen screen(words);
    std::vector<std::optional<QString>> out(lines.size());
    std::optional<QString> pending;
    for (size_t i = 0; i < lines.size(); ++i) {
        const EchoFilter::LineView &line = lines[i];
        if (line.you)
            continue;
        const Handoff h = screen.mayHold(i) ? handoffOf(line.text) : Handoff{};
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
            if (pending && words.distinct(i).size() > 4)
                out[i] = pending;
            break;
        }
    }
    return out;
}

} // namespace doduvadiv::SpeakerGuess
