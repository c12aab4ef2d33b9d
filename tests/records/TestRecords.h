/*
 * Builds meeting records for tests, from an almost empty one to one with nested records filled in.
 * The small builders for moments, lines, hints and answers feed the builders of whole records, and
 * fullRecord starts from minimalRecord and fills in its fields one after another. withMixedText
 * takes a finished record by value and returns it with some texts replaced, so the caller's own
 * record stays as it was. Most ids come from JSON::newUUID on every call, so a test that compares
 * records must keep the one it built.
 */
#pragma once

#include "base/JSON.h"
#include "records/MeetingRecord.h"

#include <QJsonDocument>
#include <QRandomGenerator>

namespace doduvadiv::test {

// A fixed day in UTC keeps results free of the machine's clock and time zone: at(10, 0, 5) is
// 10:00:05 on 2 March 2026.
inline QDateTime at(int hour, int minute = 0, int second = 0) {
    return QDateTime(QDate(2026, 3, 2), QTime(hour, minute, second), Qt::UTC);
}

// To give only a guess, pass std::nullopt for the speaker first, as fullRecord does for its third
// line.
inline MeetingRecord::Line line(double time, const QString &text, std::optional<QString> speaker = std::nullopt,
                                std::optional<QString> guess = std::nullopt) {
    return MeetingRecord::Line{time, text, std::move(speaker), std::move(guess)};
}

// The explanation is made from the term, so hint("SLA", 20) carries "SLA explained" and a test can
// predict it.
inline Hint hint(const QString &term, double time) {
    return Hint{JSON::newUUID(), term, term + QStringLiteral(" explained"), 70, QStringLiteral("new here"),
                std::nullopt, Hint::Status::Ready, time, std::nullopt, std::nullopt};
}

inline SuggestedAnswer answer(const QString &question, double time) {
    return SuggestedAnswer(JSON::newUUID(), question, QStringLiteral("Opener"), {QStringLiteral("a point")},
                           {QStringLiteral("notes")}, SuggestedAnswer::Status::Ready, time);
}

// A finished meeting of 45 minutes whose lines are 5 seconds apart.
inline MeetingRecord meeting(const QString &id, const QStringList &lines = {}) {
    std::vector<MeetingRecord::Line> transcript;
    // The step is added before use, so the first line stands at 5 s and three lines stand at 5, 10
    // and 15. The end of the meeting does not depend on how many lines there are.
    double t = 0;
    for (const QString &l : lines)
        transcript.push_back({t += 5, l, std::nullopt, std::nullopt});
    return MeetingRecord(id, "Weekly sync", "zoom", QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC),
                         QDateTime(QDate(2026, 12, 1), QTime(9, 45), Qt::UTC), {}, transcript, {}, std::nullopt,
                         std::nullopt);
}

// The record has no end time, and callers that need one set endedAt themselves. The default start
// is 09:00 on the fixed day.
inline MeetingRecord minimalRecord(const QDateTime &start = at(9)) {
    return MeetingRecord(JSON::newUUID(), QStringLiteral("Weekly sync"), QStringLiteral("zoom"), start, std::nullopt,
                         {}, {}, {}, std::nullopt, std::nullopt);
}

