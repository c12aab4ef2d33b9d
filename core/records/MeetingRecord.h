#pragma once

#include "base/JSON.h"

#include "records/AnswerReview.h"
#include "records/AnswerScore.h"
#include "records/ChatLine.h"
#include "records/FollowUpDraft.h"
#include "records/Hint.h"
#include "records/MeetingSummary.h"
#include "records/SuggestedAnswer.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace doduvadiv {

// One meeting, from the moment listening starts to the finished recap.
// Times inside the meeting are seconds since `startedAt`.
struct MeetingRecord {
    struct Line {
        double time = 0; // seconds since the meeting's start
        QString text;
        std::optional<QString> speaker; // "You" for the user's own microphone
        std::optional<QString> guess;   // a guessed speaker for call audio

        static inline const QString you = QStringLiteral("You");

        bool operator==(const Line &) const = default;
        bool isYou() const { return speaker && *speaker == you; }

        // Strict: `time` and `text` required.
        static Line fromJson(const QJsonObject &object);
        static Line fromJson(const JSON::SimdObject &object);
        // A line from its decoded parts: the time held to a sane range, and
        // the common "You" shared rather than copied.
        static Line of(double time, QString text, std::optional<QString> speaker, std::optional<QString> guess);
        QJsonObject toJson() const;
    };

    // The lines of a meeting, used like a std::vector<Line>. Read from a file
    // they are held compact: every text as UTF-8 in one block with a small
    // entry per line, shared by all copies of the record, so the list, its
    // snapshots and the word index hold one copy of each transcript. Line
    // objects are built only where a caller reads the lines as such (once per
    // record, kept with the block for its other copies; any thread). Changing
    // a transcript gives this record plain lines of its own.
    class Transcript {
        struct Compact;

    public:
        using value_type = Line;
        using size_type = std::size_t;
        using reference = Line &;
        using const_reference = const Line &;
        using iterator = std::vector<Line>::iterator;
        using const_iterator = std::vector<Line>::const_iterator;

        // A compact line's parts; `text` lives as long as the transcript's block.
        struct Parts {
            double time = 0;
            std::string_view text; // UTF-8
            const QString *speaker = nullptr;
            const QString *guess = nullptr;
            bool isYou() const { return speaker && *speaker == Line::you; }
        };

        // Builds the compact form from UTF-8 texts, as a file reader meets them.
        class Builder {
        public:
            Builder();
            // The time is held to a sane range, as Line::of does.
            void add(double time, std::string_view text, std::optional<std::string_view> speaker,
                     std::optional<std::string_view> guess);
            Transcript take();

        private:
            quint16 name(std::optional<std::string_view> text);
            std::shared_ptr<Compact> m_compact;
            std::vector<QByteArray> m_names;
            // Past the compact form's limits (never in a real meeting): plain lines.
            bool m_plain = false;
            std::vector<Line> m_lines;
        };

        Transcript() = default;
        Transcript(std::vector<Line> lines) : m_lines(std::move(lines)) {}
        Transcript(std::initializer_list<Line> lines) : m_lines(lines) {}

        // Lines not read yet (a list shown before its transcripts): no lines,
        // but the counts a list shows. A record holding one is saved with the
        // lines its file holds; changing its lines changes nothing stored.
        // Without `words`, the lines were not even counted.
        static Transcript unread(std::optional<qint64> words, bool yourVoice);
        bool isUnread() const { return m_unread.has_value(); }
        std::optional<qint64> unreadWords() const { return m_unread ? m_unread->words : std::nullopt; }
        bool unreadYourVoice() const { return m_unread && m_unread->yourVoice; }

        size_type size() const;
        bool empty() const { return size() == 0; }
        bool isCompact() const { return bool(m_compact); }

        // The lines as Line objects (built once for a compact transcript).
        const std::vector<Line> &lines() const;
        // The lines to change: from now on this record's own.
        std::vector<Line> &edit();
        operator const std::vector<Line> &() const { return lines(); }
        operator std::vector<Line> &() { return edit(); }

        // Turns plain lines into the compact form (texts that do not survive
        // UTF-8 unchanged keep the plain form).
        void compact();
        // The lines at `kept` (ascending indexes), each with the guess given
        // for it in `guesses` (one per kept line). A compact transcript's
        // text block is shared with the result, not copied.
        Transcript subset(const std::vector<quint32> &kept, const std::vector<std::optional<QString>> &guesses) const;

        // Calls `each(Parts)` for every line of a compact transcript; false
        // (and no call) for plain lines, which the caller reads as Line objects.
        template <typename Each> bool forEachParts(Each &&each) const;
        // Calls `each(const Line &)` for every line without keeping the Line
        // objects of a compact transcript.
        template <typename Each> void forEachLine(Each &&each) const;

        const_iterator begin() const { return lines().begin(); }
        const_iterator end() const { return lines().end(); }
        const_iterator cbegin() const { return begin(); }
        const_iterator cend() const { return end(); }
        iterator begin() { return edit().begin(); }
        iterator end() { return edit().end(); }
        const Line &front() const { return lines().front(); }
        const Line &back() const { return lines().back(); }
        const Line &operator[](size_type i) const { return lines()[i]; }
        Line &front() { return edit().front(); }
        Line &back() { return edit().back(); }
        Line &operator[](size_type i) { return edit()[i]; }

