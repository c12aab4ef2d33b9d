// The fast meeting reader and the QJsonDocument one must agree on every file:
// the same record, or both refuse it. The outline (the record without its
// transcript, and the words search keeps) reads exactly the files the fast
// reader reads, with the words of the whole record.

#include "support/TestMain.h"
#include "../../bench/corpus.h"
#include "records/MeetingSearch.h"
#include "records/MeetingDecoder.h"
#include "records/MeetingStore.h"
#include "records/TestRecords.h"

#include <QDir>
#include <QTest>

using namespace doduvadiv;

namespace {
QByteArray minimal() { return MeetingStore::encode(test::minimalRecord()); }

// The minimal record with its closing brace replaced by `tail`.
QByteArray withTail(const QByteArray &tail) {
    // Trimming makes the closing brace the last byte, so chop removes exactly that. The tail must
    // therefore bring its own leading comma and closing brace, as in ,"title":"second"}.
    QByteArray bytes = minimal().trimmed();
    bytes.chop(1);
    return bytes + tail;
}

// Kept outside the test class: its raw strings would confuse moc there.
std::vector<std::pair<const char *, QByteArray>> oddFileRows() {
    // Each row is a name and a file's bytes, with no expected outcome, because agree only asks
    // that the readers come to the same answer. The names are string literals, so keeping bare
    // pointers to them is enough.
    std::vector<std::pair<const char *, QByteArray>> rows;
    auto add = [&](const char *name, const QByteArray &bytes) { rows.emplace_back(name, bytes); };
    const QByteArray line = R"("transcript":[{"time":1,"text":"x"}])";
    add("plain", minimal());
    add("lines with speakers", withTail(R"(,"transcript":[{"time":1,"text":"a","speaker":"You"},
        {"time":2,"text":"b","guess":"Ana","speaker":null},{"time":3.5,"text":"c","extra":[1,{"x":2}]}]})"));
    add("duplicate top-level key", withTail(R"(,"title":"second"})"));
    add("duplicate transcript", withTail("," + line + "}"));
    add("duplicate key in a line", withTail(R"(,"transcript":[{"time":1,"text":"a","text":"b"}]})"));
    add("escapes and surrogate pairs", withTail(R"(,"title":"\u00e9\ud83d\ude00\n\"q\"\\","transcript":[{"time":1,"text":"\ud83c\uddeb\ud83c\uddf7 \t"}]})"));
    // A high surrogate without its low half: the escape is well formed JSON but stands for no
    // character.
    add("lone surrogate", withTail(R"(,"transcript":[{"time":1,"text":"\ud800"}]})"));
    add("invalid UTF-8", withTail(",\"transcript\":[{\"time\":1,\"text\":\"\xff\xfe\"}]}"));
    add("UTF-8 text", withTail(",\"transcript\":[{\"time\":1,\"text\":\"\xd0\x9f\xd1\x80\xd0\xb8 \xe4\xbd\xa0\"}]}"));
    add("byte-order mark", "\xef\xbb\xbf" + minimal());
    add("trailing garbage", minimal() + "x");
    add("two documents", minimal() + minimal());
    add("truncated", minimal().left(minimal().size() / 2));
    add("empty", QByteArray());
    add("an array", QByteArray("[]"));
    // The largest double is about 1.8e308, so this number has no finite value.
    add("time too large for a double", withTail(R"(,"transcript":[{"time":1e400,"text":"x"}]})"));
    // This is 2 to the power 64, one more than an unsigned 64-bit integer can hold. The next row
    // is the largest value that still fits.
    add("time as a big integer", withTail(R"(,"transcript":[{"time":18446744073709551616,"text":"x"}]})"));
    add("time as an unsigned integer", withTail(R"(,"transcript":[{"time":18446744073709551615,"text":"x"}]})"));
    // Read as an integer, the sign is lost. Read as a double, it is kept.
    add("negative zero", withTail(R"(,"transcript":[{"time":-0,"text":"x"}]})"));
    add("time as text", withTail(R"(,"transcript":[{"time":"1","text":"x"}]})"));
    add("time null", withTail(R"(,"transcript":[{"time":null,"text":"x"}]})"));
    add("speaker a number", withTail(R"(,"transcript":[{"time":1,"text":"x","speaker":3}]})"));
    add("transcript null", withTail(R"(,"transcript":null})"));
    add("transcript an object", withTail(R"(,"transcript":{"time":1,"text":"x"}})"));
    add("line not an object", withTail(R"(,"transcript":[[1]]})"));
    // The largest signed 64-bit integer, the one just above it and the smallest, then two whole
    // numbers written in floating-point form.
    add("big integers elsewhere", withTail(R"(,"extra":[9223372036854775807,9223372036854775808,-9223372036854775808,1.0,1e2]})"));
    // Together with the next row this brackets Qt's nesting limit: 500 levels lie below it and
    // 5000 far above.
    add("deep nesting", withTail(",\"extra\":" + QByteArray(500, '[') + QByteArray(500, ']') + "}"));
    add("too deep", withTail(",\"extra\":" + QByteArray(5000, '[') + QByteArray(5000, ']') + "}"));
    // The literal is split after \x01 because a hex escape takes in all hex digits that follow,
    // and the b would become part of it.
    add("control character in a string", withTail(",\"title\":\"a\x01" "b\"}"));
    // The fields besides the transcript go through the records' own rules on both readers.
    const QByteArray hint = R"({"id":"2f1a4b6c-0000-4000-8000-00000000000a","term":"SLA","explanation":"e",
        "unfamiliarity":7e1,"reason":"r","status":"ready","time":3,"source":null,"heardAs":"S L A")";
    // The hint above is left without its closing brace, so rows can append this research object or
    // nothing and then close everything with }]}.
    const QByteArray research = R"("research":{"summary":5,"details":["d",1],"people":"Ana",
        "links":[{"title":"t","url":"ftp://x"},{"url":"https://example.com","source":2}],"researchedAt":"2026-03-02T09:00:00Z"})";
    add("every field filled", MeetingStore::encode(test::fullRecord()));
    // Holds numbers where text or lists belong, a text where a list belongs, and lists of mixed
    // types, so both readers must forgive or refuse the same things.
    add("lenient recap and research", withTail(R"(,"summary":{"summary":5,"keyPoints":"one","actionItems":["a",3],
        "topics":["t"],"deadlines":[{"what":"Launch","date":"2026-04-01","kind":7}]},"hints":[)" + hint + "," + research + "}]}"));
    // The second link is a bare text among objects, which tests how one bad element affects the
    // list and the record around it.
    add("research link not an object", withTail(R"(,"hints":[)" + hint + R"(,"research":{"links":[{"title":"a"},"b"],
        "researchedAt":"2026-03-02T09:00:00Z"}}]})"));
    add("deadline not an object", withTail(R"(,"summary":{"deadlines":[{"what":"a"},"soon"]}})"));
    add("odd review and score", withTail(R"(,"reviews":[{"id":"2f1a4b6c-0000-4000-8000-00000000000e","verdict":"great",
        "wentWell":["a",2],"improve":["b"],"question":3}],"answerScore":{"score":49.5,"isInterview":"yes",
        "outlook":"sunny","focus":["a"],"summary":3}})"));
    // Has an identifier in upper case, a step written as 2.0 and a null trail, three forms that
    // two parsers could easily treat differently.
    add("answers with progress and trail", withTail(R"(,"answers":[{"id":"2F1A4B6C-0000-4000-8000-00000000000B",
        "question":"q","opener":"o","points":["p"],"sources":[],"status":"ready","time":3,"askedTo":"you",
        "progress":{"step":2.0,"maxSteps":4,"sources":["s"]},"trail":null}]})"));
    // The replacement turns 7e1, which is 70, into 1e16, far beyond the range of a 32-bit integer.
    add("unfamiliarity too large", withTail(R"(,"hints":[)" + QByteArray(hint).replace("7e1", "1e16") + "}]}"));
    // With the offset this is 08:00 UTC, so a reader that dropped the zone would be an hour off.
    add("start with a zone offset", withTail(R"(,"startedAt":"2026-03-02T09:00:00+01:00"})"));
    add("chat with an attachment", withTail(R"(,"liveChat":[{"id":"2f1a4b6c-0000-4000-8000-00000000000c","role":"user",
        "text":"t","date":"2026-03-02T09:00:00Z","canvasID":"2f1a4b6c-0000-4000-8000-00000000000f","rating":"up",
        "attachments":[{"id":"2f1a4b6c-0000-4000-8000-000000000010","name":"n","kind":"image","path":"/p","text":"",
        "status":"ready","error":null}]}]})"));
    // A word outside the known kinds, nested three levels down, must have the same effect on the
    // whole record in both readers.
    add("chat attachment kind unknown", withTail(R"(,"liveChat":[{"id":"2f1a4b6c-0000-4000-8000-00000000000c",
        "role":"user","text":"t","date":"2026-03-02T09:00:00Z","attachments":[{"id":"2f1a4b6c-0000-4000-8000-000000000010",
        "name":"n","kind":"movie","path":"/p","text":"","status":"ready"}]}]})"));
    // Null is not the same as a missing key, and both readers have to treat it alike for each of
    // these fields.
    add("optional fields null", withTail(R"(,"endedAt":null,"summary":null,"answers":null,"endReason":null,
        "interrupted":null,"spaceID":null,"personal":null,"reviews":null,"answerScore":null,"liveChat":null,
        "followUp":null,"suggestedWorkspace":null})"));
    add("attendees hold null", withTail(R"(,"attendees":["Ana",null]})"));
    add("follow-up draft", withTail(R"(,"followUp":{"style":"email","text":"t","createdAt":"2026-03-02T09:00:00Z"}})"));
    return rows;
}
} // namespace