// A record with every optional field and every nested record filled in.
inline MeetingRecord fullRecord() {
    MeetingRecord m = minimalRecord();
    m.endedAt = at(10, 0, 5);
    m.attendees = {QStringLiteral("Ana <ana@example.com>"), QStringLiteral("Bo")};
    // The three lines cover the three cases of who spoke: nobody known, a known speaker, and only
    // a guess.
    m.transcript = {line(1.5, QStringLiteral("Hello all")), line(3.25, QStringLiteral("Hi, it's me"), MeetingRecord::Line::you),
                    line(7, QStringLiteral("The cutover is Friday"), std::nullopt, QStringLiteral("Ana"))};
    // Only the first hint gets the extra fields. The second stays as hint() builds it, so the list
    // holds a filled and a plain one.
    Hint h = hint(QStringLiteral("cutover"), 7);
    h.source = QStringLiteral("Wiki");
    h.heardAs = QStringLiteral("cut over");
    h.status = Hint::Status::Workspace;
    // One link has all its parts and the other only its first, so both forms pass through whatever
    // the test does with the record.
    h.research = HintResearch{QStringLiteral("It is the switch."), {QStringLiteral("Friday")},
                              {HintResearch::Link{QStringLiteral("Plan"), QStringLiteral("https://example.com/p"),
                                                  QStringLiteral("Wiki")},
                               HintResearch::Link{QStringLiteral("Bare"), std::nullopt, std::nullopt}},
                              {QStringLiteral("Ana — owner")}, at(10, 5)};
    m.hints = {h, hint(QStringLiteral("SLA"), 20)};
    m.summary = MeetingSummary{QStringLiteral("We met."), {QStringLiteral("Cutover Friday")},
                               {QStringLiteral("Bo: send plan")}, {QStringLiteral("migration")},
                               std::vector<Deadline>{Deadline{QStringLiteral("Cutover"), QStringLiteral("2026-03-06"),
                                                              QStringLiteral("project"), std::nullopt}}};
    SuggestedAnswer a = answer(QStringLiteral("When is the cutover?"), 8);
    a.askedTo = SuggestedAnswer::Addressee::You;
    a.askedName = QStringLiteral("Me");
    a.progress = AgentProgress{2, 4, {QStringLiteral("Jira")}};
    a.trail = QStringList{QStringLiteral("Jira · cutover")};
    m.answers = std::vector<SuggestedAnswer>{a, answer(QStringLiteral("Anything else?"), 30)};
    m.endReason = QStringLiteral("Call ended");
    // An explicit false is not the same as an unset value, so this still fills the optional.
    m.interrupted = false;
    m.spaceID = JSON::newUUID();
    m.personal = true;
    m.reviews = std::vector<AnswerReview>{AnswerReview{JSON::newUUID(), QStringLiteral("When?"), QStringLiteral("00:08"),
                                                       QStringLiteral("Friday"), AnswerReview::Verdict::Strong,
                                                       {QStringLiteral("clear")}, {}, QStringLiteral("Friday at 9.")}};
    m.answerScore = AnswerScore(88, true, AnswerScore::Outlook::Likely, QStringLiteral("Good"), {QStringLiteral("pace")});
    ChatLine c;
    c.id = JSON::newUUID();
    c.role = ChatLine::Role::Assistant;
    c.text = QStringLiteral("Sure");
    c.date = at(9, 30);
    c.attachments = std::vector<ChatAttachment>{ChatAttachment{JSON::newUUID(), QStringLiteral("notes.txt"),
                                                               ChatAttachment::Kind::Text, QStringLiteral("/x/notes.txt"),
                                                               QStringLiteral("body"), ChatAttachment::Status::Ready,
                                                               std::nullopt}};
    c.rating = ChatLine::Rating::Up;
    c.canvasID = JSON::newUUID();
    m.liveChat = std::vector<ChatLine>{c};
    m.followUp = FollowUpDraft{FollowUpDraft::Style::Slack, QStringLiteral("Thanks all"), at(10, 10)};
    m.suggestedWorkspace = QStringLiteral("0123456789abcdef");
    return m;
}

// Text that does not parse, or whose top level is not an object, gives an empty object and no
// error.
inline QJsonObject jsonObject(const QByteArray &json) { return QJsonDocument::fromJson(json).object(); }

// Text of `n` random pieces mixing plain words with what word cutting finds
// hard: accents composed and decomposed, U+0130, ß, Greek, CJK, emoji,
// digits, separators, escapes a file writes as \u sequences.
inline QString mixedText(QRandomGenerator &rng, int n) {
    // The blank is listed three times, so it is drawn three times as often as any other piece. The
    // composed and the decomposed "café" look alike but are different strings.
    static const QStringList pieces{
        "the", "budget", "Review", "API", "q3", "2026", " ", " ", " ", "-", "'", ", ", ".", "\n", "\t", "_",
        "café", "CAFÉ", QString::fromUtf8("cafe\u0301"), "ß", "Straße", QString::fromUtf8("\u0130stanbul"), "ΣΟΦΊΑ",
        "λέει", "会議室", "で", "🚀", "naïve", "Ǆemal", "\u00b5m", "ab", "x", "You", "probably", "\"quoted\"", "\\"};
    QString s;
    // The count is of pieces, not characters. With 0 the result is empty and the generator is not
    // advanced.
    for (int i = 0; i < n; ++i)
        s += pieces.at(int(rng.bounded(qsizetype(pieces.size()))));
    return s;
}

// The meeting with mixed text in its title, lines, guessed speakers, hint
// terms and attendees; some lines stay plain ASCII.
inline MeetingRecord withMixedText(MeetingRecord m, quint32 seed) {
    // All draws come from this one generator in a fixed order, so the same seed and the same
    // record give the same text. An added or moved draw changes every text after it.
    QRandomGenerator rng(seed);
    m.title = mixedText(rng, 3);
    for (MeetingRecord::Line &l : m.transcript) {
        // About two lines in three are replaced, each by 1 to 13 pieces, since the upper bound of
        // 14 is excluded.
        if (rng.bounded(3) != 0)
            l.text = mixedText(rng, int(rng.bounded(1, 14)));
        // A line without a guess stays without one, and the short circuit then draws no number for
        // it.
        if (l.guess && rng.bounded(2) == 0)
            l.guess = mixedText(rng, 2);
    }
    for (Hint &h : m.hints)
        if (rng.bounded(2) == 0)
            h.term = mixedText(rng, 2);
    // Calling front() on an empty list is undefined, hence the check. Only the first attendee
    // changes.
    if (!m.attendees.isEmpty())
        m.attendees.front() = mixedText(rng, 2);
    return m;
}

} // namespace doduvadiv::test
