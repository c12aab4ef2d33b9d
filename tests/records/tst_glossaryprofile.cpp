// Term candidates, glossary entries, the user profile, the context pack and the profile file.
#include "support/TestMain.h"
#include "base/Clock.h"
#include "base/Error.h"
#include "base/EventLog.h"
#include "base/JSON.h"
#include "records/ProfileStore.h"
#include "records/ContextPack.h"
#include "records/ExtractedTask.h"
#include "records/TermCandidate.h"
#include "records/TestRecords.h"
#include "records/UserProfile.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QJsonDocument>
#include <QTest>

using namespace doduvadiv;

namespace {
// Text that does not parse, or whose top level is not an object, yields an empty object here, so a
// test cannot tell such input from "{}".
QJsonObject obj(const QByteArray &json) { return QJsonDocument::fromJson(json).object(); }
} // namespace

// One instance serves the whole run, so env and its files are shared by the slots and by the rows
// of a table. A slot that needs an empty folder has to clear it first.
class TestGlossaryProfile : public QObject {
    Q_OBJECT
    test::TestEnv env;

private Q_SLOTS:
    // A candidate needs nothing but its term; the other fields take these defaults, with 50 as the
    // middle unfamiliarity.
    void candidateOnlyTerm() {
        auto c = TermCandidate::fromJson(obj(R"({"term":"Kafka"})"));
        QCOMPARE(c, TermCandidate("Kafka", 50, "", "", false, std::nullopt));
        QVERIFY(!c.heard);
    }