class TestMeetingDecoder : public QObject {
    Q_OBJECT

    static void agree(const QByteArray &bytes) {
        // The checks in here return from this helper alone, so after a mismatch the caller's loop
        // goes on with the next file.
        const std::optional<MeetingRecord> fast = MeetingStore::decode(bytes);
        const std::optional<MeetingRecord> reference = MeetingStore::decodeWithQJson(bytes);
        // Compared before either record is used: both must read the file or both must refuse it.
        QCOMPARE(fast.has_value(), reference.has_value());
        if (fast)
            QCOMPARE(MeetingStore::encode(*fast), MeetingStore::encode(*reference));

        const std::optional<MeetingDecoder::Outline> outline = MeetingDecoder::outline(bytes);
        // Measured against MeetingDecoder::decode and not MeetingStore::decode, since the store
        // can fall back to the other reader for a file the fast one declines.
        QCOMPARE(outline.has_value(), MeetingDecoder::decode(bytes).has_value());
        if (!outline)
            return;
        MeetingRecord whole = *reference;
        // The words are taken while the transcript is still there. Clearing it first would leave
        // nothing to compare the outline's transcript words with.
        const MeetingSearch::MeetingWords words = MeetingSearch::wordsOf(whole);
        QCOMPARE(outline->words.description, words.description);
        QCOMPARE(outline->words.transcript, words.transcript);
        whole.transcript.clear();
        QCOMPARE(MeetingStore::encode(outline->record), MeetingStore::encode(whole));
        // Parsed where it lies when padding follows the bytes.
        QByteArray padded = bytes + QByteArray(MeetingDecoder::padding, '}');
        // The view covers only the original bytes and the padding lies behind it. Since the
        // padding is made of closing braces, a reader that took it for content would meet more
        // JSON and not a quiet end.
        const std::optional<MeetingDecoder::Outline> inPlace =
            MeetingDecoder::outlinePadded(QByteArrayView(padded).first(bytes.size()));
        QVERIFY(inPlace);
        QCOMPARE(inPlace->words.transcript, words.transcript);
        QCOMPARE(inPlace->record, outline->record);
        // A list's read: the same record, its lines unread but counted.
        const std::optional<MeetingRecord> listed =
            MeetingDecoder::listedPadded(QByteArrayView(padded).first(bytes.size()));
        QVERIFY(listed);
        // The lines must stay unread, yet the counts below have to match those of the fully read
        // record.
        QVERIFY(listed->transcript.isUnread());
        QCOMPARE(listed->wordCount(), reference->wordCount());
        QCOMPARE(listed->hasYourVoice(), reference->hasYourVoice());
        MeetingRecord unread = whole;
        // Borrows the listed transcript so that the comparison covers all the other fields. Those
        // of whole would differ, as its transcript was cleared.
        unread.transcript = listed->transcript;
        QCOMPARE(*listed, unread);
        // Read up to the transcript only where the file is laid out as the store writes it.
        if (const std::optional<MeetingRecord> head = MeetingDecoder::listedFromHead(bytes, bytes.right(16))) {
            // The reading stopped before the transcript, so the number of words cannot be known
            // yet.
            QVERIFY(!head->wordCountKnown());
            unread.transcript = head->transcript;
            QCOMPARE(*head, unread);
        }
    }

private Q_SLOTS:
    void benchmarkMeetingsAndFixtures() {
        bench::CorpusOptions options;
        options.wordsPerMeeting = 600;
        for (int i = 0; i < 40; ++i) {
            const QByteArray bytes = MeetingStore::encode(bench::makeMeeting(i, options));
            // Taken by the fast path itself, not by the fallback.
            QVERIFY(MeetingDecoder::decode(bytes));
            agree(bytes);
        }
        // Every nested record, read by the fast path's own rules.
        QVERIFY(MeetingDecoder::decode(MeetingStore::encode(test::fullRecord())));
        // The store's own files are listed from their start; a text that
        // reads like the transcript's key does not end it.
        MeetingRecord tricky = test::fullRecord();
        // Once encoded, the line break and the quotes in this title are escaped, so its bytes
        // differ from the real key. A search that worked on unescaped text would stop here, too
        // early.
        tricky.title = QStringLiteral("\n    \"transcript\": [");
        const QByteArray trickyBytes = MeetingStore::encode(tricky);
        const std::optional<MeetingRecord> head = MeetingDecoder::listedFromHead(trickyBytes, trickyBytes.right(16));
        // agree skips the head check when there is no result, so this one has to be demanded
        // outright.
        QVERIFY(head);
        QCOMPARE(head->title, tricky.title);
        agree(MeetingStore::encode(tricky));
        QVERIFY(MeetingDecoder::outline(MeetingStore::encode(test::fullRecord())));
        const QDir fixtures(QStringLiteral(DODUVADIV_TEST_SOURCE_DIR "/records/fixtures"));
        const QStringList names = fixtures.entryList({QStringLiteral("meeting-*.json")}, QDir::Files);
        // With a wrong folder or a changed name pattern the loop would have nothing to do and
        // still pass.
        QVERIFY(names.size() >= 4);
        for (const QString &name : names) {
            QFile f(fixtures.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            agree(f.readAll());
        }
    }

    void mixedScriptMeetings() {
        bench::CorpusOptions options;
        options.wordsPerMeeting = 300;
        for (int i = 0; i < 120; ++i) {
            // The index goes in as the second argument too, so each of the 120 meetings gets its
            // own value for the mixed text.
            const MeetingRecord m = test::withMixedText(bench::makeMeeting(i, options), quint32(i));
            const QByteArray bytes = MeetingStore::encode(m);
            // The outline must accept these texts itself, since agree returns early without
            // complaint when the fast reader and the outline both decline.
            QVERIFY(MeetingDecoder::outline(bytes));
            agree(bytes);
        }
    }

    void oddFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        // One named row per file, so a disagreement is reported under the name of the oddity that
        // caused it.
        for (const auto &[name, bytes] : oddFileRows())
            QTest::newRow(name) << bytes;
    }
    void oddFiles() {
        QFETCH(QByteArray, bytes);
        agree(bytes);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestMeetingDecoder)
#include "tst_meetingdecoder.moc"
