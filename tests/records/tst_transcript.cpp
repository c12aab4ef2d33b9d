// A meeting's transcript read from its file is held compact (UTF-8 in one
// block) and reads, compares and writes back exactly as the plain lines would.
#include "support/TestMain.h"
#include "records/MeetingSearch.h"
#include "records/MeetingStore.h"
#include "records/TestRecords.h"
#include "support/TestEnv.h"

#include <QSaveFile>
#include <QTest>

using namespace doduvadiv;
using test::line;
using Lines = std::vector<MeetingRecord::Line>;

// Runs transcripts made from plain lines through MeetingStore::encode and decode and checks that
// the compact result gives the same answers as the plain one. One table of lines feeds two tests,
// so each set is tried whole and as a subset. The remaining tests check that editing a copy leaves
// its source alone, which lines stay uncompacted, and that a store returns what it wrote until the
// file is changed from outside. The metatype declaration lets a vector of lines be a column in
// those tables.
Q_DECLARE_METATYPE(Lines)

namespace {
MeetingRecord withLines(Lines lines) {
    MeetingRecord m = test::minimalRecord();
    m.transcript = std::move(lines);
    return m;
}
} // namespace

class TestTranscript : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readFromAFileItReadsAsItsLines_data() {
        QTest::addColumn<Lines>("lines");
        const QString you = MeetingRecord::Line::you;
        QTest::newRow("plain") << Lines{line(0, "Hello all"), line(2.5, "Hi, it's me", you),
                                        line(7, "The cutover is Friday", std::nullopt, "Ana")};
        QTest::newRow("other speakers, a guess beside a speaker")
            << Lines{line(1, "one", "Bo"), line(2, "two", "Bo", "Ana"), line(3, "three", you, "Chen")};
        // Here lengths in UTF-8 and in QString differ: é is one QChar but two bytes, the rocket
        // two QChars but four bytes. The empty line takes no bytes, so it begins and ends at the
        // same place.
        QTest::newRow("accents, emoji, CJK, an empty line")
            << Lines{line(1, QStringLiteral("Un café à İstanbul")), line(2, QString()),
                     line(3, QStringLiteral("deploy 🚀 完成"), std::nullopt, QStringLiteral("Zoë"))};
        // 0.1 has no exact binary form, and 359999.75 s is 99:59:59.75; both must come back as the
        // very same double.
        QTest::newRow("times at the edges") << Lines{line(0, "a"), line(0.1, "b"), line(359999.75, "c")};
    }
    void readFromAFileItReadsAsItsLines() {
        QFETCH(Lines, lines);
        const MeetingRecord plain = withLines(lines);
        const QByteArray file = MeetingStore::encode(plain);
        const std::optional<MeetingRecord> read = MeetingStore::decode(file);
        QVERIFY(read);
        // Without this check the comparisons below would also pass for a transcript left as plain
        // lines, and would say nothing about the compact form.
        QVERIFY(read->transcript.isCompact());
        QCOMPARE(*read, plain);
        QVERIFY(read->transcript == lines);
        // The bytes must match too, so reading a file and writing it again changes nothing in it.
        QCOMPARE(MeetingStore::encode(*read), file);
        QCOMPARE(read->transcriptText(), plain.transcriptText());
        QCOMPARE(read->wordCount(), plain.wordCount());
        QCOMPARE(read->hasYourVoice(), plain.hasYourVoice());
        const MeetingSearch::MeetingWords words = MeetingSearch::wordsOf(*read);
        QCOMPARE(words.transcript, MeetingSearch::wordsOf(plain).transcript);
        // Read line by line, and the lines built once stay what they were.
        QCOMPARE(read->transcript.size(), lines.size());
        // `read` is const, so this indexing only reads. The check after the loop makes sure that
        // handing out lines did not turn the transcript back into plain ones.
        for (std::size_t i = 0; i < lines.size(); ++i)
            QCOMPARE(read->transcript[i], lines[i]);
        QVERIFY(read->transcript.isCompact());
    }

    // Some lines with new guesses, as the clean-up takes them: from a
    // compact transcript the result shares its text block and stays compact,
    // and reads, compares and writes as the same choice of plain lines.
    void aSubsetReadsAsThoseLines_data() { readFromAFileItReadsAsItsLines_data(); }
    void aSubsetReadsAsThoseLines() {
        QFETCH(Lines, lines);
        const std::optional<MeetingRecord> read = MeetingStore::decode(MeetingStore::encode(withLines(lines)));
        QVERIFY(read && read->transcript.isCompact());
        // Every other line, the first given a guess.
        std::vector<quint32> kept;
        std::vector<std::optional<QString>> guesses;
        Lines expected;
        for (quint32 i = 0; i < lines.size(); i += 2) {
            kept.push_back(i);
            // A guess is given for each kept line, in the same order as `kept`: the first is new,
            // the others repeat the line's own. An unset one clears the guess, so leaving a guess
            // alone means passing it again.
            guesses.push_back(i == 0 ? std::optional<QString>(lines.size() > 2 ? "Ana" : "Zed") : lines[i].guess);
            expected.push_back(lines[i]);
            expected.back().guess = guesses.back();
        }
        // Starts from the record that was read, so that `want` and `subset` can differ only in
        // their transcripts.
        MeetingRecord want = *read;
        want.transcript = expected;
        // The same choice is made from a compact and from a plain source; the subset keeps the
        // form of whichever it came from.
        for (const MeetingRecord::Transcript &from : {read->transcript, MeetingRecord::Transcript(lines)}) {
            MeetingRecord subset = *read;
            subset.transcript = from.subset(kept, guesses);
            QCOMPARE(subset.transcript.isCompact(), from.isCompact());
            QVERIFY(subset.transcript == expected);
            QCOMPARE(subset, want);
            QCOMPARE(MeetingStore::encode(subset), MeetingStore::encode(want));
            // A subset of a subset: the last kept line alone, its guess gone.
            const MeetingRecord::Transcript last = subset.transcript.subset({quint32(kept.size() - 1)}, {std::nullopt});
            Lines one{expected.back()};
            one.back().guess.reset();
            QVERIFY(last == one);
            QVERIFY(last == MeetingRecord::Transcript(one));
        }
    }

    void changingACopyLeavesTheOthers() {
        const MeetingRecord plain = withLines({line(1, "first"), line(2, "second", MeetingRecord::Line::you)});
        const std::optional<MeetingRecord> read = MeetingStore::decode(MeetingStore::encode(plain));
        QVERIFY(read && read->transcript.isCompact());
        MeetingRecord copy = *read;
        // Indexing a transcript that is not const gives a line that can be written to. After this
        // and the push_back the copy holds plain lines, while the compact source must still read
        // "second".
        copy.transcript[1].text = QStringLiteral("changed");
        copy.transcript.push_back(line(3, "third"));
        QVERIFY(!copy.transcript.isCompact());
        QCOMPARE(copy.transcript.size(), std::size_t(3));
        QCOMPARE(read->transcript[1].text, QStringLiteral("second"));
        QCOMPARE(*read, plain);
        QVERIFY(copy != plain);
        copy.transcript.clear();
        QVERIFY(copy.transcript.empty());
    }

    void compactingKeepsOnlyWhatReadsBackTheSame_data() {
        QTest::addColumn<Lines>("lines");
        QTest::addColumn<bool>("compact");
        QTest::newRow("ordinary") << Lines{line(1, "a"), line(2, QStringLiteral("ü"), "You")} << true;
        // Half of a surrogate pair has no UTF-8 form, so the text would not come back the same;
        // compact() then leaves the lines as they are.
        QTest::newRow("a lone surrogate") << Lines{line(1, "a"), line(2, QString(QChar(0xD800)))} << false;
        QTest::newRow("a lone surrogate in a guess")
            << Lines{line(1, "a", std::nullopt, QString(QChar(0xDC00)))} << false;
        QTest::newRow("a time the file would not keep") << Lines{line(-4, "a")} << false;
        // An empty transcript does not count as compact, even after compact().
        QTest::newRow("nothing") << Lines{} << false;
    }
    void compactingKeepsOnlyWhatReadsBackTheSame() {
        QFETCH(Lines, lines);
        QFETCH(bool, compact);
        MeetingRecord::Transcript t(lines);
        t.compact();
        QCOMPARE(t.isCompact(), compact);
        // Whether or not compact() changed the form, the content has to be equal.
        QVERIFY(t == lines);
    }

    void theStoreHoldsWhatItWroteUntilTheFileChanges() {
        test::TestEnv env;
        MeetingStore store(env.path(QStringLiteral("meetings")));
        MeetingRecord m = withLines({line(1, "before")});
        QVERIFY(store.save(m));
        QCOMPARE(store.all(), std::vector<MeetingRecord>{m});
        const std::optional<MeetingRecord> written = store.update(m.id, [](MeetingRecord stored) {
            stored.transcript.push_back(line(2, "added"));
            return std::optional<MeetingRecord>(stored);
        });
        // What update returns is compact although the function passed in has just appended a line,
        // and it equals what all() gives next.
        QVERIFY(written && written->transcript.isCompact());
        std::vector<MeetingRecord> all = store.all();
        QCOMPARE(all.size(), std::size_t(1));
        QCOMPARE(all.front(), *written);
        // Someone else writes the file: the next call reads it, not what this store wrote.
        MeetingRecord other = *written;
        other.transcript.edit().back().text = QStringLiteral("from elsewhere");
        // QSaveFile writes beside the target and replaces it only on commit(), so the store meets
        // either the old file or the complete new one.
        QSaveFile f(store.path(m.id));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(MeetingStore::encode(other));
        QVERIFY(f.commit());
        // Nothing tells the store about the write; it has to notice by itself that the file is no
        // longer the one it wrote.
        all = store.all();
        QCOMPARE(all.size(), std::size_t(1));
        QCOMPARE(all.front(), other);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestTranscript)
#include "tst_transcript.moc"