        void push_back(const Line &line) { edit().push_back(line); }
        void push_back(Line &&line) { edit().push_back(std::move(line)); }
        template <typename... Args> Line &emplace_back(Args &&...args) {
            return edit().emplace_back(std::forward<Args>(args)...);
        }
        template <typename... Args> iterator insert(Args &&...args) { return edit().insert(std::forward<Args>(args)...); }
        template <typename... Args> iterator erase(Args &&...args) { return edit().erase(std::forward<Args>(args)...); }
        const Line &at(size_type i) const { return lines().at(i); }
        Line &at(size_type i) { return edit().at(i); }
        void reserve(size_type n) { edit().reserve(n); }
        template <typename... Args> void resize(Args &&...args) { edit().resize(std::forward<Args>(args)...); }
        void clear();
        void shrink_to_fit();

        bool operator==(const Transcript &other) const;
        bool operator==(const std::vector<Line> &other) const;

    private:
        struct Entry {
            double time = 0;
            quint32 end = 0;     // the text's end in the block
            quint16 speaker = 0; // 1 + index into names, or 0
            quint16 guess = 0;
        };
        struct Compact {
            QByteArray texts;
            std::vector<Entry> entries;
            // Where each text starts, once lines were taken out of a shared
            // block; empty while each starts where the one before ends.
            std::vector<quint32> starts;
            QStringList names;
            mutable std::once_flag built;
            mutable std::vector<Line> lines;
            Parts parts(size_type i) const;
            Line line(size_type i) const;
        };
        struct Unread {
            std::optional<qint64> words;
            bool yourVoice = false;
            bool operator==(const Unread &) const = default;
        };
        std::shared_ptr<const Compact> m_compact; // set: the lines are read from here
        std::vector<Line> m_lines;
        std::optional<Unread> m_unread;
    };

    QString id; // upper-case UUID text; also names the meeting's file
    QString title;
    QString app; // the call's application, "manual", "replay" or "sample"
    QDateTime startedAt;
    std::optional<QDateTime> endedAt; // absent while live
    QStringList attendees;
    Transcript transcript;
    std::vector<Hint> hints;
    std::optional<MeetingSummary> summary;
    std::optional<std::vector<SuggestedAnswer>> answers;
    std::optional<QString> endReason;
    std::optional<bool> interrupted;
    std::optional<QString> spaceID; // upper-case UUID text
    std::optional<bool> personal;
    std::optional<std::vector<AnswerReview>> reviews;
    std::optional<AnswerScore> answerScore;
    std::optional<std::vector<ChatLine>> liveChat;
    std::optional<FollowUpDraft> followUp;
    std::optional<QString> suggestedWorkspace;

    MeetingRecord() = default;
    MeetingRecord(QString id, QString title, QString app, QDateTime startedAt, std::optional<QDateTime> endedAt,
                  QStringList attendees, std::vector<Line> transcript, std::vector<Hint> hints,
                  std::optional<MeetingSummary> summary, std::optional<QString> endReason);

    bool operator==(const MeetingRecord &) const = default;

    // The title, or "Untitled meeting" / "<app> call" when it is empty.
    QString displayTitle() const;
    // Lines as "You: …", "<guess> (probably): …" or bare text, joined by "\n".
    QString transcriptText() const;
    // Seconds from the start to the end, or to now (the shared clock) while live.
    double duration() const;
    // Non-empty pieces of every line split at U+0020 (0 for lines not counted yet).
    qint64 wordCount() const;
    // False while the lines are unread and uncounted.
    bool wordCountKnown() const { return !transcript.isUnread() || transcript.unreadWords().has_value(); }
    // The same count for one line's UTF-8 text.
    static qint64 wordsIn(std::string_view utf8);
    bool hasYourVoice() const;
    // The texts of the lines within `seconds` of the hint's time, joined by spaces.
    QString context(const Hint &around, double seconds) const;
    // What the user actually said in reply to a suggested answer.
    QStringList yourReply(const SuggestedAnswer &to) const;

    // Whether listening should resume `last` instead of starting a new record.
    static constexpr double continuationWindow = 600;
    static bool shouldContinue(const MeetingRecord &last, const QDateTime &now,
                               const std::optional<QString> &eventTitle);

    // Strict: a missing required key or a wrong type throws DecodeError.
    static MeetingRecord fromJson(const QJsonObject &object);
    static MeetingRecord fromJson(const QJsonDocument &document);
    static MeetingRecord fromJson(const JSON::SimdObject &object);
    // As strict, but the transcript is only checked to be an array and left
    // empty, for readers that take its lines on their own.
    static MeetingRecord fromJsonWithoutLines(const JSON::SimdObject &object);
    QJsonObject toJson() const;
    // Every field but the transcript (which toJson adds under "transcript").
    QJsonObject toJsonWithoutLines() const;
};

template <typename Each> bool MeetingRecord::Transcript::forEachParts(Each &&each) const {
    if (!m_compact)
        return false;
    for (size_type i = 0; i < m_compact->entries.size(); ++i)
        each(m_compact->parts(i));
    return true;
}

template <typename Each> void MeetingRecord::Transcript::forEachLine(Each &&each) const {
    if (!m_compact) {
        for (const Line &line : m_lines)
            each(line);
        return;
    }
    for (size_type i = 0; i < m_compact->entries.size(); ++i) {
        const Line line = m_compact->line(i);
        each(line);
    }
}

} // namespace doduvadiv
