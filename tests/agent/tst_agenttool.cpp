// One agent tool call: argument checks, the race with its time-out, empty
// answers, and the texts the model reads; the category guess.
#include "support/TestMain.h"
#include "agent/AgentTool.h"
#include "base/Async.h"
#include "support/TestEnv.h"

#include <QTest>
#include <atomic>

using namespace doduvadiv;

// The test tables below hold these optional types as columns, and QFETCH reads them back through
// QVariant. The macro has to stand at global scope and before the first use of the type.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<QStringList>)

namespace {
// Asks for one string, query, and marks it required; this is why the rows below with no usable
// query name it as missing.
const QByteArray kQuerySchema = R"({"type":"object","properties":{"query":{"type":"string"}},"required":["query"]})";

// The name, acme__search, turns up in the text that tells the model to call again, while the
// display name, Acme Docs, turns up in labels and failure texts. The time-out is in seconds.
AgentTool tool(AgentTool::Run run, double timeout = 2.0) {
    return AgentTool{"acme__search", "Acme Docs", ToolCategory::Documents, "d", kQuerySchema, timeout, std::move(run)};
}

// A coroutine lambda keeps its captures in the closure, not in the coroutine's frame, so whoever
// calls the result must keep it alive until the task has ended.
AgentTool::Run answering(QString text, std::shared_ptr<std::atomic<int>> runs = nullptr) {
    return [text, runs](QString, CancelToken) -> QCoro::Task<QString> {
        // The counter is optional; a null pointer means the caller does not count runs.
        if (runs)
            ++*runs;
        co_return text;
    };
}
} // namespace

