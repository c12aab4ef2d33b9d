// Generated documents and canvases on a real app model with a scripted model:
// what is stored, what the chat and the window are told, and what is written.
#include "support/TestMain.h"
#include "support/AppModelRig.h"

#include "agent/Canvas.h"
#include "base/JSON.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace doduvadiv;
using test::AppModelRig;
using test::Reply;

namespace artifacts {

const QDateTime start(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

MeetingRecord meeting(const QString &title, std::optional<QString> space, const QString &said) {
    MeetingRecord m(JSON::newUUID(), title, QStringLiteral("zoom"), start, start.addSecs(600), {},
                    {MeetingRecord::Line{0, said, std::nullopt, std::nullopt}}, {}, std::nullopt, std::nullopt);
    m.spaceID = std::move(space);
    return m;
}
ChatLine line(ChatLine::Role role, const QString &text) {
    return ChatLine(JSON::newUUID(), role, text, start, std::nullopt);
}
QString page(const QString &title) {
    return QStringLiteral("<!doctype html><html><head><title>%1</title></head><body><h1>%1</h1>"
                          "<input type=\"checkbox\" id=\"a\"></body></html>")
        .arg(title);
}
ArchiveItem canvas(const QString &title, const QString &html) {
    ArchiveItem c;
    c.id = JSON::newUUID();
    c.title = title;
    c.kind = ArchiveItem::Kind::Canvas;
    c.createdAt = start;
    c.html = html;
    return c;
}

struct Fixture {
    AppModelRig rig;
    std::unique_ptr<AppModel> model;
    Fixture(bool configured = true) {
        if (configured)
            rig.configureProvider();
        model = rig.build();
    }
    WorkspaceItems &items() const { return *model->workspaceItems(); }
    std::optional<ArchiveItem> generate(const QString &request, ArchiveItem::Kind kind,
                                        std::optional<QString> space = std::nullopt) const {
        return QCoro::waitFor(items().generateDocument(request, kind, std::move(space)));
    }
    // Makes a canvas from the chat's last line and waits for the request to end.
    void canvasFrom(const QString &lineID) const {
        QSignalSpy ended(&items(), &WorkspaceItems::canvasEnded);
        items().makeCanvas(lineID);
        QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 10000);
    }
};

} // namespace artifacts


