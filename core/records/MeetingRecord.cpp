/*
 * Turns meeting records into JSON and back, stores their transcripts, and answers questions about
 * what was said. A transcript holds its lines either plainly, one Line each, or as one compact
 * block of UTF-8 text with an index and a table of names; it can also be unread, with counts
 * alone. Builder and compact() make blocks, edit() turns one back into plain lines, and most
 * readers take either form. Blocks may be shared between transcripts, so their entries are not
 * changed once built. Reading follows one set of rules over Qt or simdjson objects and reports a
 * bad line by throwing DecodeError.
 */
#include "records/MeetingRecord.h"

#include "base/SimdJSON.h"
#include "base/Clock.h"
#include "base/Error.h"
#include "base/JSON.h"
#include "base/Text.h"
#include "records/RecordJSON.h"

#include <QCollator>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace doduvadiv {

// ---- Line ------------------------------------------------------------------------

namespace {
[[noreturn]] void lineFails(const char *key, const char *problem) {
    throw DecodeError(QStringLiteral("MeetingRecord.Line: %1 %2").arg(QLatin1String(key), QLatin1String(problem)));
}

// A missing key and an explicit null both mean absent, while a value of another type makes the
// whole line fail rather than being dropped.
template <typename Object> std::optional<QString> optionalLineText(const Object &o, const QString &key) {
    const auto v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        lineFails(qPrintable(key), "is not a string");
    return v.toString();
}

// Written by hand rather than through JSON::Reader: transcripts hold most of
// a meeting file and this is the hot path of loading every meeting.
template <typename Object> MeetingRecord::Line readLine(const Object &o) {
    // Built once, since this runs for each line of each meeting that is loaded.
    static const QString timeKey = QStringLiteral("time"), textKey = QStringLiteral("text"),
                         speakerKey = QStringLiteral("speaker"), guessKey = QStringLiteral("guess");
    const auto time = o.value(timeKey);
    if (time.isUndefined() || time.isNull())
        lineFails("time", "is missing");
    if (!time.isDouble())
        lineFails("time", "is not a number");
    const auto text = o.value(textKey);
    if (text.isUndefined() || text.isNull())
        lineFails("text", "is missing");
    if (!text.isString())
        lineFails("text", "is not a string");
    std::optional<QString> speaker, guess;
    // Both time and text are known to be present here, so an object of two members has room for
    // neither speaker nor guess, and two lookups are saved. With three or more, both are looked
    // up, as the extra member may be either or something unknown.
    if (o.size() > 2) {
        speaker = optionalLineText(o, speakerKey);
        guess = optionalLineText(o, guessKey);
    }
    return MeetingRecord::Line::of(time.toDouble(), text.toString(), std::move(speaker), std::move(guess));
}
} // namespace

MeetingRecord::Line MeetingRecord::Line::fromJson(const QJsonObject &o) { return readLine(o); }

MeetingRecord::Line MeetingRecord::Line::fromJson(const JSON::SimdObject &o) { return readLine(o); }

// Passes the time through meetingTime, as Builder::add does, so a line has the same time whether
// it is held plainly or in a block.
MeetingRecord::Line MeetingRecord::Line::of(double time, QString text, std::optional<QString> speaker,
                                            std::optional<QString> guess) {
    Line l;
    l.time = RecordJSON::meetingTime(time);
    l.text = std::move(text);
    // Most speakers are "You": share the one constant instead of a copy per line.
    l.speaker = speaker && *speaker == you ? std::optional<QString>(you) : std::move(speaker);
    l.guess = std::move(guess);
    return l;
}

// Leaves out an absent speaker or guess instead of writing null, which keeps most of the file
// small and lets readLine take its two-member shortcut.
QJsonObject MeetingRecord::Line::toJson() const {
    QJsonObject o;
    o.insert(QLatin1StringView("time"), time);
    o.insert(QLatin1StringView("text"), text);
    if (speaker)
        o.insert(QLatin1StringView("speaker"), *speaker);
    if (guess)
        o.insert(QLatin1StringView("guess"), *guess);
    return o;
}


// ---- Transcript --------------------------------------------------------------------