    // Only a JSON number with a whole value that fits is taken, so 85.0 counts as 85. Anything
    // else falls back to 50 without an error: 85.5 is not rounded, and quoted digits are not
    // converted.
    void candidateUnfamiliarity_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("integer") << QByteArray("85") << 85;
        QTest::newRow("whole float") << QByteArray("85.0") << 85;
        QTest::newRow("fraction") << QByteArray("85.5") << 50;
        QTest::newRow("text") << QByteArray("\"85\"") << 50;
        QTest::newRow("bool") << QByteArray("true") << 50;
        QTest::newRow("huge") << QByteArray("1e300") << 50;
    }
    void candidateUnfamiliarity() {
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
        // The value is spliced in as raw JSON, so each row controls the type the decoder sees, not
        // just the number.
        QCOMPARE(TermCandidate::fromJson(obj("{\"term\":\"x\",\"unfamiliarity\":" + value + "}")).unfamiliarity, expected);
    }

    // An empty heard text is read as absent, while an empty source stays an empty text. A flag
    // that is not a JSON boolean reads as false.
    void candidateHeardAndSource() {
        auto c = TermCandidate::fromJson(obj(R"({"term":"x","heard":"","source":"","needsWorkspaceLookup":"yes"})"));
        QVERIFY(!c.heard);
        QCOMPARE(c.source, std::optional<QString>(""));
        QVERIFY(!c.needsWorkspaceLookup);
        const QJsonObject written = c.toJson();
        // An absent optional is left out when written, but the flag is written even when false.
        QVERIFY(!written.contains("heard"));
        QVERIFY(written.contains("needsWorkspaceLookup"));
        // A non-empty value is needed here, because an empty one would come back as absent and
        // break the round trip.
        c.heard = "cough car";
        QCOMPARE(TermCandidate::fromJson(c.toJson()), c);
    }

    // The term is the one field with no default: it must be present and be a string, or both
    // decoders throw.
    void unreadableTerms_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("missing") << QByteArray(R"({"meaning":"x"})");
        QTest::newRow("number") << QByteArray(R"({"term":42})");
        QTest::newRow("null") << QByteArray(R"({"term":null})");
    }
    void unreadableTerms() {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(DecodeError, TermCandidate::fromJson(obj(json)));
        QVERIFY_THROWS_EXCEPTION(DecodeError, GlossaryEntry::fromJson(obj(json)));
    }

    // A source of the wrong type is dropped, and the number 1 does not count as true.
    void glossaryEntryOnlyTerm() {
        auto e = GlossaryEntry::fromJson(obj(R"({"term":"OKR","source":7,"userKnows":1})"));
        QCOMPARE(e, GlossaryEntry("OKR", "", std::nullopt, false));
        QVERIFY(e.toJson().contains("userKnows"));
        QVERIFY(!e.toJson().contains("source"));
    }

    // The two forms serve different comparisons. The normal form is lower case with outer blanks
    // and punctuation removed; the key also drops whatever is not a letter, number or mark, so
    // spelling variants such as "Data Dog" and "datadog" share one key.
    void normalizeAndKey_data() {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("normal");
        QTest::addColumn<QString>("key");
        QTest::newRow("blanks and stop") << "  Roadmap. " << "roadmap" << "roadmap";
        QTest::newRow("brackets") << "(SLA)" << "sla" << "sla";
        // The plus signs survive normalizing but not the key, so "C++" and "C" end up with the
        // same key.
        QTest::newRow("plus signs") << "C++" << "c++" << "c";
        QTest::newRow("inner hyphen") << "Follow-Up" << "follow-up" << "followup";
        QTest::newRow("spacing") << "Data Dog" << "data dog" << "datadog";
        QTest::newRow("accents") << QString::fromUtf8("Café-Bar") << QString::fromUtf8("café-bar") << QString::fromUtf8("cafébar");
        QTest::newRow("only punctuation") << "?!." << "" << "";
        // The accent stays a separate mark; neither form composes it into a single letter.
        QTest::newRow("combining mark") << QString::fromUtf8("Cafe\u0301!") << QString::fromUtf8("cafe\u0301")
                                        << QString::fromUtf8("cafe\u0301");
        // This letter takes two UTF-16 units, so testing one QChar at a time would lose it from
        // the key.
        QTest::newRow("beyond the first plane") << QString::fromUtf8("\U0001D400-x") << QString::fromUtf8("\U0001D400-x")
                                                << QString::fromUtf8("\U0001D400x");
        // Half a surrogate pair is no letter, so the key drops it while the normal form keeps it.
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("ab") << QString(QChar(0xD800)) + QStringLiteral("ab")
                                        << QStringLiteral("ab");
        // Lower-casing turns this one letter into "i" plus a combining dot, and the key keeps the
        // dot because it is a mark.
        QTest::newRow("dotted capital I") << QString::fromUtf8("\u0130stanbul") << QString::fromUtf8("i\u0307stanbul")
                                          << QString::fromUtf8("i\u0307stanbul");
        QTest::newRow("ideographs and digits") << QString::fromUtf8("会議 2026") << QString::fromUtf8("会議 2026")
                                               << QString::fromUtf8("会議2026");
    }
    void normalizeAndKey() {
        QFETCH(QString, term);
        QFETCH(QString, normal);
        QFETCH(QString, key);
        QCOMPARE(UserProfile::normalize(term), normal);
        QCOMPARE(UserProfile::termKey(term), key);
    }

    // The key keeps a lower-cased term's letters, digits and marks, code point
    // by code point, in any script.
    void keyOfMixedText() {
        // The fixed seed makes the 300 rounds repeat exactly, so a failure can be reproduced.
        QRandomGenerator rng(20261219);
        for (int round = 0; round < 300; ++round) {
            const QString term = test::mixedText(rng, int(rng.bounded(1, 8)));
            QString expected;
            // The expected key is built here independently, in the order lower-case first and
            // filter second, because lower-casing can itself add marks.
            for (char32_t c : term.toLower().toUcs4())
                if (QChar::isLetterOrNumber(c) || QChar::isMark(c))
                    expected += QString::fromUcs4(&c, 1);
            QCOMPARE(UserProfile::termKey(term), expected);
        }
    }
    // The normal form is what gets stored, but lookup also matches by key. "Data Dog" therefore
    // finds the stored "data-dog", as both have the key "datadog".
    void knows() {
        UserProfile p("Ana Ruiz", "PM", {}, std::nullopt);
        p.markKnown("  Data-Dog! ");
        QVERIFY(p.knownTerms.contains("data-dog"));
        QVERIFY(p.knows("data-dog"));
        QVERIFY(p.knows("DATA-DOG"));
        QVERIFY(p.knows("Data Dog"));
        QVERIFY(p.knows("datadog"));
        // Keys must match as a whole; a known term does not cover a longer one that begins with
        // it.
        QVERIFY(!p.knows("Datadogs"));
        QVERIFY(!p.knows("..."));
        // Punctuation alone normalizes to empty text, so after one such term is marked, another
        // one matches it.
        p.markKnown("...");
        QVERIFY(p.knows("?!"));
        p.markKnown("k8s/ops");
        QVERIFY(p.knows("K8S OPS"));
    }

    // An absent list and an empty list both give no text, so the heading never appears without
    // lessons under it.
    void lessonsBlock() {
        UserProfile p;
        QCOMPARE(p.lessonsBlock(), QString());
        p.lessons = QStringList();
        QCOMPARE(p.lessonsBlock(), QString());
        p.lessons = QStringList{"Be brief", "Cite sources"};
        QCOMPARE(p.lessonsBlock(), QString("WHAT YOU'VE LEARNED ABOUT HELPING THIS USER (follow it):\n- Be brief\n- Cite sources\n"));
    }

    // The optional fields may be null or missing and are then left out when written. The known
    // terms are required, and one element that is not a string rejects the whole profile.
    void profileJson() {
        auto p = UserProfile::fromJson(obj(R"({"name":"Ana","role":"PM","knownTerms":["a"],"emails":null})"));
        QVERIFY(!p.emails && !p.lessons);
        QVERIFY(!p.toJson().contains("emails"));
        QVERIFY_THROWS_EXCEPTION(DecodeError, UserProfile::fromJson(obj(R"({"name":"Ana","role":"PM"})")));
        QVERIFY_THROWS_EXCEPTION(DecodeError, UserProfile::fromJson(obj(R"({"name":"Ana","role":"PM","knownTerms":[1]})")));
        p.emails = QSet<QString>{"a@b.com"};
        p.lessons = QStringList{"x"};
        QCOMPARE(UserProfile::fromJson(p.toJson()), p);
    }

    // A pack without a build time takes it from the shared clock, so a manual clock is installed
    // to make that time predictable.
    void packFromEmptyObject() {
        auto clock = std::make_shared<ManualClock>();
        Clock::setShared(clock);
        auto pack = ContextPack::fromJson(QJsonObject());
        QCOMPARE(pack.builtAt, clock->now());
        // The time is evened out first so that the comparison is about the remaining fields.
        pack.builtAt = ContextPack::empty().builtAt;
        QCOMPARE(pack, ContextPack::empty());
        QCOMPARE(ContextPack::empty(), ContextPack::empty());
        // The shared clock outlives this slot, so an ordinary one is put back for the tests that
        // follow.
        Clock::setShared(std::make_shared<Clock>());
    }

    // One entry without a term empties the glossary, yet the title, attendees and time beside it
    // are still read. The attendee list follows the same rule: a single number in it leaves the
    // list empty.
    void packGlossaryAllOrNothing() {
        auto pack = ContextPack::fromJson(obj(R"({"meetingTitle":"Sync","attendees":["A","B"],"summary":"s",
            "glossary":[{"term":"OKR"},{"meaning":"no term"}],"builtAt":"2026-01-02T03:04:05Z"})"));
        QVERIFY(pack.glossary.empty());
        QCOMPARE(pack.meetingTitle, QString("Sync"));
        QCOMPARE(pack.attendees, QStringList({"A", "B"}));
        QCOMPARE(pack.builtAt, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
        auto good = ContextPack::fromJson(obj(R"({"glossary":[{"term":"OKR","userKnows":true}],"attendees":["A",3]})"));
        QCOMPARE(good.glossary.size(), size_t(1));
        QVERIFY(good.attendees.isEmpty());
        // The time came from the clock because the input had none; a fixed time in whole seconds
        // keeps the round trip exact.
        good.builtAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
        QCOMPARE(ContextPack::fromJson(good.toJson()), good);
        // Leniency stops at the top level: a value that is not an object throws.
        QVERIFY_THROWS_EXCEPTION(DecodeError, ContextPack::fromJson(QJsonValue(3)));
    }

    void hostilePacks_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("wrong types") << QByteArray(R"({"meetingTitle":[],"attendees":"A","summary":{},"glossary":{"term":"x"},"builtAt":5})");
        QTest::newRow("nulls") << QByteArray(R"({"meetingTitle":null,"attendees":null,"summary":null,"glossary":null,"builtAt":null})");
        QTest::newRow("bad date") << QByteArray(R"({"builtAt":"yesterday"})");
        // The glossary holds 2001 entries: 2000 repeated with a trailing comma and a last one
        // without, which keeps the JSON valid.
        QTest::newRow("huge") << (QByteArray(R"({"summary":")") + QByteArray(300000, 'x') + QByteArray(R"(","glossary":[)") +
                                  QByteArray(R"({"term":"t"},)").repeated(2000) + QByteArray(R"({"term":"t"}]})"));
        QTest::newRow("invalid utf8") << QByteArray("{\"meetingTitle\":\"\xff\xfe\xfd\",\"glossary\":[{\"term\":\"\xc0\"}]}");
        QTest::newRow("empty arrays") << QByteArray(R"({"attendees":[],"glossary":[]})");
    }
    void hostilePacks() {
        QFETCH(QByteArray, json);
        const QJsonObject o = obj(json);
        auto pack = ContextPack::fromJson(o);
        // The build time must be usable in each row, including those where it is null, a number or
        // unreadable text.
        QVERIFY(pack.builtAt.isValid());
        // Each entry is also decoded as a candidate. DecodeError is an accepted outcome; another
        // exception would leave the slot and fail the test.
        for (const QJsonValue &e : o.value("glossary").toArray()) {
            try {
                TermCandidate::fromJson(e.toObject());
            } catch (const DecodeError &) {
            }
        }
    }

    // Model replies: every lenient decoder survives anything and fails only on the term.
    void hostileReplies_data() {
        // Each row feeds three decoders, so a readable row carries both "term" for the first two
        // and "task" for the third.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::newRow("empty object") << QByteArray("{}") << false;
        QTest::newRow("wrong types") << QByteArray(R"({"term":"t","task":"t","unfamiliarity":[],"reason":{},"explanation":1,
            "needsWorkspaceLookup":"true","source":[],"heard":false,"meaning":null,"userKnows":"yes","due":3,"priority":{},"why":[]})") << true;
        QTest::newRow("term is object") << QByteArray(R"({"term":{"x":1},"task":["t"]})") << false;
        QTest::newRow("huge") << (QByteArray(R"({"term":")") + QByteArray(500000, 'x') + QByteArray(R"(","task":"t","unfamiliarity":-1e308})")) << true;
        QTest::newRow("invalid utf8") << QByteArray("{\"term\":\"\xff\xfe\",\"task\":\"\xc3\",\"heard\":\"\xed\xa0\x80\"}") << false; // the JSON parser refuses it
        QTest::newRow("lone surrogates") << QByteArray(R"({"term":"\ud800x","task":"\udfff","heard":"\ud800"})") << true;
        QTest::newRow("negative zero and exponent") << QByteArray(R"({"term":"t","task":"t","unfamiliarity":-0.0e5})") << true;
    }
    void hostileReplies() {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        const QJsonObject o = obj(json);
        // Only DecodeError counts as unreadable. Other exceptions pass through and fail the test,
        // so this also checks which error type the decoders throw.
        auto attempt = [&](auto decode) {
            try {
                decode();
                return true;
            } catch (const DecodeError &) {
                return false;
            }
        };
        // The result is written again as well, so values that were read leniently must also be
        // writable.
        QCOMPARE(attempt([&] { TermCandidate::fromJson(o).toJson(); }), readable);
        QCOMPARE(attempt([&] { GlossaryEntry::fromJson(o).toJson(); }), readable);
        QCOMPARE(attempt([&] { ExtractedTask::fromJson(o).toJson(); }), readable);
        if (readable) {
            const auto c = TermCandidate::fromJson(o);
            // Zero comes from the negative zero row, a valid whole number; the other readable rows
            // fall back to 50.
            QVERIFY(c.unfamiliarity == 50 || c.unfamiliarity == 0);
            QVERIFY(!ExtractedTask::fromJson(o).due);
        }
    }

    // A file that does not exist loads as a default profile, not as an error.
    void storeLoadAndSave() {
        ProfileStore store(env.path("profile.json"));
        QCOMPARE(store.load(), UserProfile());
        UserProfile p("Ana Ruiz", "PM", {"okr"}, QSet<QString>{"ana@corp.com"});
        store.save(p);
        QCOMPARE(store.load(), p);
        const QByteArray written = env.readFile("profile.json");
        // The file is written as indented JSON, with four spaces at the first level.
        QVERIFY(written.contains("\n    \"knownTerms\""));
    }

    // The second row is valid JSON that lacks a required field; it gets the same treatment as text
    // that cannot be parsed.
    void storeKeepsUnreadableFileAside_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not json") << QByteArray("{ not json");
        QTest::newRow("missing knownTerms") << QByteArray(R"({"name":"A","role":"B"})");
    }
    void storeKeepsUnreadableFileAside() {
        QFETCH(QByteArray, content);
        // Without this, the file kept aside by the first row would still be there in the second,
        // and the count below would be 2.
        QDir(env.root()).removeRecursively();
        env.writeFile("profile.json", content);
        ProfileStore store(env.path("profile.json"));
        QCOMPARE(store.load(), UserProfile());
        // Saving over an unreadable file must not destroy it: the old bytes end up beside it under
        // a suffixed name, and the new profile loads normally.
        store.save(UserProfile("A", "B", {}, std::nullopt));
        const QStringList aside = QDir(env.root()).entryList({"profile.json.unreadable-*"});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(env.readFile(aside.first()), content);
        QCOMPARE(store.load().name, QString("A"));
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestGlossaryProfile)
#include "tst_glossaryprofile.moc"