class TestAgentTool : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void execute_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("content");
        const QString advice = ". Don't repeat it: use broader words or a synonym from this field, or try another connected source.";
        // The label is the display name, a middle dot and the query text.
        QTest::newRow("answer") << "Q3 plan is in Drive" << R"({"query":"q3 plan"})" << true << "Acme Docs · q3 plan"
                                << "Q3 plan is in Drive";
        // Blanks around the empty list do not make it an answer. The raw text is replaced by
        // advice that names the source and the query, and the result is not ok.
        QTest::newRow("empty answer") << " [] " << R"({"query":"q3 plan"})" << false << "Acme Docs · q3 plan"
                                      << "0 results in Acme Docs for 'q3 plan'" + advice;
        // With no query to show, the label is the display name alone.
        QTest::newRow("missing query") << "x" << "{}" << false << "Acme Docs"
                                       << "Error: missing required arguments query. Call acme__search again with them.";
        // Spaces and tabs alone count as missing, yet the label still carries them unchanged after
        // the dot.
        QTest::newRow("blank query") << "x" << R"({"query":" \t"})" << false << "Acme Docs ·  \t"
                                     << "Error: missing required arguments query. Call acme__search again with them.";
        // The raw string holds a JSON escape, so the query is one real line feed. Unlike a space
        // or tab it passes the check, and the tool runs.
        QTest::newRow("line break counts as present") << "found" << R"({"query":"\n"})" << true << "Acme Docs · \n"
                                                      << "found";
        // Arguments that cannot be parsed are treated like an empty object: the required name is
        // reported as missing, and there is no separate parse error.
        QTest::newRow("not JSON") << "x" << "query=a" << false << "Acme Docs"
                                  << "Error: missing required arguments query. Call acme__search again with them.";
        // A tool's error result (an MCP "isError" answer, the connector bridge's failure) is no source.
        QTest::newRow("error result") << "Error: rate limited" << R"({"query":"x"})" << false << "Acme Docs · x"
                                      << "Error: rate limited";
        QTest::newRow("bridge failure") << "Error: Claude connectors unavailable (exit 1)" << R"({"query":"x"})"
                                        << false << "Acme Docs · x" << "Error: Claude connectors unavailable (exit 1)";
        // 10000 characters are cut to the first 6000, with no mark at the cut, and the result
        // stays ok.
        QTest::newRow("long answer cut") << QString(10000, 'a') << R"({"query":"x"})" << true << "Acme Docs · x"
                                         << QString(6000, 'a');
    }
    void execute() {
        QFETCH(QString, answer);
        QFETCH(QString, arguments);
        auto runs = std::make_shared<std::atomic<int>>(0);
        const ToolResult result = doduvadiv::waitFor(tool(answering(answer, runs)).execute(arguments));
        QTEST(result.ok, "ok");
        QTEST(result.label, "label");
        QTEST(result.content, "content");
        // The check comes before the call: with a missing argument the tool is not run at all.
        // Otherwise it runs exactly once, so neither an empty answer nor an error result leads to
        // a second try.
        QCOMPARE(*runs, result.content.startsWith("Error: missing") ? 0 : 1);
    }

    void failureAndTimeout() {
        const ToolResult failed = doduvadiv::waitFor(tool([](QString, CancelToken) -> QCoro::Task<QString> {
                                              throw Error("server said 500");
                                              // Not reached, but the keyword makes the lambda a
                                              // coroutine. Without it the error would leave the
                                              // call itself instead of the awaited task.
                                              co_return QString();
                                          }).execute(R"({"query":"a"})"));
        // The thrown message is put in brackets after the display name, and the exception itself
        // does not reach the caller.
        QCOMPARE(failed.content, QStringLiteral("Error: Acme Docs failed (server said 500). Try another connected source."));
        QVERIFY(!failed.ok);

        // One that stops on cancel and one that ignores it: both are given up at the time-out.
        for (bool honours : {true, false}) {
            // Shared, because the coroutine may still write to these flags after a failed check
            // has left this function.
            auto stopped = std::make_shared<bool>(false);
            auto ended = std::make_shared<bool>(false);
            // The tool is a temporary that is gone after this statement, while the abandoned
            // coroutine still writes through its captures later. So execute has to hold on to the
            // closure until the task ends.
            const ToolResult late = doduvadiv::waitFor(tool([honours, stopped, ended](QString, CancelToken cancel) -> QCoro::Task<QString> {
                                                try {
                                                    // Sleeps 3 s against a time-out of 0.2 s. The
                                                    // default token is not tied to the call, so
                                                    // cancelling the call does not wake that sleep.
                                                    auto waiting = sleepFor(std::chrono::seconds(3), honours ? cancel : CancelToken());
                                                    co_await std::move(waiting);
                                                } catch (const CancelledError &) {
                                                    *stopped = true;
                                                    throw;
                                                }
                                                *ended = true;
                                                // Comes about 2.8 s after the time-out text was
                                                // returned, so this answer is dropped.
                                                co_return QStringLiteral("late");
                                            }, 0.2).execute(R"({"query":"a"})"));
            QCOMPARE(late.content, QStringLiteral("Error: Acme Docs took too long and was skipped. Try another connected "
                                                  "source or answer with what you have."));
            // The result can arrive before the coroutine has seen the cancel, so the flag is
            // polled while the event loop runs.
            if (honours)
                QTRY_VERIFY(*stopped);
            else // the abandoned one runs to its end and frees its frame, not left to the process's exit
                QTRY_VERIFY_WITH_TIMEOUT(*ended, 30000);
        }
    }

    void query_data() {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<std::optional<QString>>("expected");
        // The name decides, not the position: q comes first in the text, but query is preferred.
        QTest::newRow("query") << R"({"q":"b","query":"a"})" << std::optional<QString>("a");
        QTest::newRow("empty skipped") << R"({"query":"","question":"who"})" << std::optional<QString>("who");
        // Alphabetical order would give the filter, so term ranks ahead of it by name.
        QTest::newRow("named order") << R"({"filter":"f","term":"t"})" << std::optional<QString>("t");
        // With no preferred name present, the keys are tried in alphabetical order, so alpha wins
        // although zeta is written first.
        QTest::newRow("other keys sorted") << R"({"zeta":"z","alpha":"a","n":3})" << std::optional<QString>("a");
        // Numbers and lists are not turned into text; the result is no value, not an empty string.
        QTest::newRow("no strings") << R"({"n":3,"list":["a"]})" << std::optional<QString>();
        QTest::newRow("array") << R"(["a"])" << std::optional<QString>();
        // Characters are counted as a reader sees them: the thumb and its skin tone are four
        // UTF-16 units but one character, the 60th. The cut keeps it whole and drops yz.
        QTest::newRow("cut to 60 characters") << "{\"query\":\"" + QString(59, 'x') + "👍🏽yz\"}"
                                              << std::optional<QString>(QString(59, 'x') + "👍🏽");
    }
    void query() {
        QFETCH(QString, arguments);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(AgentTool::query(arguments), expected);
    }

    // Two results must be kept apart: no value means the schema gives no readable list of required
    // names, an empty list means that everything required is there.
    void missingArguments_data() {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QByteArray>("schema");
        QTest::addColumn<std::optional<QStringList>>("expected");
        const QByteArray two = R"({"required":["id","query"]})";
        QTest::newRow("no required") << "{}" << QByteArray(R"({"type":"object"})") << std::optional<QStringList>();
        QTest::newRow("schema not JSON") << "{}" << QByteArray("nope") << std::optional<QStringList>();
        // A JSON null counts the same as a key that is not there.
        QTest::newRow("null and absent") << R"({"id":null})" << two << std::optional(QStringList{"id", "query"});
        // Zero and an empty array count as given, so a falsy value is not mistaken for a missing
        // one.
        QTest::newRow("other types count") << R"({"id":0,"query":[]})" << two << std::optional(QStringList{});
    }
    void missingArguments() {
        QFETCH(QString, arguments);
        QFETCH(QByteArray, schema);
        QFETCH(std::optional<QStringList>, expected);
        QCOMPARE(AgentTool::missingArguments(arguments, schema), expected);
    }

    void looksEmpty_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("empty");
        QTest::newRow("blank") << " \n" << true;
        QTest::newRow("null") << "NULL" << true;
        QTest::newRow("quotes") << "\"\"" << true;
        QTest::newRow("no results, short") << "Sorry, No Results for that." << true;
        QTest::newRow("10 results reads as empty") << "Found 10 results." << true;
        // The empty results list decides, even though another key carries a value.
        QTest::newRow("results key") << R"({"results": [], "page": 1})" << true;
        QTest::newRow("total key") << R"({"total":0})" << true;
        // 11 characters and 390 more make 401, too long for the phrase to count; a long answer may
        // mention it in passing.
        QTest::newRow("phrase in a long answer") << "no results " + QString(390, 'x') << false;
        // The phrase counts below 300 characters: 9 + 290 = 299 is empty, while 9 + 291 = 300 in
        // the next row is not.
        QTest::newRow("299 characters") << "not found" + QString(290, 'x') << true;
        QTest::newRow("300 characters") << "not found" + QString(291, 'x') << false;
        QTest::newRow("plain answer") << "Ana owns billing." << false;
    }
    void looksEmpty() {
        QFETCH(QString, text);
        QTEST(AgentTool::looksEmpty(text), "empty");
    }

    void guess_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("category");
        QTest::newRow("Salesforce CRM") << "Salesforce CRM" << "records";
        // A name that gives no hint falls back to custom.
        QTest::newRow("My Server") << "My Server" << "custom";
        // The name hints at both file storage and mail, and documents wins over messaging.
        QTest::newRow("Dropbox Mail") << "Dropbox Mail" << "documents";
        QTest::newRow("Gmail") << "Gmail" << "messaging";
        QTest::newRow("Inbox") << "Inbox" << "documents";
        QTest::newRow("Linear") << "linear" << "tasks";
        QTest::newRow("GitHub") << "GitHub" << "codeData";
    }
    void guess() {
        QFETCH(QString, name);
        QTEST(ToolCategory::guess(name).rawValue(), "category");
    }

    void rawValues() {
        // Each raw text must survive the way there and back. An unknown one makes value() throw,
        // which fails the test.
        for (const char *raw : {"memory", "meetings", "documents", "messaging", "records", "tasks", "codeData", "web", "custom"})
            QCOMPARE(ToolCategory::fromRaw(raw).value().rawValue(), QString::fromLatin1(raw));
        // Matching is by exact case, and an unknown text gives no value instead of falling back to
        // custom.
        QVERIFY(!ToolCategory::fromRaw("Memory"));
    }
};

// The class is declared in a .cpp file, so its generated moc code has to be included after it;
// otherwise the functions that Q_OBJECT declares would be undefined at link time.
DODUVADIV_TEST_GUILESS_MAIN(TestAgentTool)
#include "tst_agenttool.moc"
