/*
 * Tests how echoed microphone lines are dropped from meeting transcripts and how call lines get a
 * guessed speaker. The rule checks build meetings by hand or from a seed, run
 * TranscriptCleanup::clean on them and compare the result with a slow, literal version of the same
 * rules. Tests of saved meetings go through a Rig, which ties a test environment, log, meeting
 * list and clean-up together: they store meetings, start a pass, wait for savedTranscriptsCleaned
 * and then compare the list, the files and the log. The setting under doneKey marks the pass as
 * done, so each of these tests sets it before starting one.
 */
#include "support/TestMain.h"
#include "model/meetings/MeetingList.h"
#include "model/meetings/TranscriptCleanup.h"

#include "audio/SpeakerGuess.h"
#include "base/Settings.h"
#include "records/MeetingStore.h"
#include "support/TestEnv.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QUuid>

#include <cmath>
#include <random>
#include <span>

using namespace doduvadiv;

namespace {
using Line = MeetingRecord::Line;
Line call(double t, const QString &text) { return Line{t, text, std::nullopt, std::nullopt}; }
Line you(double t, const QString &text) { return Line{t, text, Line::you, std::nullopt}; }

// Each call makes a fresh id, so two calls with the same title give two meetings; a test that
// looks one up later has to keep the returned record.
MeetingRecord meeting(const QString &title, std::vector<Line> lines, QStringList attendees = {}) {
    MeetingRecord m;
    m.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    m.title = title;
    m.startedAt = QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
    m.attendees = std::move(attendees);
    m.transcript = std::move(lines);
    return m;
}

// Three mic lines that repeat the call, and a hand-off to Dana.
std::vector<Line> echoing() {
    // The mic line at 14 s must survive: of its nine words only "finance", "for", "churn" and
    // "numbers" are heard on the call, 4/9 = 0.44, below the 0.6 an echo needs. Nine lines
    // therefore clean to six, the number many tests check as echoing().size() - 3. The last line
    // has seven different words, enough to be guessed as Dana after the hand-off.
    return {call(1, "Thanks everyone for joining the pricing review today"),
            you(1.6, "Thanks everyone for joining the pricing review today"),
            call(5, "The enterprise tier moves to annual billing next quarter"),
            you(5.4, "The enterprise tier moves to annual billing next quarter"),
            call(9, "We still need the churn numbers from finance before Friday"),
            you(9.5, "We still need the churn numbers from finance before Friday"),
            you(14, "I can chase finance for those churn numbers myself"),
            call(18, "Dana, go ahead with the migration plan"),
            call(21, "Sure, the migration starts with the smallest accounts")};
}

// The clean-up's rules written out plainly, word sets and pairwise scans, to
// hold the fast path to: which mic lines go, and who each call line is guessed to be.
namespace plain {
// Lower-cases the text and cuts it at whatever is neither letter nor number, so "Let's go, go"
// gives {let, s, go}. Being a set, it counts a repeated word once, and the limits on word counts
// below mean different words.
QSet<QString> words(const QString &text) {
    QSet<QString> out;
    QString word;
    // Walks whole code points, because a letter beyond the BMP takes two UTF-16 units and neither
    // half is a letter by itself.
    for (const char32_t cp : text.toLower().toUcs4()) {
        if (QChar::isLetterOrNumber(cp)) {
            word += QString::fromUcs4(&cp, 1);
        } else if (!word.isEmpty()) {
            out.insert(word);
            word.clear();
        }
    }
    // A text that ends in a letter has no separator after its last word, which would be lost
    // without this.
    if (!word.isEmpty())
        out.insert(word);
    return out;
}

// Tells whether a mic line only repeats the call. A line without words counts as an echo. One or
// two words must all occur in a single call line at most 10 s away, since short phrases match too
// easily; three or more are compared with the words of all call lines within 20 s together, so an
// echo may span several lines.
bool echoes(const QSet<QString> &said, double time, const std::vector<Line> &lines) {
    if (said.isEmpty())
        return true;
    QSet<QString> heard;
    for (const Line &l : lines) {
        if (l.isYou())
            continue;
        // The distance counts both ways, as the call line may come before or after its echo. Times
        // can be out of order, so the scan goes through all lines instead of stopping at the first
        // one too late.
        const double apart = std::abs(l.time - time);
        const QSet<QString> theirs = words(l.text);
        if (said.size() < 3) {
            if (apart <= 10 && theirs.contains(said))
                return true;
        } else if (apart <= 20) {
            heard.unite(theirs);
        }
    }
    // intersect() changes the set it is called on, hence the copy of `said`. The limit is
    // inclusive: "we ship my own page" against "we ship the pricing page" shares three of five
    // words, 0.6, and is an echo.
    return said.size() >= 3 && double(QSet<QString>(said).intersect(heard).size()) / double(said.size()) >= 0.6;
}

// Looks for a phrase that passes the word to someone. A named hand-off wins over an unnamed one,
// and the name-first pattern is tried over the whole text before the name-last one.
SpeakerGuess::Handoff handoff(const QString &text) {
    static const auto named = [](QString p) {
        // The phrase is to match in any case, but a name must still start with a capital. So the
        // pattern is widened to accept any letter there, and the capital is checked on the
        // captured name afterwards.
        p.replace("(\\p{Lu}", "(\\p{L}");
        return QRegularExpression(p, QRegularExpression::CaseInsensitiveOption |
                                         QRegularExpression::UseUnicodePropertiesOption);
    };
    static const QRegularExpression first = named(SpeakerGuess::nameFirstPattern),
                                    last = named(SpeakerGuess::nameLastPattern),
                                    unnamed(SpeakerGuess::unnamedPattern, QRegularExpression::UseUnicodePropertiesOption);
    for (const QRegularExpression *re : {&first, &last}) {
        // A rejected capture, lower-case or a stop word, does not end the search: a later match in
        // the same text can still supply the name.
        for (auto it = re->globalMatch(text); it.hasNext();) {
            const QString name = it.next().captured(1);
            if (!name.isEmpty() && name.at(0).isUpper() && !SpeakerGuess::stopWords.contains(name))
                return {SpeakerGuess::Handoff::Kind::Named, name};
        }
    }
    if (unnamed.match(text).hasMatch())
        return {SpeakerGuess::Handoff::Kind::Unnamed, {}};
    return {};
}

// Applies the rules in order: mark echoes, drop them and perhaps the short mic lines, work out
// which first names are unambiguous, then walk the remaining lines and carry each hand-off forward
// to the call lines after it.
std::vector<Line> cleaned(const std::vector<Line> &lines, const QStringList &names) {
    std::vector<bool> gone(lines.size(), false);
    qsizetype mine = 0, echoed = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].isYou()) {
            ++mine;
            gone[i] = echoes(words(lines[i].text), lines[i].time, lines);
            echoed += gone[i];
        }
    // Once at least eight mic lines exist and 70% of them echo, the microphone is taken to pick up
    // the call, and mic lines of fewer than six different words go too. Six echoes of eight (0.75)
    // are enough, five of eight (0.625) are not. The share has to be known before any line is
    // copied, as it also decides about the earliest ones.
    const bool mostly = mine >= 8 && double(echoed) / double(mine) >= 0.7;
    std::vector<Line> out;
    for (size_t i = 0; i < lines.size(); ++i)
        if (!gone[i] && !(mostly && lines[i].isYou() && words(lines[i].text).size() < 6))
            out.push_back(lines[i]);
    // `first` maps a lower-case first name to its spelling, `full` collects the different full
    // names behind it. "Sam Ode" and "Sam Ito" put two entries under "sam", so that name is
    // dropped as ambiguous; the same full name listed twice is one entry and stays.
    QHash<QString, QString> first;
    QHash<QString, QSet<QString>> full;
    for (const QString &name : names) {
        const QStringList pieces = name.split(' ', Qt::SkipEmptyParts);
        if (pieces.isEmpty() || pieces.first().size() < 2)
            continue;
        first.insert(pieces.first().toLower(), pieces.first());
        // A single-word name adds nothing to `full`, so "Sam" next to "Sam Ode" does not make the
        // name ambiguous.
        if (pieces.size() > 1)
            full[pieces.first().toLower()].insert(pieces.join(' ').toLower());
    }
    for (auto it = full.cbegin(); it != full.cend(); ++it)
        if (it.value().size() > 1)
            first.remove(it.key());
    // The person last handed to. It is not cleared when used, so it goes on naming long call lines
    // until the next hand-off replaces it, or clears it when that one is unnamed or names somebody
    // unknown or ambiguous.
    std::optional<QString> pending;
    for (Line &l : out) {
        // Mic lines neither hand over nor receive a guess, and they leave `pending` as it is.
        if (l.isYou())
            continue;
        const SpeakerGuess::Handoff h = handoff(l.text);
        // An earlier guess is dropped on every call line, so cleaning a transcript again does not
        // keep names the rules no longer give. The hand-off line itself ends up without a guess
        // too, since it was said by whoever spoke before. Call lines of four or fewer different
        // words also stay unguessed, but do not end the hand-off.
        l.guess.reset();
        if (h.kind == SpeakerGuess::Handoff::Kind::Named)
            pending = first.contains(h.name.toLower()) ? std::optional<QString>(first.value(h.name.toLower()))
                                                       : std::nullopt;
        else if (h.kind == SpeakerGuess::Handoff::Kind::Unnamed)
            pending.reset();
        else if (pending && words(l.text).size() > 4)
            l.guess = pending;
    }
    return out;
}
} // namespace plain

