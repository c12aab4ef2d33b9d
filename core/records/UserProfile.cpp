/*
 * Derives the stored and the comparison form of terms, answers whether the user knows a term, lays
 * out the lessons as text and converts the profile to and from JSON. The set of known terms holds
 * the lighter form from normalize; the stricter termKey is worked out only when knows has to
 * compare spellings.
 */
#include "records/UserProfile.h"

#include "base/JSON.h"
#include "base/Text.h"

#include <QStringList>
#include <algorithm>

namespace doduvadiv {

QString UserProfile::normalize(const QString &term) { return Text::trimmedPunctuation(term).toLower(); }

QString UserProfile::termKey(const QString &term) {
    // Code point by code point in place: a glossary takes the key of every
    // hint of every meeting. Most terms are ASCII, whose lower case needs no
    // look-up in the Unicode tables.
    const QChar *const begin = term.constData();
    const QChar *const stop = begin + term.size();
    // Also true for an empty term, which gives an empty key. Punctuation and spaces vanish here,
    // so "CI/CD" becomes "cicd".
    if (std::all_of(begin, stop, [](QChar c) { return c.unicode() < 0x80; })) {
        QString out(term.size(), Qt::Uninitialized);
        QChar *to = out.data();
        for (const QChar *p = begin; p < stop; ++p) {
            const char16_t u = p->unicode();
            if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))
                *to++ = *p;
            else if (u >= u'A' && u <= u'Z')
                *to++ = QChar(char16_t(u + (u'a' - u'A')));
        }
        // Characters are only copied or dropped, so the buffer of the term's size suffices; this
        // cuts off the part never written.
        out.truncate(to - out.constData());
        return out;
    }
    // Lower-casing can change the length of a Unicode text, so it is done before sizes and
    // pointers are taken.
    const QString lower = term.toLower();
    QString out;
    out.reserve(lower.size());
    const QChar *p = lower.constData();
    const QChar *end = p + lower.size();
    while (p < end) {
        const char16_t u = p->unicode();
        if (u < 0x80) {
            if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z'))
                out += *p;
            ++p;
            continue;
        }
        char32_t c = u;
        qsizetype units = 1;
        // A pair is judged as one code point and copied with both its units; an unpaired surrogate
        // is dropped by the test below.
        if (QChar::isHighSurrogate(u) && end - p > 1 && p[1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(u, p[1].unicode());
            units = 2;
        }
        if (QChar::isLetterOrNumber(c) || QChar::isMark(c))
            out.append(p, units);
        p += units;
    }
    return out;
}

void UserProfile::markKnown(const QString &term) { knownTerms.insert(normalize(term)); }

// The set look-up settles the common case; only a miss pays for a key of every known term. With
// "ci/cd" stored, "CICD" misses the set but matches by the key "cicd".
bool UserProfile::knows(const QString &term) const {
    if (knownTerms.contains(normalize(term)))
        return true;
    const QString key = termKey(term);
    // A term of punctuation alone has no key, and an empty key would equal that of any other such
    // term.
    if (key.isEmpty())
        return false;
    return std::any_of(knownTerms.cbegin(), knownTerms.cend(), [&](const QString &known) { return termKey(known) == key; });
}

QString UserProfile::lessonsBlock() const {
    if (!lessons || lessons->isEmpty())
        return {};
    QStringList lines;
    for (const QString &lesson : *lessons)
        lines.append(QStringLiteral("- ") + lesson);
    return QStringLiteral("WHAT YOU'VE LEARNED ABOUT HELPING THIS USER (follow it):\n") + lines.join(QLatin1Char('\n')) +
           QLatin1Char('\n');
}

UserProfile UserProfile::fromJson(const QJsonObject &object) {
    JSON::Reader r(object, QStringLiteral("UserProfile"));
    UserProfile p;
    p.name = r.string(QStringLiteral("name"));
    p.role = r.string(QStringLiteral("role"));
    // Terms are taken as stored, without normalizing them again; duplicates fold together in the
    // set.
    const QStringList known = r.stringList(QStringLiteral("knownTerms"));
    p.knownTerms = QSet<QString>(known.begin(), known.end());
    // A missing list stays unset, distinct from an empty one, and toJson keeps the difference by
    // leaving an unset one out.
    if (auto emails = r.optionalStringList(QStringLiteral("emails")))
        p.emails = QSet<QString>(emails->begin(), emails->end());
    p.lessons = r.optionalStringList(QStringLiteral("lessons"));
    return p;
}

QJsonObject UserProfile::toJson() const {
    // Sets are written sorted so the file does not churn between saves.
    auto sorted = [](const QSet<QString> &set) {
        QStringList list(set.begin(), set.end());
        list.sort();
        return QJsonArray::fromStringList(list);
    };
    QJsonObject o{{QStringLiteral("name"), name},
                  {QStringLiteral("role"), role},
                  {QStringLiteral("knownTerms"), sorted(knownTerms)}};
    if (emails)
        o.insert(QStringLiteral("emails"), sorted(*emails));
    JSON::insertOptional(o, QStringLiteral("lessons"), lessons);
    return o;
}

} // namespace doduvadiv