namespace {
using Text::survivesUTF8;

QString fromUTF8(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Keeps absent apart from empty: an empty view becomes an empty string, not nullopt.
std::optional<QString> fromUTF8(std::optional<std::string_view> text) {
    if (!text)
        return std::nullopt;
    return fromUTF8(*text);
}
} // namespace

MeetingRecord::Transcript::Parts MeetingRecord::Transcript::Compact::parts(size_type i) const {
    const Entry &e = entries[i];
    const quint32 start = !starts.empty() ? starts[i] : i == 0 ? 0 : entries[i - 1].end;
    Parts p;
    p.time = e.time;
    p.text = std::string_view(texts.constData() + start, e.end - start);
    p.speaker = e.speaker ? &names.at(e.speaker - 1) : nullptr;
    p.guess = e.guess ? &names.at(e.guess - 1) : nullptr;
    return p;
}

// Decodes into strings of its own, so the line may outlive the block. The time was already
// normalised when the entry was added.
MeetingRecord::Line MeetingRecord::Transcript::Compact::line(size_type i) const {
    const Parts p = parts(i);
    Line l;
    l.time = p.time;
    l.text = fromUTF8(p.text);
    if (p.speaker)
        l.speaker = *p.speaker;
    if (p.guess)
        l.guess = *p.guess;
    return l;
}

MeetingRecord::Transcript::Builder::Builder() : m_compact(std::make_shared<Compact>()) {}

// Gives the 1-based number of a name, adding it when new; speakers and guesses share the table.
// The search compares raw UTF-8, so a name already known costs no decoding. m_names and the
// block's names run in parallel, the same name at the same index, and must be filled and cleared
// together.
quint16 MeetingRecord::Transcript::Builder::name(std::optional<std::string_view> text) {
    if (!text)
        return 0;
    for (size_t i = 0; i < m_names.size(); ++i)
        if (std::string_view(m_names[i].constData(), size_t(m_names[i].size())) == *text)
            return quint16(i + 1);
    m_names.emplace_back(text->data(), qsizetype(text->size()));
    const QString decoded = QString::fromUtf8(m_names.back());
    // The common "You" shared rather than copied, as Line::of does.
    m_compact->names.append(decoded == Line::you ? Line::you : decoded);
    return quint16(m_names.size());
}

void MeetingRecord::Transcript::Builder::add(double time, std::string_view text,
                                             std::optional<std::string_view> speaker,
                                             std::optional<std::string_view> guess) {
    // The block and the name table have fixed-width indexes; beyond them the
    // lines are kept as plain ones.
    constexpr size_t kMaxNames = 0xFFFF - 2;
    // Checked before anything is appended, because the ends are 32-bit and the name numbers
    // 16-bit. One line can add two names: with 65,532 stored the check still passes, and a new
    // speaker and guess bring the table to 65,534, which fits.
    if (!m_plain && (size_t(m_compact->texts.size()) + text.size() > 0xFFFFFFFFu || m_names.size() >= kMaxNames)) {
        // The switch lasts until take(). Lines gathered so far are decoded first, in order, so the
        // later ones simply follow them.
        m_plain = true;
        m_lines.reserve(m_compact->entries.size() + 1);
        for (size_type i = 0; i < m_compact->entries.size(); ++i)
            m_lines.push_back(m_compact->line(i));
        m_compact = std::make_shared<Compact>();
        m_names.clear();
    }
    if (m_plain) {
        m_lines.push_back(Line::of(time, fromUTF8(text), fromUTF8(speaker), fromUTF8(guess)));
        return;
    }
    Compact &c = *m_compact;
    Entry e;
    e.time = RecordJSON::meetingTime(time);
    // The text goes in before the size is read, since the end is the offset just past this line's
    // last byte.
    c.texts.append(text.data(), qsizetype(text.size()));
    e.end = quint32(c.texts.size());
    e.speaker = name(speaker);
    e.guess = name(guess);
    c.entries.push_back(e);
}

// Hands over what was gathered and leaves the builder empty for another transcript. With no lines
// added the result is a plain empty transcript, so take() gives no block without entries. The
// spare room left from growing is released here because the block grows no further.
MeetingRecord::Transcript MeetingRecord::Transcript::Builder::take() {
    Transcript out;
    if (m_plain) {
        out.m_lines = std::move(m_lines);
    } else if (!m_compact->entries.empty()) {
        m_compact->texts.squeeze();
        m_compact->entries.shrink_to_fit();
        out.m_compact = std::move(m_compact);
    }
    m_compact = std::make_shared<Compact>();
    m_names.clear();
    m_lines.clear();
    m_plain = false;
    return out;
}

// Holds no lines, so size() is 0; wordCount() and hasYourVoice() answer from the counts given
// here. Absent words mean the count is not known.
MeetingRecord::Transcript MeetingRecord::Transcript::unread(std::optional<qint64> words, bool yourVoice) {
    Transcript out;
    out.m_unread = Unread{words, yourVoice};
    return out;
}

MeetingRecord::Transcript::size_type MeetingRecord::Transcript::size() const {
    return m_compact ? m_compact->entries.size() : m_lines.size();
}

// For a block, the lines are decoded on first use and kept inside it, so both forms then occupy
// memory. call_once makes simultaneous first readers wait for one build, and transcripts sharing
// the block share its result. The reference is good only as long as the block or the plain list
// lives.
const std::vector<MeetingRecord::Line> &MeetingRecord::Transcript::lines() const {
    if (!m_compact)
        return m_lines;
    const Compact &c = *m_compact;
    std::call_once(c.built, [&c] {
        c.lines.reserve(c.entries.size());
        for (size_type i = 0; i < c.entries.size(); ++i)
            c.lines.push_back(c.line(i));
    });
    return c.lines;
}

// Decodes the lines into a list of this transcript's own and lets go of the block, so others
// sharing it do not see the edits. The transcript stays plain afterwards until compact() is
// called.
std::vector<MeetingRecord::Line> &MeetingRecord::Transcript::edit() {
    if (m_compact) {
        std::vector<Line> own;
        own.reserve(m_compact->entries.size());
        for (size_type i = 0; i < m_compact->entries.size(); ++i)
            own.push_back(m_compact->line(i));
        m_lines = std::move(own);
        m_compact.reset();
    }
    return m_lines;
}

// All or nothing: the first line that would not read back the same ends the attempt, and m_lines
// is untouched because the work goes into a local builder. A NaN time also ends it, as it never
// equals itself.
void MeetingRecord::Transcript::compact() {
    if (m_compact || m_lines.empty())
        return;
    Builder builder;
    // Declared outside the loop because the builder is given views into them; it copies the bytes
    // before the next line replaces these.
    std::optional<QByteArray> speaker, guess;
    for (const Line &l : m_lines) {
        // Only what reads back as the same line.
        if (RecordJSON::meetingTime(l.time) != l.time || !survivesUTF8(l.text) ||
            (l.speaker && !survivesUTF8(*l.speaker)) || (l.guess && !survivesUTF8(*l.guess)))
            return;
        const QByteArray text = l.text.toUtf8();
        speaker = l.speaker ? std::optional<QByteArray>(l.speaker->toUtf8()) : std::nullopt;
        guess = l.guess ? std::optional<QByteArray>(l.guess->toUtf8()) : std::nullopt;
        auto view = [](const std::optional<QByteArray> &b) -> std::optional<std::string_view> {
            if (!b)
                return std::nullopt;
            return std::string_view(b->constData(), size_t(b->size()));
        };
        builder.add(l.time, std::string_view(text.constData(), size_t(text.size())), view(speaker), view(guess));
    }
    *this = builder.take();
}

// Drops the unread counts too, so the result is an empty transcript that counts as read.
void MeetingRecord::Transcript::clear() {
    m_compact.reset();
    m_lines.clear();
    m_unread.reset();
}

// Blocks from the builder were already trimmed in take().
void MeetingRecord::Transcript::shrink_to_fit() {
    if (!m_compact)
        m_lines.shrink_to_fit();
}

MeetingRecord::Transcript MeetingRecord::Transcript::subset(const std::vector<quint32> &kept,
                                                            const std::vector<std::optional<QString>> &guesses) const {
    Q_ASSERT(kept.size() == guesses.size());
    // The fallback for a plain source and for a name table that is full; it reads from either
    // form.
    const auto plain = [&] {
        std::vector<Line> lines;
        lines.reserve(kept.size());
        for (size_t k = 0; k < kept.size(); ++k) {
            lines.push_back(m_compact ? m_compact->line(kept[k]) : m_lines[kept[k]]);
            lines.back().guess = guesses[k];
        }
        return Transcript(std::move(lines));
    };
    if (!m_compact)
        return plain();
    const Compact &from = *m_compact;
    auto to = std::make_shared<Compact>();
    to->texts = from.texts; // shared
    to->names = from.names;
    to->entries.reserve(kept.size());
    to->starts.reserve(kept.size());
    for (size_t k = 0; k < kept.size(); ++k) {
        const size_type i = kept[k];
        Entry e = from.entries[i];
        // A source that is itself a subset already has explicit starts, and its previous entry's
        // end would be the wrong place.
        to->starts.push_back(!from.starts.empty() ? from.starts[i] : i == 0 ? 0 : from.entries[i - 1].end);
        // The old guess goes even when no new one is given.
        e.guess = 0;
        if (const std::optional<QString> &guess = guesses[k]) {
            // indexOf counts from 0 and entries from 1, so a found name gives at + 1, and a name
            // just appended gives the new size. Appending detaches this list from the source's,
            // which stays as it was.
            const qsizetype at = to->names.indexOf(*guess);
            if (at < 0 && to->names.size() >= 0xFFFF - 2) // past the name table's width (never in a meeting)
                return plain();
            e.guess = quint16((at < 0 ? (to->names.append(*guess), to->names.size()) : at + 1));
        }
        to->entries.push_back(e);
    }
    Transcript out;
    out.m_compact = std::move(to);
    return out;
}

bool MeetingRecord::Transcript::operator==(const Transcript &other) const {
    // An unread transcript equals only another unread one with the same counts, never one that was
    // read.
    if (m_unread || other.m_unread)
        return m_unread == other.m_unread && m_lines == other.m_lines;
    // Transcripts sharing a block need no comparison line by line.
    if (m_compact && m_compact == other.m_compact)
        return true;
    if (!m_compact && !other.m_compact)
        return m_lines == other.m_lines;
    if (!other.m_compact)
        return *this == other.m_lines;
    if (!m_compact)
        return other == m_lines;
    if (size() != other.size())
        return false;
    // Compared in place: a compact text is the UTF-8 of a text that survives it.
    const auto same = [](const QString *a, const QString *b) { return a == b || (a && b && *a == *b); };
    // Two blocks may number the same names differently, so names are compared by content and not
    // by number.
    for (size_type i = 0; i < size(); ++i) {
        const Parts a = m_compact->parts(i), b = other.m_compact->parts(i);
        if (a.time != b.time || a.text != b.text || !same(a.speaker, b.speaker) || !same(a.guess, b.guess))
            return false;
    }
    return true;
}

// An unread transcript does not equal even an empty list, since what it holds is not known. A
// block is decoded line by line here, without building the list that lines() keeps.
bool MeetingRecord::Transcript::operator==(const std::vector<Line> &other) const {
    if (m_unread)
        return false;
    if (!m_compact)
        return m_lines == other;
    if (size() != other.size())
        return false;
    for (size_type i = 0; i < size(); ++i)
        if (!(m_compact->line(i) == other[i]))
            return false;
    return true;
}

// ---- MeetingRecord -----------------------------------------------------------------

MeetingRecord::MeetingRecord(QString id_, QString title_, QString app_, QDateTime startedAt_,
                             std::optional<QDateTime> endedAt_, QStringList attendees_, std::vector<Line> transcript_,
                             std::vector<Hint> hints_, std::optional<MeetingSummary> summary_,
                             std::optional<QString> endReason_)
    : id(std::move(id_)), title(std::move(title_)), app(std::move(app_)), startedAt(std::move(startedAt_)),
      endedAt(std::move(endedAt_)), attendees(std::move(attendees_)), transcript(std::move(transcript_)),
      hints(std::move(hints_)), summary(std::move(summary_)), endReason(std::move(endReason_)) {}

QString MeetingRecord::displayTitle() const {
    if (!title.isEmpty())
        return title;
    if (app == QLatin1String("manual") || app == QLatin1String("replay"))
        return QStringLiteral("Untitled meeting");
    return app + QStringLiteral(" call");
}

// Your own lines take precedence over a guess. A line that is not yours and has no guess is given
// as bare text, even if a speaker is stored.
QString MeetingRecord::transcriptText() const {
    QStringList lines;
    lines.reserve(qsizetype(transcript.size()));
    transcript.forEachLine([&lines](const Line &l) {
        if (l.isYou())
            lines.append(QStringLiteral("You: ") + l.text);
        else if (l.guess)
            lines.append(*l.guess + QStringLiteral(" (probably): ") + l.text);
        else
            lines.append(l.text);
    });
    return lines.join(QLatin1Char('\n'));
}

// In seconds. A meeting without an end is measured up to now, so the answer grows from call to
// call.
double MeetingRecord::duration() const {
    const QDateTime end = endedAt ? *endedAt : Clock::shared()->now();
    return double(startedAt.msecsTo(end)) / 1000.0;
}

namespace {
// Non-empty pieces between spaces, over UTF-8 bytes or UTF-16 units alike.
template <typename Text> qint64 piecesBetweenSpaces(const Text &text) {
    // Only U+0020 separates: "a  b " counts 2, while "a\nb" counts 1.
    qint64 count = 0;
    bool inWord = false;
    for (auto c : text) {
        if (c == ' ') {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++count;
        }
    }
    return count;
}
} // namespace

// U+0020 is one byte in UTF-8 and no other character holds that byte.
qint64 MeetingRecord::wordsIn(std::string_view utf8) { return piecesBetweenSpaces(utf8); }

// An unread transcript with no known count gives 0. A block is counted over its UTF-8 without
// decoding; forEachParts answers false for a plain transcript, and then the lines themselves are
// counted.
qint64 MeetingRecord::wordCount() const {
    if (transcript.isUnread())
        return transcript.unreadWords().value_or(0);
    qint64 count = 0;
    const bool compact =
        transcript.forEachParts([&count](const Transcript::Parts &p) { count += wordsIn(p.text); });
    if (compact)
        return count;
    for (const Line &l : transcript)
        count += piecesBetweenSpaces(l.text);
    return count;
}

bool MeetingRecord::hasYourVoice() const {
    if (transcript.isUnread())
        return transcript.unreadYourVoice();
    bool you = false;
    if (transcript.forEachParts([&you](const Transcript::Parts &p) { you = you || p.isYou(); }))
        return you;
    return std::any_of(transcript.begin(), transcript.end(), [](const Line &l) { return l.isYou(); });
}

// Both ends are included: around 100 with 30 seconds, lines at 70 and at 130 are taken.
QString MeetingRecord::context(const Hint &around, double seconds) const {
    QStringList texts;
    transcript.forEachLine([&](const Line &l) {
        if (std::abs(l.time - around.time) <= seconds)
            texts.append(l.text);
    });
    return texts.join(QLatin1Char(' '));
}

namespace {
using WordSet = QSet<QString>;

WordSet matchWords(const QString &text) {
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{N}]+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    WordSet words;
    const QStringList pieces = text.toLower().split(separators, Qt::SkipEmptyParts);
    for (const QString &p : pieces)
        if (Text::characterCount(p) >= 3)
            words.insert(p);
    return words;
}

// The share of the smaller set found in the larger, so a fragment wholly contained in a longer
// sentence scores 1: {send, plan} against {send, the, plan, today} is 2 of 2. The divisor of at
// least 1 makes an empty set score 0.
double wordOverlap(const WordSet &a, const WordSet &b) {
    const WordSet &small = a.size() <= b.size() ? a : b;
    const WordSet &large = a.size() <= b.size() ? b : a;
    qsizetype common = 0;
    for (const QString &w : small)
        if (large.contains(w))
            ++common;
    return double(common) / double(std::max<qsizetype>(1, small.size()));
}
} // namespace