// Made-up meetings that reach every rule: echoes whole, partial and
// reordered, short and wordless mic lines, hand-offs to known, unknown,
// shared and lower-case names, text beyond ASCII, lines out of time order,
// and meetings where most mic lines echo.
MeetingRecord madeUp(int seed) {
    // Unsigned arithmetic wraps here, which spreads neighbouring seeds over the 32-bit range. The
    // lines depend on the seed alone, so a failing meeting can be made again; just its id differs
    // from run to run.
    std::mt19937 rng(std::uint32_t(seed) * 2654435761u);
    // The list must not be empty, or the remainder would divide by zero.
    const auto pick = [&](const QStringList &from) { return from.at(int(rng() % std::uint32_t(from.size()))); };
    const auto chance = [&](int percent) { return int(rng() % 100) < percent; };
    const QStringList vocabulary = {"the", "pricing", "review", "Q3", "numbers", "migration", "we", "need", "to",
                                    "finance", "churn", "café", "Ärger", "naïve", "ΣΟΦΙΑ", "𝐀𝐁", "２０２６", "x",
                                    "go", "ahead", "over", "hand", "let's", "next", "up", "away", "Ⅻ", "ſo"};
    // Together with the names in cleanedAsPlainRules these cover the outcomes of a lookup: Dana
    // and Zoë are attendees, Omar and Priya are known, Sam is shared by two people, "dana" lacks
    // its capital, and some phrases name nobody.
    const QStringList handoffs = {"Dana, go ahead with the plan", "over to Omar", "let's hear from Priya",
                                  "Over to you", "you're up next", "So, go ahead", "dana, take it away",
                                  "Next up is Zoë", "handing it over to Sam now", "ANA, you can start",
                                  "Take it away, please", "passing it to Lee"};
    const auto sentence = [&] {
        QStringList words;
        const int n = 1 + int(rng() % 14);
        for (int i = 0; i < n; ++i)
            words << pick(vocabulary);
        return words.join(chance(20) ? ", " : " ") + (chance(30) ? "?" : ".");
    };
    // Every fourth meeting echoes often enough to bring in the rule for meetings where most mic
    // lines echo; the others mostly stay below it.
    const int echoRate = seed % 4 == 0 ? 85 : 35;
    std::vector<Line> lines;
    double t = 0;
    for (int i = 0; i < 60; ++i) {
        // Steps of 0 to 7.9 s put several lines inside the 10 s and 20 s windows, and some just
        // outside.
        t += double(rng() % 80) / 10.0;
        // Only this line moves back by 30 s; `t` runs on, so the lines after it are in order
        // again.
        const double at = chance(5) ? t - 30 : t; // now and then out of order
        if (!chance(30)) {
            lines.push_back(call(at, chance(15) ? pick(handoffs) : sentence()));
            // Some call lines start with a guess already set, to check that cleaning replaces or
            // removes it.
            if (chance(20))
                lines.back().guess = pick({"Dana", "Omar"});
            continue;
        }
        QString text = sentence();
        if (!lines.empty() && chance(echoRate)) {
            // Takes one of the last four lines, or of as many as there are; it may itself be a mic
            // line. Splitting gives at least one piece even for an empty text, so the remainder
            // below never divides by zero.
            QStringList heard = lines[lines.size() - 1 - rng() % std::min<size_t>(4, lines.size())].text.split(' ');
            std::shuffle(heard.begin(), heard.end(), rng);
            // Keeps between one and all of the shuffled pieces, so both the rule for one or two
            // words and the one for longer lines get work.
            heard = heard.mid(0, 1 + qsizetype(rng() % quint32(heard.size())));
            text = heard.join(' ');
        } else if (chance(10)) {
            text = pick({"…", "!", "ok", "Mm-hm", "so"});
        }
        lines.push_back(you(at + double(rng() % 30) / 10.0, text));
    }
    return meeting(QString("Made up %1").arg(seed), std::move(lines),
                   {"Dana Whitfield <dana@example.com>", "Zoë Brandt (zoe@example.com)"});
}
} // namespace

