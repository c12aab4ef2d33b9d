/*
 * Turns quiz progress and finished rounds into JSON files and back. Progress is written by a
 * hand-made encoder, whose output the decoder reads through QJsonDocument, while rounds are built
 * as a QJsonArray. Both stores go through StoreFile: a load that yields nothing becomes an empty
 * value, and a save first finds out, with the store's own decode function, whether the present
 * file is unreadable.
 */
#include "quiz/QuizStore.h"

#include "quiz/StoreFile.h"

#include <QJsonArray>

#include <algorithm>
#include <cstdio>

namespace doduvadiv {

namespace {
// Expects v in 0 to 15 and gives lower-case digits: 11 becomes 'b'.
char hexDigit(uint v) { return char(v < 10 ? '0' + v : 'a' + v - 10); }

// A JSON string as Qt writes it: quote, backslash and control characters
// escaped, everything else as UTF-8, a lone surrogate as \u escape.
void appendString(QByteArray &out, QStringView text) {
    out += '"';
    // Most keys and every date need no escape: one copy.
    const bool plain = std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x80 && c != u'"' && c != u'\\';
    });
    if (plain) {
        // Every character is ASCII here, so the Latin-1 bytes are also the UTF-8 bytes.
        out += text.toLatin1();
        out += '"';
        return;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            if (u >= 0x20 && u != '"' && u != '\\') {
                out += char(u);
                continue;
            }
            out += '\\';
            switch (u) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '\b':
                out += 'b';
                break;
            case '\f':
                out += 'f';
                break;
            case '\n':
                out += 'n';
                break;
            case '\r':
                out += 'r';
                break;
            case '\t':
                out += 't';
                break;
            default:
                // Quote and backslash have their own cases, so u is below 0x20 here and two hex
                // digits after the zeros are enough: 0x1f gives u001f.
                out += "u00";
                out += hexDigit(u >> 4);
                out += hexDigit(u & 0xf);
            }
        } else if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            // Both halves are converted together because one surrogate alone has no UTF-8 form;
            // the extra step of i passes over the low half.
            out += text.sliced(i, 2).toUtf8();
            ++i;
        } else if (QChar::isSurrogate(u)) {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hexDigit((u >> shift) & 0xf);
        } else {
            out += text.sliced(i, 1).toUtf8();
        }
    }
    out += '"';
}

// JSON::formatDate's text, without its general date formatter: one per key.
void appendDate(QByteArray &out, const QDateTime &date) {
    // The text ends in Z, so the parts must be read from the UTC time.
    const QDateTime utc = date.timeSpec() == Qt::UTC ? date : date.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    // Years that do not have four digits take the general formatter, which keeps the fixed buffer
    // below large enough. An invalid date comes this way too, as its year is 0.
    if (d.year() < 1000 || d.year() > 9999) {
        appendString(out, JSON::formatDate(date));
        return;
    }
    // The 20 characters of the date, two quotes and the closing zero need 23 bytes.
    char text[24];
    std::snprintf(text, sizeof text, "\"%04d-%02d-%02dT%02d:%02d:%02dZ\"", d.year(), d.month(), d.day(), t.hour(),
                  t.minute(), t.second());
    out += text;
}

// The key is written without escaping, so it must be a plain name. Passing last leaves out the
// comma, which JSON does not allow before a closing brace.
void appendMember(QByteArray &out, const char *key, qint64 value, bool last = false) {
    out += "        \"";
    out += key;
    out += "\": ";
    out += QByteArray::number(value);
    out += last ? "\n" : ",\n";
}
} // namespace

QByteArray QuizStore::encode(const Quiz::ProgressMap &progress) {
    // Members in key order, as QJsonObject sorts them: attempts, correct,
    // last, missing, streak.
    QByteArray out;
    out.reserve(qsizetype(progress.size()) * 140 + 4);
    out += "{\n";
    // Counts down to find the final entry: with two keys, left is 1 after the first, which gets a
    // comma, and 0 after the second, which gets none.
    qsizetype left = qsizetype(progress.size());
    for (const auto &[key, p] : progress) {
        out += "    ";
        appendString(out, key);
        out += ": {\n";
        appendMember(out, "attempts", p.attempts);
        appendMember(out, "correct", p.correct);
        // An absent date or text leaves its key out instead of writing null. Neither can be the
        // final member, so both may end in a comma.
        if (p.last) {
            out += "        \"last\": ";
            appendDate(out, *p.last);
            out += ",\n";
        }
        if (p.missing) {
            out += "        \"missing\": ";
            appendString(out, *p.missing);
            out += ",\n";
        }
        appendMember(out, "streak", p.streak, true);
        out += --left ? "    },\n" : "    }\n";
    }
    out += "}\n";
    return out;
}

Quiz::ProgressMap QuizStore::decode(const QJsonDocument &document) {
    if (!document.isObject())
        throw DecodeError(QStringLiteral("quiz.json: not an object"));
    const QJsonObject o = document.object();
    Quiz::ProgressMap out;
    for (auto it = o.begin(); it != o.end(); ++it) {
        // One member of the wrong type rejects the whole document, so load gives an empty map, not
        // a partial one.
        if (!it.value().isObject())
            throw DecodeError(QStringLiteral("quiz.json: ") + it.key() + QStringLiteral(" is not an object"));
        // QJsonObject iterates in sorted key order, so the end is a good hint for each insert.
        out.emplace_hint(out.end(), it.key(), Quiz::Progress::fromJson(it.value().toObject()));
    }
    return out;
}

Quiz::ProgressMap QuizStore::load() const { return StoreFile::read(path, decode).value_or(Quiz::ProgressMap()); }

bool QuizStore::save(const Quiz::ProgressMap &progress) const {
    // The check runs as an argument, before write touches the file, so it judges the old contents.
    return StoreFile::write(path, StoreFile::isUnreadable(path, decode), encode(progress));
}

std::vector<Quiz::Round> QuizHistoryStore::decode(const QJsonDocument &document) {
    if (!document.isArray())
        throw DecodeError(QStringLiteral("quiz-history.json: not an array"));
    return JSON::Reader::decodeArray<Quiz::Round>(document.array(), QStringLiteral("quiz-history.json"));
}

std::vector<Quiz::Round> QuizHistoryStore::load() const {
    return StoreFile::read(path, decode).value_or(std::vector<Quiz::Round>());
}

bool QuizHistoryStore::save(const std::vector<Quiz::Round> &rounds) const {
    QJsonArray array;
    // With 205 rounds and keep at 200 this starts at index 5. The size is tested before
    // subtracting because an unsigned difference would wrap around for a shorter list.
    for (size_t i = rounds.size() > size_t(keep) ? rounds.size() - size_t(keep) : 0; i < rounds.size(); ++i)
        array.append(rounds[i].toJson());
    return StoreFile::write(path, StoreFile::isUnreadable(path, decode), QJsonDocument(array), JSON::Format::Pretty);
}

} // namespace doduvadiv