class TestWorkspaceArtifacts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The title comes from a leading "# " line, else from the request, else
    // the kind; a blank reply stores nothing; the space is the given one or
    // the most relevant meeting's.
    void generateDocument_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("withSpace");
        QTest::addColumn<QString>("title"); // empty: nothing stored
        QTest::addColumn<bool>("inMeetingsSpace");
        QTest::newRow("heading after blank lines") << "\n\n# Rollout plan\nSteps" << "Write the rollout plan" << false
                                                   << "Rollout plan" << true;
        QTest::newRow("second-level heading takes the request")
            << "## Steps\ntext" << "Write the rollout plan" << false << "Write the rollout plan" << true;
        QTest::newRow("given space wins") << "# Plan" << "rollout plan" << true << "Plan" << false;
        QTest::newRow("no heading, no request") << "Slide one\n---\nSlide two" << "" << false << "Untitled presentation"
                                                << true; // with no words the newest meeting is the related one
        QTest::newRow("blank reply") << " \n\t " << "rollout plan" << false << "" << false;
    }
    void generateDocument() {
        QFETCH(QString, reply);
        QFETCH(QString, request);
        QFETCH(bool, withSpace);
        QFETCH(QString, title);
        QFETCH(bool, inMeetingsSpace);
        artifacts::Fixture f;
        const QString meetingsSpace = JSON::newUUID(), given = JSON::newUUID();
        f.model->meetings()->upsert(artifacts::meeting("Rollout", meetingsSpace, "the rollout plan for friday"));
        f.rig.runner->state->workspace.push_back(Reply::ok(reply));
        const std::optional<ArchiveItem> made = f.generate(
            request, request.isEmpty() ? ArchiveItem::Kind::Presentation : ArchiveItem::Kind::Document,
            withSpace ? std::optional<QString>(given) : std::nullopt);
        QVERIFY(!f.items().generating());
        QCOMPARE(made.has_value(), !title.isEmpty());
        QCOMPARE(f.model->data()->archiveStore().load().size(), std::size_t(made ? 1 : 0));
        if (!made)
            return;
        QCOMPARE(made->title, title);
        QCOMPARE(made->markdown, reply.trimmed());
        QCOMPARE(made->spaceID, inMeetingsSpace ? std::optional<QString>(meetingsSpace)
                                : withSpace     ? std::optional<QString>(given)
                                                : std::nullopt);
        // The request went to the research runner in workspace mode as a document request.
        QVERIFY(f.rig.purposes->contains(Purpose::Research));
        QVERIFY(f.rig.runner->state->workspacePrompts.last().contains(request));
    }

    // One generation at a time; none without a model; a failure is logged.
    void generateRefusals() {
        {
            artifacts::Fixture f;
            f.rig.runner->state->workspace.push_back(Reply::ok("# Slow", 300));
            auto first = f.items().generateDocument("slow one", ArchiveItem::Kind::Document, std::nullopt);
            QVERIFY(f.items().generating());
            QVERIFY(!f.generate("second", ArchiveItem::Kind::Document));
            QCOMPARE(QCoro::waitFor(std::move(first))->title, QStringLiteral("Slow"));
            f.rig.runner->state->workspace.push_back(Reply::error("the model is away"));
            QVERIFY(!f.generate("failing", ArchiveItem::Kind::Document));
            QVERIFY(f.rig.log(*f.model).contains("error: document failed: the model is away"));
        }
        artifacts::Fixture unconfigured(false);
        QVERIFY(!unconfigured.generate("anything", ArchiveItem::Kind::Document));
        QVERIFY(!QFile::exists(unconfigured.rig.env.path("archive.json")));
    }

    // A canvas keeps only the page, takes its title from it, the question
    // from the user line before, the space the window shows and the
    // meeting of the task the chat is about; the chat line links to it, the
    // archive focuses it and the window switches to the artifacts.
    void makeCanvas() {
        artifacts::Fixture f;
        const MeetingRecord from = artifacts::meeting("Launch", std::nullopt, "launch talk");
        f.model->meetings()->upsert(from);
        const WorkItem task(JSON::newUUID(), "Ship", QString(), std::nullopt, WorkItem::Priority::Normal, from.id,
                            std::nullopt, std::nullopt, artifacts::start, false, std::nullopt);
        f.model->data()->setWorkItems({task});
        f.model->askChat()->setChatTaskID(task.id);
        const ChatLine question = artifacts::line(ChatLine::Role::User, "What is left for the launch?");
        const ChatLine answer = artifacts::line(ChatLine::Role::Assistant, "Book the room. Send the invite.");
        f.model->askChat()->setChat({question, answer});
        f.rig.recorder->space = JSON::newUUID();
        f.rig.runner->when("Book the room", Reply::ok("Here you go:\n" + artifacts::page("Launch list") + "\nEnjoy </html> again"));
        f.canvasFrom(answer.id);
        QVERIFY(f.items().makingCanvas().isEmpty());
        QCOMPARE(f.model->data()->archive().size(), std::size_t(1));
        const ArchiveItem canvas = f.model->data()->archiveStore().load().front();
        QCOMPARE(canvas.kind, ArchiveItem::Kind::Canvas);
        QCOMPARE(canvas.title, QStringLiteral("Launch list"));
        QCOMPARE(canvas.request, question.text);
        QCOMPARE(canvas.markdown, answer.text);
        QCOMPARE(canvas.spaceID, f.rig.recorder->space);
        QCOMPARE(canvas.meetingIDs, QStringList{from.id});
        QVERIFY(canvas.html->startsWith("<!doctype html>"));
        QVERIFY(canvas.html->endsWith("Enjoy </html>"));
        QCOMPARE(f.model->askChat()->chat()[1].canvasID, std::optional<QString>(canvas.id));
        QCOMPARE(f.items().archiveFocus(), std::optional<QString>(canvas.id));
        QVERIFY(f.rig.recorder->calls.contains("main.archive"));
        QVERIFY(f.rig.log(*f.model).contains("canvas made: Launch list"));
    }

    // A reply without a page stores nothing and says so; a first line of
    // the chat has no question, so an untitled page has an empty title.
    void canvasEdges() {
        artifacts::Fixture f;
        const ChatLine only = artifacts::line(ChatLine::Role::Assistant, "Plain answer");
        f.model->askChat()->setChat({only});
        f.rig.runner->when("Plain answer", Reply::ok("Sorry, no page today."), 1);
        f.canvasFrom(only.id);
        QVERIFY(f.model->data()->archive().empty());
        QVERIFY(f.rig.log(*f.model).contains("error: canvas reply had no HTML"));
        f.rig.runner->when("Plain answer", Reply::ok("<html><body><p>x</p></body></html>"));
        f.canvasFrom(only.id);
        QCOMPARE(f.model->data()->archive().front().title, QString());
        QCOMPARE(f.model->data()->archive().front().request, QString());
    }

    // A posted page is stored cleaned, once: an equal post writes nothing.
    void saveCanvasState() {
        artifacts::Fixture f;
        const ArchiveItem canvas = artifacts::canvas("List", artifacts::page("List"));
        f.items().saveArchive({canvas});
        QSignalSpy changed(f.model->data(), &WorkspaceData::artifactChanged);
        const QString ticked = QString(*canvas.html).replace("id=\"a\"", "id=\"a\" checked");
        f.items().saveCanvasState(canvas.id, Canvas::prepared(ticked, {}));
        QCOMPARE(*f.model->data()->archiveStore().load().front().html, Canvas::strip(Canvas::prepared(ticked, {})));
        QCOMPARE(changed.size(), 1);
        QVERIFY(QFile::remove(f.rig.env.path("archive.json")));
        f.items().saveCanvasState(canvas.id, Canvas::prepared(ticked, {}));
        f.items().saveCanvasState(JSON::newUUID(), ticked);
        QVERIFY(!QFile::exists(f.rig.env.path("archive.json")));
        QCOMPARE(changed.size(), 1);
    }

    // A page posting on every tick is written off the main thread, newest
    // state last: a burst ends with the last page in the file, quitting waits
    // for a write still under way, and a reload reads what was just saved.
    // The page is large so that its write is still running when asked for.
    void canvasSavesReachTheFile() {
        artifacts::Fixture f;
        const ArchiveItem canvas = artifacts::canvas(
            "Board", artifacts::page("Board").replace(
                         "</body>", QStringLiteral("<p>Follow up on the pricing numbers</p>\n").repeated(20'000) + "</body>"));
        f.items().saveArchive({canvas});
        const QString file = f.rig.env.path("archive.json");
        // Read as it is on disk: the store's own load would wait for its writes.
        auto onDisk = [&] {
            const JSON::FileRead read = JSON::readFile(file);
            const QJsonArray list = read.document.array();
            return list.isEmpty() ? QString() : list.first().toObject().value("html").toString();
        };
        auto ticked = [&](int tick) {
            return QString(*canvas.html).replace("<h1>Board</h1>", QStringLiteral("<h1>Board</h1><p>tick %1</p>").arg(tick));
        };

        for (int tick = 0; tick < 30; ++tick)
            f.items().saveCanvasState(canvas.id, ticked(tick));
        f.model->saveBeforeQuit();
        QCOMPARE(onDisk(), Canvas::strip(ticked(29)));

        f.items().saveCanvasState(canvas.id, ticked(30));
        f.model->saveBeforeQuit();
        QCOMPARE(onDisk(), Canvas::strip(ticked(30)));

        f.items().saveCanvasState(canvas.id, ticked(31));
        f.model->reloadFromDisk();
        QCOMPARE(f.model->data()->archive().size(), size_t(1));
        QCOMPARE(*f.model->data()->archive().front().html, Canvas::strip(ticked(31)));
    }

    // Renaming keeps the title exactly as typed; opening focuses the
    // artifact and switches the window.
    void renameAndOpen() {
        artifacts::Fixture f;
        f.rig.runner->state->workspace.push_back(Reply::ok("# Notes"));
        const ArchiveItem made = *f.generate("notes", ArchiveItem::Kind::Document);
        f.items().renameArchiveItem(made.id, "  spaced  ");
        QCOMPARE(f.model->data()->archiveStore().load().front().title, QStringLiteral("  spaced  "));
        f.items().openArchiveItem(made.id);
        QCOMPARE(f.items().archiveFocus(), std::optional<QString>(made.id));
        QCOMPARE(f.rig.recorder->calls.count("main.archive"), 1);
    }
};

DODUVADIV_TEST_GUILESS_MAIN(TestWorkspaceArtifacts)
#include "tst_workspaceartifacts.moc"