class TestTranscriptCleanup : public QObject {
    Q_OBJECT

    struct Rig {
        // Declaration order matters in the Rig: the environment comes first because the log and
        // the list are built from its root, and the clean-up comes last because it is given
        // pointers to the list and the names, so it is also destroyed before them.
        test::TestEnv env;
        // A member only so that the folder is created during initialisation, before the log and
        // the list below are built.
        bool made = QDir().mkpath(env.root());
        std::shared_ptr<EventLog> log = std::make_shared<EventLog>(env.root());
        MeetingList list{env.root() + "/meetings"};
        struct Names : TranscriptCleanup::KnownNames {
            QStringList list;
            QStringList knownNames() const override { return list; }
        } names;
        int notices = 0;
        // The lambda holds `this`, so a Rig must stay where it was built and not be copied or
        // moved.
        QMetaObject::Connection counting =
            QObject::connect(&list, &MeetingList::meetingsChanged, [this] { ++notices; });
        TranscriptCleanup cleanup{TranscriptCleanup::Neighbours{
            .log = log,
            .meetings = &list,
            .names = &names,
        }};
        void store(const std::vector<MeetingRecord> &meetings) {
            for (const MeetingRecord &m : meetings)
                list.upsert(m);
            // Notices counted while storing are thrown away, so a test sees just those that its
            // own steps cause.
            notices = 0;
        }
        // Hands out the record that find() points to, so tests that edit a meeting work on a copy
        // and give it back with upsert().
        const MeetingRecord &shown(const QString &id) {
            const MeetingRecord *m = list.find(id);
            if (!m)
                qFatal("no meeting %s", qPrintable(id));
            return *m;
        }
        // Reads the file directly rather than asking the list, which lets a test tell what was
        // written from what is shown. A file that cannot be opened gives nullopt, as the tests of
        // deleted meetings expect.
        std::optional<MeetingRecord> onDisk(const QString &id) {
            QFile file(list.store().path(id));
            if (!file.open(QIODevice::ReadOnly))
                return std::nullopt;
            return MeetingStore::decode(file.readAll());
        }
        // Gives an empty text while there is no log file yet, so QTRY_VERIFY can keep asking until
        // the line turns up.
        QString logText() {
            QFile file(log->path());
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        }
    };