// Your lines from one second before the suggestion until the next one, or for 180 seconds if that
// comes first. Answers up to one second later, `to` itself among them, do not end the window. For
// a suggestion at 100 with others at 100.5 and 160, lines from 99 up to but not including 160
// count. The earliest bound is searched for, so the answers need not be in order.
QStringList MeetingRecord::yourReply(const SuggestedAnswer &to) const {
    const double t = to.time;
    double bound = std::numeric_limits<double>::infinity();
    if (answers)
        for (const SuggestedAnswer &a : *answers)
            if (a.time > t + 1)
                bound = std::min(bound, a.time);
    const double windowEnd = std::min(t + 180, bound);

    // The other side is gathered completely before your lines are judged, because the line that
    // yours repeats may come after it.
    std::vector<Line> window;
    std::vector<WordSet> otherSide;
    transcript.forEachLine([&](const Line &l) {
        if (l.time < t - 1 || l.time >= windowEnd)
            return;
        window.push_back(l);
        if (!l.isYou())
            otherSide.push_back(matchWords(l.text));
    });

    QStringList result;
    std::vector<WordSet> taken;
    for (const Line &l : window) {
        if (!l.isYou())
            continue;
        const WordSet words = matchWords(l.text);
        // With a single word the overlap could only be 0 or 1, and one shared word would pass for
        // an echo. "Yes." is left out here.
        if (words.size() < 2)
            continue;
        // Three shared words out of five are exactly 0.6 and already count as an echo. The share
        // is of the smaller set, so a short line on either side is enough to match.
        auto echoes = [&](const std::vector<WordSet> &sets) {
            return std::any_of(sets.begin(), sets.end(), [&](const WordSet &s) { return wordOverlap(words, s) >= 0.6; });
        };
        if (echoes(otherSide) || echoes(taken))
            continue;
        // Only accepted lines are remembered, so of several near-identical lines the first is
        // kept.
        taken.push_back(words);
        result.append(Text::trimmed(l.text));
    }
    return result;
}

