/*
 * Breaks the free text of a note into labelled sections and points, and converts the note to and
 * from JSON. sections finds the labels wherever they stand and passes each body to clean or
 * points; role takes the first Role item and strips its sources. Sections are worked out anew on
 * each call and not stored, so about remains the only copy of the content.
 */
#include "memory/PersonNote.h"

#include "base/JSON.h"
#include "base/Text.h"

#include <QRegularExpression>

namespace doduvadiv {

namespace {

// Written into the text by points wherever a pattern calls for a cut, then used as the separator.
// Text that already contains this control character is cut there as well.
constexpr QChar splitMark(u'\u0001');

QString canonicalLabel(const QString &captured) {
    const QString lower = captured.toLower();
    if (lower == QLatin1String("role"))
        return QStringLiteral("Role");
    if (lower == QLatin1String("works on"))
        return QStringLiteral("Works on");
    // Whatever is not matched above ends up here, so a label added to the pattern in sections
    // needs its own case.
    return QStringLiteral("With you");
}

bool isBullet(QChar c) {
    return c == u'-' || c == u'*' || c == u'•';
}

// Removes every white-space run followed by a bracketed source ("  [Slack]").
// A scan, not a pattern: a pattern that tries each blank of a long run as a
// start takes quadratic time.
QString withoutSources(const QString &text) {
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(u'[', i);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(u']', open + 1);
        if (close < 0)
            break; // no later "[" can close either
        // Backs up over the blanks before the bracket, but never into text already handled. "Lead
        // [Slack] [HR]." first appends "Lead", then nothing, and the tail gives "Lead.".
        qsizetype start = open;
        while (start > copied && text.at(start - 1).isSpace())
            --start;
        out.append(QStringView(text).mid(copied, start - copied));
        copied = close + 1;
        i = close + 1;
    }
    out.append(QStringView(text).mid(copied));
    return out;
}

QString trimWhitespaceAndStops(const QString &text) {
    qsizetype begin = 0, end = text.size();
    const auto drop = [](QChar c) { return c == u'.' || c.isSpace(); };
    while (begin < end && drop(text.at(begin)))
        ++begin;
    while (end > begin && drop(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QString PersonNote::clean(const QString &line) {
    const QString s = Text::trimmed(line);
    // Indices rather than repeated copies: a line of a million dashes stays linear.
    qsizetype begin = 0, end = s.size();
    bool bullet = false;
    // Strips repeated markers too: "- * Owns billing" becomes "Owns billing". A line of markers
    // alone becomes empty, which the callers drop.
    while (begin < end && isBullet(s.at(begin))) {
        bullet = true;
        ++begin;
        while (begin < end && (s.at(begin) == u' ' || s.at(begin) == u'\t'))
            ++begin;
    }
    if (bullet)
        while (end > begin && (s.at(end - 1) == u' ' || s.at(end - 1) == u'\t'))
            --end;
    return s.mid(begin, end - begin);
}

QStringList PersonNote::points(const QString &body) {
    QStringList lines;
    for (const QString &line : body.split(QLatin1Char('\n'))) {
        const QString c = clean(line);
        if (!c.isEmpty())
            lines.append(c);
    }
    // Two or more non-empty lines are taken as the list itself. With fewer, the points may all sit
    // in one line of prose, which is split below.
    if (lines.size() >= 2)
        return lines;

    static const QRegularExpression afterSource(QStringLiteral("\\],\\s*(?:and\\s+)?"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    // The look-behind and look-ahead keep the punctuation and the next letter out of the match, so
    // only the blanks are replaced. A capital or an opening quote must follow, so "e.g. billing"
    // stays whole.
    static const QRegularExpression sentenceEnd(QStringLiteral("(?<=[.!?\\]])\\s+(?=[A-Z\"\u201C])"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    QString prose = clean(body);
    // The bracket is part of the match and has to be put back. "Owns billing [Jira], and runs
    // on-call [Slack]" becomes "Owns billing [Jira]" and "runs on-call [Slack]".
    prose.replace(afterSource, QStringLiteral("]") + splitMark);
    QStringList out;
    for (QString piece : prose.split(splitMark)) {
        piece.replace(sentenceEnd, QString(splitMark));
        for (const QString &part : piece.split(splitMark)) {
            const QString c = clean(part);
            if (!c.isEmpty())
                out.append(c);
        }
    }
    return out;
}

std::vector<PersonNote::Section> PersonNote::sections() const {
    // A label must stand at the start or after a blank, a stop or a closing bracket, so "Payrole:"
    // does not match. A bullet before the label belongs to the match and thus stays out of the
    // previous section's body.
    static const QRegularExpression label(
        QStringLiteral("(?i)(?:^|(?<=[\\s.\\]]))(?:[-*\u2022]\\s*)?(Role|Works on|With you)\\s*:"),
        QRegularExpression::UseUnicodePropertiesOption);
    std::vector<Section> out;
    if (!label.isValid())
        return out;
    QString text = about;
    // Must precede the matching: in "**Role:** Lead" the asterisks would hide the label. All
    // positions below refer to this stripped copy, not to about.
    text.remove(QStringLiteral("**"));

    struct Found {
        QString label;
        qsizetype start, end;
    };
    std::vector<Found> found;
    auto it = label.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        found.push_back({canonicalLabel(m.captured(1)), m.capturedStart(0), m.capturedEnd(0)});
    }
    for (size_t i = 0; i < found.size(); ++i) {
        // A body ends where the next label begins. Text before the first label belongs to no
        // section, and a repeated label opens a section of its own.
        const qsizetype bodyEnd = i + 1 < found.size() ? found[i + 1].start : text.size();
        const QString body = text.mid(found[i].end, bodyEnd - found[i].end);
        QStringList items;
        if (found[i].label == QLatin1String("Role")) {
            const QString item = clean(body);
            if (!item.isEmpty())
                items.append(item);
        } else {
            items = points(body);
        }
        // Sections without items are left out, which is why role may call items.first() unchecked.
        if (!items.isEmpty())
            out.push_back({found[i].label, items});
    }
    return out;
}

std::optional<QString> PersonNote::role() const {
    for (const Section &s : sections()) {
        if (s.label != QLatin1String("Role"))
            continue;
        // Sources go first so that stops in front of them reach the end and are trimmed: "Lead.
        // [HR]" becomes "Lead.", then "Lead".
        const QString r = trimWhitespaceAndStops(withoutSources(s.items.first()));
        if (r.isEmpty())
            return std::nullopt;
        return r;
    }
    return std::nullopt;
}

PersonNote PersonNote::fromJson(const QJsonObject &object) {
    JSON::Reader r(object, QStringLiteral("PersonNote"));
    return PersonNote(r.string(QStringLiteral("id")), r.string(QStringLiteral("name")),
                      r.string(QStringLiteral("about")), r.date(QStringLiteral("gatheredAt")));
}

QJsonObject PersonNote::toJson() const {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("about"), about},
                       {QStringLiteral("gatheredAt"), JSON::formatDate(gatheredAt)}};
}

} // namespace doduvadiv