    // Checks TranscriptCleanup::clean of `m`, as it is and as read from a
    // file, against the plain rules; the lines removed and guessed.
    static std::pair<int, int> cleanedAsPlainRules(const MeetingRecord &m) {
        // "Sam" is shared by two people and must never be guessed, while "Lee" has no second word
        // and still counts as a first name.
        const QStringList known = {"Omar Haddad", "Priya Raman", "Sam Ode", "Sam Ito", "Ana Lima", "Lee"};
        // The round trip yields the compact form of the transcript. If it did not, both turns of
        // the loop below would test the plain form and the compact path would go unchecked, hence
        // the isCompact() test.
        const std::optional<MeetingRecord> compact = MeetingStore::decode(MeetingStore::encode(m));
        if (!compact || !compact->transcript.isCompact()) {
            // qFail() is called directly because the QTest macros return without a value, which
            // does not fit this function. It records the failure but does not stop the test, so a
            // caller that loops has to ask currentTestFailed().
            QTest::qFail("not read back compact", __FILE__, __LINE__);
            return {};
        }
        int removed = 0, guessed = 0;
        for (const MeetingRecord &from : {m, *compact}) {
            // Each on its own lines: a stored time is held to a sane range.
            const std::vector<Line> expected =
                plain::cleaned(from.transcript.lines(), TranscriptCleanup::attendeeNames(from) + known);
            const TranscriptCleanup::Cleaned got = TranscriptCleanup::clean(from, known);
            if (!(got.record.transcript == expected)) {
                const std::vector<Line> &lines = got.record.transcript.lines();
                // Runs to the longer of the two lengths, so a missing or surplus line is reported
                // at its index, with "-" for the side that has none.
                for (size_t i = 0; i < std::max(lines.size(), expected.size()); ++i)
                    if (i >= lines.size() || i >= expected.size() || !(lines[i] == expected[i])) {
                        QTest::qFail(qPrintable(QString("%1 (%2), line %3: \"%4\" guessed %5, expected \"%6\" guessed %7")
                                                    .arg(m.title).arg(from.transcript.isCompact() ? "compact" : "plain").arg(i)
                                                    .arg(i < lines.size() ? lines[i].text : "-",
                                                         i < lines.size() ? lines[i].guess.value_or("-") : "-",
                                                         i < expected.size() ? expected[i].text : "-",
                                                         i < expected.size() ? expected[i].guess.value_or("-") : "-")),
                                     __FILE__, __LINE__);
                        return {};
                    }
            }
            // Checked apart from the lines, since a right transcript could still come with a wrong
            // count, and the log and the totals speak of counts.
            if (got.removed != qsizetype(from.transcript.size() - expected.size())) {
                QTest::qFail("removed count differs", __FILE__, __LINE__);
                return {};
            }
            removed += int(from.transcript.size() - expected.size());
            // Counts call lines only, because the rules do not touch a guess on a mic line. Both
            // totals add up the plain and the compact run, so one removed line counts twice.
            for (const Line &l : expected)
                guessed += l.guess.has_value() && !l.isYou();
        }
        return {removed, guessed};
    }

private Q_SLOTS:
    void echoesGoAndSpeakersAreGuessed() {
        Rig rig;
        rig.names.list = {"Dana Whitfield", "Omar Haddad"};
        const MeetingRecord before = meeting("Pricing review", echoing());
        const MeetingRecord after = rig.cleanup.cleanedTranscript(before);
        QCOMPARE(after.transcript.size(), before.transcript.size() - 3);
        QCOMPARE(after.title, before.title);
        // The full name is known, but the guess is the first name alone.
        QCOMPARE(after.transcript.back().guess, std::optional<QString>("Dana"));
        QTRY_VERIFY(rig.logText().contains("transcript: 3 echoed mic lines removed from Pricing review"));
    }

    // Attendees come first and are parsed ("Name (address)").
    void attendeesNameTheSpeakers() {
        const MeetingRecord m =
            meeting("Sync", {call(1, "Priya, go ahead"), call(3, "Thanks, two updates from me")},
                    {"Priya Raman (priya@example.com)", "ops@example.com"});
        // An address without a name still gives one, taken from the part before the "@" with a
        // capital.
        QCOMPARE(TranscriptCleanup::attendeeNames(m), QStringList({"Priya Raman", "Ops"}));
        // No other names are passed in, so the guess can come from the attendees alone. The second
        // line has five different words, one more than the limit below which no guess is made.
        const auto cleaned = TranscriptCleanup::clean(m, {});
        QCOMPARE(cleaned.removed, 0);
        QCOMPARE(cleaned.record.transcript.back().guess, std::optional<QString>("Priya"));
    }

    // Compact (as read from a file) and plain transcripts alike clean to
    // what the rules give, line for line.
    void cleanedAsTheRulesSay() {
        int removed = 0, guessed = 0;
        for (int seed = 0; seed < 120; ++seed) {
            const auto [r, g] = cleanedAsPlainRules(madeUp(seed));
            // Stops at the first bad meeting, whose title in the message carries its seed.
            if (QTest::currentTestFailed())
                return;
            removed += r;
            guessed += g;
        }
        // The made-up meetings reach the rules at all.
        QVERIFY(removed > 500);
        // Guards the test itself: if a change to madeUp() stopped producing echoes or hand-offs,
        // the comparison would still pass while checking nothing.
        QVERIFY(guessed > 100);
    }