// Decides whether a new recording carries on the last one. The last must have ended, not in the
// future, and less than continuationWindow seconds ago. An interrupted meeting then continues
// whatever its title; another needs a calendar title matching its own.
bool MeetingRecord::shouldContinue(const MeetingRecord &last, const QDateTime &now,
                                   const std::optional<QString> &eventTitle) {
    if (!last.endedAt)
        return false;
    const double sinceEnd = double(last.endedAt->msecsTo(now)) / 1000.0;
    if (sinceEnd < 0 || sinceEnd >= continuationWindow)
        return false;
    if (last.interrupted.value_or(false))
        return true;
    // Without this, a missing event title would match a meeting that has no title either.
    if (!eventTitle || eventTitle->isEmpty())
        return false;
    // Compares by the default locale's rules, ignoring case, rather than code point by code point.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator.compare(*eventTitle, last.title) == 0;
}

// ---- JSON ------------------------------------------------------------------------------

MeetingRecord MeetingRecord::fromJson(const QJsonDocument &document) {
    // A null document, as a failed parse gives, is refused here too.
    if (!document.isObject())
        throw DecodeError(QStringLiteral("MeetingRecord: not an object"));
    return fromJson(document.object());
}

namespace {
// The rules, over a QJsonObject or a simdjson object alike. Without `lines`
// the transcript is only checked to be an array and left empty.
template <typename Object> MeetingRecord readMeeting(const Object &object, bool lines) {
    // A new field must be read here and written in toJsonWithoutLines, or it is lost when a record
    // is loaded and saved again.
    JSON::BasicReader<Object> r(object, QStringLiteral("MeetingRecord"));
    MeetingRecord m;
    m.id = RecordJSON::uuid(r, QStringLiteral("id"));
    m.title = r.string(QStringLiteral("title"));
    m.app = r.string(QStringLiteral("app"));
    m.startedAt = r.date(QStringLiteral("startedAt"));
    m.endedAt = r.optionalDate(QStringLiteral("endedAt"));
    m.attendees = r.stringList(QStringLiteral("attendees"));
    // The lines arrive in the plain form; making a block of them is left to others. In the other
    // branch the array is fetched only for its check.
    if (lines)
        m.transcript = r.template list<MeetingRecord::Line>(QStringLiteral("transcript"));
    else
        r.array(QStringLiteral("transcript"));
    m.hints = r.template list<Hint>(QStringLiteral("hints"));
    m.summary = RecordJSON::optionalRecord<MeetingSummary>(r, QStringLiteral("summary"));
    m.answers = r.template optionalList<SuggestedAnswer>(QStringLiteral("answers"));
    m.endReason = r.optionalString(QStringLiteral("endReason"));
    m.interrupted = r.optionalBoolean(QStringLiteral("interrupted"));
    m.spaceID = RecordJSON::optionalUUID(r, QStringLiteral("spaceID"));
    m.personal = r.optionalBoolean(QStringLiteral("personal"));
    m.reviews = r.template optionalList<AnswerReview>(QStringLiteral("reviews"));
    m.answerScore = RecordJSON::optionalRecord<AnswerScore>(r, QStringLiteral("answerScore"));
    m.liveChat = r.template optionalList<ChatLine>(QStringLiteral("liveChat"));
    m.followUp = RecordJSON::optionalRecord<FollowUpDraft>(r, QStringLiteral("followUp"));
    m.suggestedWorkspace = r.optionalString(QStringLiteral("suggestedWorkspace"));
    return m;
}
} // namespace