    // The cases at the rules' edges: hand-off phrases in any case, cut short,
    // inside a word or beside non-ASCII text; echoes at the ends of their
    // time windows; empty and wordless lines. Each text is a call line
    // followed by a long one (which a hand-off names) and a mic line saying
    // `echo` at `apart` seconds.
    void edgesCleanedAsTheRulesSay_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("echo");
        QTest::addColumn<double>("apart");
        // Five different words, of which the call lines in the hand-off rows share at most two, so
        // as a mic line this one stays and those rows differ by their hand-off alone.
        const QString words = "we ship the pricing page";
        // The running number keeps row names distinct and recognisable, also for the row whose
        // text is empty.
        int row = 0;
        for (const char *text :
             {"OVER TO Omar", "oVeR tO Priya now", "_over to Omar", "x_over to Omar", "Omar, go ahea", "Omar, go ahead",
              "Omar, you're up", "Omar, you are up", "Omar, you  are up", "over\tto Omar", "Let's go with Priya",
              "lets start with Priya", "Next up, Priya", "handing it over to Priya", "passing it to Omar", "ov", "a", "",
              "Priya, take it away", "Ärger: over to Priya", "over to Ｐriya", "re up", "you can", "We are up, Priya",
              "Priya, take it awaK", "paſs it to Omar", "...", "Omar,go ahead", "Omar, uh, go ahead"})
            QTest::addRow("hand-off %d: %s", row++, text) << QString(text) << words << 0.4;
        // Both limits are inclusive. At 110 s the phrase is exactly 10 s after the call line at
        // 100 s and goes; a thousandth later it stays, and no other call line in the meeting
        // contains it.
        QTest::newRow("two words, 10 s apart") << "Priya, go ahead" << "go ahead" << 10.0;
        QTest::newRow("two words, just over 10 s") << "Priya, go ahead" << "go ahead" << 10.001;
        QTest::newRow("three words, 20 s apart") << "Priya, go ahead" << "priya go ahead" << 20.0;
        QTest::newRow("three words, just over 20 s") << "Priya, go ahead" << "priya go ahead" << 20.001;
        // The mic line is at 80 s although it stands third in the transcript, so this row also
        // covers a line out of time order.
        QTest::newRow("three words, 20 s before") << "Priya, go ahead" << "priya go ahead" << -20.0;
        QTest::newRow("3 of 5 heard") << words << "we ship my own page" << 3.0;
        QTest::newRow("2 of 5 heard") << words << "we ship my own idea" << 3.0;
        QTest::newRow("non-ASCII echo") << "Über-Größe läuft" << "ÜBER größe LÄUFT" << 1.0;
        // One word of three letters that each take two UTF-16 units, so it falls under the rule
        // for short lines.
        QTest::newRow("beyond the BMP") << "𝐀𝐁𝐂 Ärger" << "𝐀𝐁𝐂" << 1.0;
        // Words are compared packed 8 and 16 letters at a time, beyond that by hash and text.
        QTest::newRow("words apart only at their 9th, 16th or 17th letter")
            << "abcdefghijklmnopq1 abcdefgh9 abcdefghijklmnop" << "abcdefghijklmnopq2 abcdefgh8 abcdefghijklmnoq" << 1.0;
        // "x" is not heard, so both long words have to match: 2/3 is above 0.6, while one of three
        // would leave the line in place.
        QTest::newRow("long words in any case") << "abcdefghijklmnopq1 abcdefgh9 we" << "ABCDEFGHIJKLMNOPQ1 Abcdefgh9 x"
                                                << 1.0;
        // "boundaryword" takes up characters 61 to 72 of the call line. It is the mic line's
        // single word, so the echo is found only if the word is put together whole.
        QTest::newRow("a word across the 64th letter")
            << "we ship the pricing page and then the onboarding flow for t boundaryword now" << "BoundaryWord" << 1.0;
        QTest::newRow("ASCII words of a line beyond ASCII") << "Größe meeting agenda" << "meeting agenda" << 1.0;
        QTest::newRow("Omar, you are upset") << "Omar, you are upset" << words << 0.4;
        QTest::newRow("Omar, if you want to share") << "Omar, if you want to share" << words << 0.4;
        QTest::newRow("you  can, twice spaced") << "Omar, you  can start" << words << 0.4;
        QTest::newRow("hand it to Omar") << "hand it to Omar" << words << 0.4;
        // This row and the next have no words to compare, so the mic line goes whatever its
        // distance from the call.
        QTest::newRow("empty mic line") << words << "" << 1.0;
        QTest::newRow("wordless mic line") << words << "… !" << 1.0;
    }
    // The rows carry no expected result: the plain rules supply it, and a difference is recorded
    // as a failure inside cleanedAsPlainRules(), so the returned counts are not needed.
    void edgesCleanedAsTheRulesSay() {
        QFETCH(QString, text);
        QFETCH(QString, echo);
        QFETCH(double, apart);
        // The line at 100.5 s has eight different words, so it takes the name if `text` hands over
        // to a known person. The one at 130 s shows whether the hand-off still holds further on.
        cleanedAsPlainRules(meeting("Edge", {call(100, text), call(100.5, "so this week I finished the importer work"),
                                             you(100 + apart, echo), call(130, "and then the tests went green again")}));
    }

    void emptyTranscriptComesBackUnchanged() {
        Rig rig;
        const MeetingRecord m = meeting("Nothing said", {});
        QCOMPARE(rig.cleanup.cleanedTranscript(m), m);
        // Gives a log line time to arrive; checked at once, the absence below could hold merely
        // because nothing had been written yet.
        QTest::qWait(50);
        QVERIFY(!rig.logText().contains("transcript:"));
    }

    // Once per user, on the pool; only changed meetings are written, and the
    // list changes once for all of them.
    void savedTranscriptsOnce() {
        Rig rig;
        Settings::setValue(TranscriptCleanup::doneKey, false);
        const std::vector<MeetingRecord> meetings = {meeting("Echoing", echoing()),
                                                     meeting("Clean", {call(1, "Hello there"), you(4, "Hi")}),
                                                     meeting("Empty", {})};
        rig.store(meetings);
        // Compact files: a rewrite would come back pretty-printed.
        for (const MeetingRecord &m : meetings) {
            // Overwrites the file the list has just stored with the same meeting on a single line,
            // so a line break in it later on gives away a rewrite.
            QFile file(rig.list.store().path(m.id));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QJsonDocument(m.toJson()).toJson(QJsonDocument::Compact));
        }
        // Created before the pass starts, as the spy only counts signals sent after it exists.
        QSignalSpy done(&rig.cleanup, &TranscriptCleanup::savedTranscriptsCleaned);
        rig.cleanup.cleanSavedTranscripts();
        QVERIFY(Settings::value(TranscriptCleanup::doneKey).toBool()); // set before the work
        // The pool may finish before the call returns, so the signal can
        // already be in: count it rather than wait for a new one.
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
        QCOMPARE(done.at(0).at(0).toInt(), 1);
        // One notice for the whole pass, however many meetings it changes.
        QCOMPARE(rig.notices, 1);
        const MeetingRecord &echo = rig.shown(meetings[0].id);
        QCOMPARE(echo.transcript.size(), echoing().size() - 3);
        QCOMPARE(rig.onDisk(echo.id), std::optional<MeetingRecord>(echo));
        {
            // Rewritten in the store's own form; the others keep their bytes.
            QFile file(rig.list.store().path(echo.id));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), MeetingStore::encode(echo));
        }
        for (const MeetingRecord &m : {meetings[1], meetings[2]}) {
            QFile file(rig.list.store().path(m.id));
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Still without a line break, so the pass left this file alone.
            QVERIFY(!file.readAll().contains('\n'));
            QCOMPARE(rig.shown(m.id), m);
        }
        QTRY_VERIFY(rig.logText().contains("transcript: 3 echoed mic lines removed from Echoing"));

        // The flag is set by now, so a second call must do nothing even though this new meeting
        // has echoes. That shows in three ways: nothing is running, no signal comes within 300 ms,
        // and the list sends no notice.
        rig.store({meeting("Added later", echoing())});
        rig.cleanup.cleanSavedTranscripts();
        QVERIFY(!rig.cleanup.running());
        QVERIFY(!done.wait(300));
        QCOMPARE(rig.notices, 0);
    }

    // A file as the list read it is written from the list's own record, which
    // the list keeps (its texts shared, not decoded again); a file saved
    // since keeps what that save wrote. Either way the bytes are those of the
    // file's record with the cleaned lines.
    void fileAsListedOrSavedSince_data() {
        QTest::addColumn<bool>("savedSince");
        QTest::newRow("as listed") << false;
        QTest::newRow("saved since") << true;
    }
    void fileAsListedOrSavedSince() {
        QFETCH(bool, savedSince);
        Rig rig;
        Settings::setValue(TranscriptCleanup::doneKey, false);
        rig.store({meeting("Echoing", echoing(), {"Dana Whitfield <dana@example.com>"})});
        // This copy shares its texts with the list's record and keeps them alive to the end of the
        // test. The pointer comparison below depends on that: a buffer still in use cannot be
        // handed out again for a text decoded anew.
        const MeetingRecord listed = rig.list.meetings().front();
        MeetingRecord onFile = listed;
        if (savedSince) {
            onFile.title = "Renamed elsewhere";
            onFile.attendees.append("Omar Haddad <omar@example.com>");
            // Saved through the store and not through the list, so the list goes on showing the
            // old title until the pass brings in the file's record.
            QVERIFY(rig.list.store().save(onFile));
        }
        QSignalSpy done(&rig.cleanup, &TranscriptCleanup::savedTranscriptsCleaned);
        rig.cleanup.cleanSavedTranscripts();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);

        MeetingRecord expected = onFile;
        // Cleaning the listed record gives the right lines for both rows, because the later save
        // changed the title and the attendees but not the transcript.
        expected.transcript = TranscriptCleanup::clean(listed, {}).record.transcript;
        QCOMPARE(expected.transcript.size(), echoing().size() - 3);
        const MeetingRecord &shown = rig.shown(listed.id);
        QCOMPARE(shown, expected);
        QFile file(rig.list.store().path(listed.id));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), MeetingStore::encode(expected));
        // Equal pointers mean shared text. As listed, the record must still use the buffers of
        // `listed`; saved since, its title and attendees come from the file and have buffers of
        // their own.
        QCOMPARE(shown.title.constData() == listed.title.constData(), !savedSince);
        QCOMPARE(shown.attendees.constData() == listed.attendees.constData(), !savedSince);
    }

    // The user edits or deletes meetings after the pool has written them but
    // before the list shows the result: every edit stays, nothing deleted
    // comes back, and a meeting edited meanwhile gets the cleaned lines too.
    void changesWhileThePoolWorksAreKept() {
        Rig rig;
        Settings::setValue(TranscriptCleanup::doneKey, false);
        const std::vector<MeetingRecord> meetings = {meeting("Retitled", echoing()), meeting("Deleted", echoing()),
                                                     meeting("Rewritten", echoing()), meeting("Untouched", echoing())};
        rig.store(meetings);
        QSignalSpy done(&rig.cleanup, &TranscriptCleanup::savedTranscriptsCleaned);
        rig.cleanup.cleanSavedTranscripts();
        // No events run here, so the result is not shown yet: wait on the files.
        QDeadlineTimer deadline(30000);
        // A missing or unreadable file counts as not cleaned yet, so the loop below goes on asking
        // until each of the four holds the shortened transcript.
        const auto cleanedOnDisk = [&] {
            for (const MeetingRecord &m : meetings) {
                const std::optional<MeetingRecord> stored = rig.onDisk(m.id);
                if (!stored || stored->transcript.size() != echoing().size() - 3)
                    return false;
            }
            return true;
        };
        // msleep() blocks this thread without running its event loop. QTRY macros or qWait() would
        // process events, let the result reach the list, and take away the gap this test is about.
        while (!cleanedOnDisk() && !deadline.hasExpired())
            QThread::msleep(10);
        // Asked again because the loop also ends when the deadline has passed.
        QVERIFY(cleanedOnDisk());
        QCOMPARE(done.size(), 0);

        // The list has not taken the result yet, so this copy still has all nine lines. The pass
        // has to bring the cleaned lines together with the new title, neither overwriting the
        // other.
        MeetingRecord retitled = rig.shown(meetings[0].id);
        retitled.title = "Pricing review, final";
        rig.list.upsert(retitled);
        // Removed from the store and from the list, as either one left over could bring the
        // meeting back.
        rig.list.store().remove(meetings[1].id);
        std::vector<MeetingRecord> kept;
        for (const MeetingRecord &m : rig.list.meetings())
            if (m.id != meetings[1].id)
                kept.push_back(m);
        rig.list.setMeetings(kept);
        MeetingRecord rewritten = rig.shown(meetings[2].id);
        // These lines are no longer the ones the pass cleaned, so its result must not replace
        // them.
        rewritten.transcript = {you(1, "Let me restate the plan in my own words")};
        rig.list.upsert(rewritten);

        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
        const MeetingRecord &title = rig.shown(meetings[0].id);
        QCOMPARE(title.title, QStringLiteral("Pricing review, final"));
        QCOMPARE(title.transcript.size(), echoing().size() - 3);
        QCOMPARE(rig.onDisk(title.id), std::optional<MeetingRecord>(title));
        QVERIFY(!rig.list.find(meetings[1].id));
        QVERIFY(!rig.onDisk(meetings[1].id));
        QCOMPARE(rig.shown(meetings[2].id), rewritten);
        QCOMPARE(rig.onDisk(meetings[2].id), std::optional<MeetingRecord>(rewritten));
        QCOMPARE(rig.shown(meetings[3].id).transcript.size(), echoing().size() - 3);
    }

    // The list takes the result a slice at a time; the user edits a meeting
    // of the second slice after the first is shown. The edit stays, the rest
    // is shown and logged, and the screens hear of the pass once.
    void editsBetweenSlices_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("saved");
        QTest::newRow("retitled") << "retitled" << 1;
        QTest::newRow("transcript rewritten") << "rewritten" << 0;
        QTest::newRow("deleted, list read again") << "deleted" << 0;
    }
    void editsBetweenSlices() {
        QFETCH(QString, edit);
        QFETCH(int, saved);
        Rig rig;
        Settings::setValue(TranscriptCleanup::doneKey, false);
        // Stored first, listed last: in the second slice.
        std::vector<MeetingRecord> meetings = {meeting("Edited", echoing())};
        // With the edited meeting that makes four more than one slice holds, so the pass needs a
        // second turn and the edited meeting falls into it.
        const int others = int(TranscriptCleanup::applySlice) + 3;
        for (int i = 0; i < others; ++i)
            meetings.push_back(meeting(QString("Other %1").arg(i), echoing()));
        rig.store(meetings);
        const QString id = meetings[0].id;
        // The test rests on this order: it puts the meeting in the second slice and lets the
        // deletion below drop the last entry of the list.
        QCOMPARE(rig.list.meetings().back().id, id);

        std::optional<MeetingRecord> userRecord;
        bool editedBetween = false;
        int shownRows = 0;
        QObject::connect(&rig.list, &MeetingList::meetingReplaced, &rig.list, [&] {
            // Compares with the exact count, so the edit is queued once, on the last row of the
            // first slice, and not again for the rows that follow.
            if (++shownRows != int(TranscriptCleanup::applySlice))
                return;
            // After the first slice, before the next turn of the loop.
            QMetaObject::invokeMethod(
                &rig.list,
                [&] {
                    // Records that the edit really fell between the slices: the edited meeting
                    // still has its nine lines while the one stored last, and so listed first, is
                    // already down to six.
                    editedBetween = rig.shown(id).transcript.size() == echoing().size() &&
                                    rig.shown(meetings.back().id).transcript.size() == echoing().size() - 3;
                    MeetingRecord changed = rig.shown(id);
                    if (edit == "retitled") {
                        changed.title = "Pricing review, final";
                        rig.list.upsert(changed);
                        // The list was given the new title with the uncleaned lines; the record
                        // kept for comparison has the cleaned ones, since the pass is still to
                        // apply them.
                        changed.transcript = TranscriptCleanup::clean(changed, {}).record.transcript;
                        userRecord = changed;
                    } else if (edit == "rewritten") {
                        changed.transcript = {you(1, "Let me restate the plan in my own words")};
                        rig.list.upsert(changed);
                        userRecord = changed;
                    } else {
                        rig.list.store().remove(id);
                        // Built as a separate vector, because the meetings copied belong to the
                        // list that setMeetings() is about to replace.
                        std::vector<MeetingRecord> kept(rig.list.meetings().begin(), rig.list.meetings().end() - 1);
                        rig.list.setMeetings(std::move(kept));
                    }
                },
                Qt::QueuedConnection);
        });
        QSignalSpy done(&rig.cleanup, &TranscriptCleanup::savedTranscriptsCleaned);
        rig.cleanup.cleanSavedTranscripts();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 30000);
        QVERIFY(editedBetween);
        // The edited meeting counts just when the pass still cleaned it: once if retitled, not at
        // all if it was rewritten or deleted.
        QCOMPARE(done.at(0).at(0).toInt(), others + saved);
        QCOMPARE(rig.notices, 2); // the user's change and the pass's
        // Empty only for the deletion, where there is no record to compare and the meeting must be
        // gone from list and disk.
        if (userRecord) {
            QCOMPARE(rig.shown(id), *userRecord);
            QCOMPARE(rig.onDisk(id), userRecord);
        } else {
            QVERIFY(!rig.list.find(id));
            QVERIFY(!rig.onDisk(id));
        }
        for (const MeetingRecord &m : std::span(meetings).subspan(1)) {
            QCOMPARE(rig.shown(m.id).transcript.size(), echoing().size() - 3);
            QCOMPARE(rig.onDisk(m.id), std::optional<MeetingRecord>(rig.shown(m.id)));
        }
        // The lines are counted exactly, so the log must be complete first; waiting for a match
        // could stop before a surplus line is written.
        rig.log->flush();
        QCOMPARE(rig.logText().count(QRegularExpression("^\\S+ transcript: 3 echoed mic lines removed from ",
                                                        QRegularExpression::MultilineOption)),
                 others + saved);
    }

    // The pass of a first start, on the files before the list reads them: it
    // writes only the file named after a meeting whose lines change, never an
    // unreadable one, and the list's read after it shows the cleaned files,
    // and a file saved since the pass as it is then.
    void filesCleanedBeforeTheListReadsThem() {
        Rig rig;
        Settings::setValue(TranscriptCleanup::doneKey, false);
        const QString folder = rig.env.root() + "/meetings";
        // Written by a store of its own, so the list's store has read nothing.
        const MeetingStore other(folder);
        const MeetingRecord echo = meeting("Echoing", echoing());
        MeetingRecord laterEdited = meeting("Edited after the pass", echoing());
        const MeetingRecord clean = meeting("Clean", {call(1, "Hello there"), you(4, "Hi")});
        for (const MeetingRecord &m : {echo, laterEdited, clean})
            QVERIFY(other.save(m));
        // A copy of a meeting's file under another name, and a file that is no meeting.
        const QString copyPath = other.path(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        // The copy holds the id of the echoing meeting but has a different file name, so the pass
        // must not take it for that meeting's own file.
        QVERIFY(QFile::copy(other.path(echo.id), copyPath));
        const QString junkPath = other.path(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        {
            QFile junk(junkPath);
            QVERIFY(junk.open(QIODevice::WriteOnly));
            // The closing brace is missing, so this is not even valid JSON.
            junk.write("{\"not\": \"a meeting\"");
        }
        // A name the listing skips: reported once, by the list's read.
        const QString oddName = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + ".json";
        // Reading from this device never comes to an end, so the test would hang if the link were
        // opened and read like a meeting file.
        QVERIFY(QFile::link("/dev/zero", folder + "/" + oddName));
        const auto bytes = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // Taken before the pass starts, to show byte for byte that these three files are left as
        // they were.
        const QByteArray copyBytes = bytes(copyPath), junkBytes = bytes(junkPath),
                         cleanBytes = bytes(other.path(clean.id));

        QSignalSpy done(&rig.cleanup, &TranscriptCleanup::savedTranscriptsCleaned);
        // Nothing awaits the task; the signal tells when the pass is through, and the variable
        // keeps the task until the test ends.
        QCoro::Task<void> pass = rig.cleanup.cleanStoredFiles();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
        // The echoing meeting and the one edited later. The copy has the same echoes but is not
        // counted.
        QCOMPARE(done.at(0).at(0).toInt(), 2);
        QCOMPARE(bytes(copyPath), copyBytes);
        QCOMPARE(bytes(junkPath), junkBytes);
        QCOMPARE(bytes(other.path(clean.id)), cleanBytes);
        const MeetingRecord cleaned = TranscriptCleanup::clean(echo, {}).record;
        QCOMPARE(cleaned.transcript.size(), echoing().size() - 3);
        QCOMPARE(bytes(other.path(echo.id)), MeetingStore::encode(cleaned));

        // Saved elsewhere between the pass and the list's read.
        laterEdited.title = "Renamed elsewhere";
        laterEdited.transcript = {call(2, "A new line from elsewhere")};
        QVERIFY(MeetingStore(folder).save(laterEdited));
        rig.list.load();
        // Two records have the echoing meeting's id: its own file's, cleaned,
        // and the copy's as it was.
        const std::vector<MeetingRecord> &shown = rig.list.meetings();
        // Compares whole records instead of looking up the id, which two entries share and which
        // would find only one of them.
        QCOMPARE(std::count(shown.begin(), shown.end(), cleaned), 1);
        QCOMPARE(std::count(shown.begin(), shown.end(), echo), 1);
        QCOMPARE(rig.shown(laterEdited.id), laterEdited);
        QCOMPARE(rig.shown(clean.id), clean);
        QTRY_VERIFY(rig.logText().contains("transcript: 3 echoed mic lines removed from Echoing"));
        // The count has to be exact, so the shared log is flushed first; otherwise a second report
        // could still be on its way.
        EventLog::shared()->flush();
        QCOMPARE(rig.logText().count("error: skipped " + oddName), 1);
    }

    // A flag stored as text, or junk, is read leniently and never crashes.
    void flagOfTheWrongType_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("runs");
        // Text that reads as true counts as done, so the pass does not run. A list cannot be read
        // as a yes or no and counts as not done.
        QTest::newRow("text true") << QVariant("true") << false;
        QTest::newRow("junk") << QVariant(QStringList{"x"}) << true;
    }
    void flagOfTheWrongType() {
        QFETCH(QVariant, stored);
        QFETCH(bool, runs);
        Rig rig;
        Settings::setValue(TranscriptCleanup::doneKey, stored);
        rig.store({meeting("Echoing", echoing())});
        QSignalSpy done(&rig.cleanup, &TranscriptCleanup::savedTranscriptsCleaned);
        rig.cleanup.cleanSavedTranscripts();
        if (runs)
            QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
        else
            QVERIFY(!done.wait(300));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestTranscriptCleanup)
#include "tst_transcriptcleanup.moc"