MeetingRecord MeetingRecord::fromJson(const QJsonObject &object) { return readMeeting(object, true); }

MeetingRecord MeetingRecord::fromJson(const JSON::SimdObject &object) { return readMeeting(object, true); }

// The transcript is left empty, not marked unread, so wordCount() gives 0 until the caller puts
// one in.
MeetingRecord MeetingRecord::fromJsonWithoutLines(const JSON::SimdObject &object) { return readMeeting(object, false); }

// Needs a transcript that was read, as an unread one has no lines to write. Adding the key last
// does not affect the output, because QJsonObject keeps its keys sorted.
QJsonObject MeetingRecord::toJson() const {
    QJsonObject o = toJsonWithoutLines();
    QJsonArray lines;
    transcript.forEachLine([&lines](const Line &l) { lines.append(l.toJson()); });
    o.insert(QStringLiteral("transcript"), lines);
    return o;
}

// The result lacks the transcript array that readMeeting checks for, so it is a whole record only
// once the caller adds one, as toJson does.
QJsonObject MeetingRecord::toJsonWithoutLines() const {
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("title"), title);
    o.insert(QStringLiteral("app"), app);
    o.insert(QStringLiteral("startedAt"), JSON::formatDate(startedAt));
    JSON::insertOptional(o, QStringLiteral("endedAt"), endedAt);
    o.insert(QStringLiteral("attendees"), QJsonArray::fromStringList(attendees));
    o.insert(QStringLiteral("hints"), JSON::toValue(hints));
    if (summary)
        o.insert(QStringLiteral("summary"), summary->toJson());
    JSON::insertOptional(o, QStringLiteral("answers"), answers);
    JSON::insertOptional(o, QStringLiteral("endReason"), endReason);
    JSON::insertOptional(o, QStringLiteral("interrupted"), interrupted);
    JSON::insertOptional(o, QStringLiteral("spaceID"), spaceID);
    JSON::insertOptional(o, QStringLiteral("personal"), personal);
    JSON::insertOptional(o, QStringLiteral("reviews"), reviews);
    if (answerScore)
        o.insert(QStringLiteral("answerScore"), answerScore->toJson());
    JSON::insertOptional(o, QStringLiteral("liveChat"), liveChat);
    if (followUp)
        o.insert(QStringLiteral("followUp"), followUp->toJson());
    JSON::insertOptional(o, QStringLiteral("suggestedWorkspace"), suggestedWorkspace);
    return o;
}

} // namespace doduvadiv
