/*
 * Gathers the people known from meetings, tasks and the org chart, and has an AI provider write
 * notes about them. The lists are built on demand and cached behind validity flags. A look-up
 * marks the person as busy, shows partial text while an agent runs, stores the reply as a note in
 * the workspace memory and clears the mark on each way out while the object lives. Imported charts
 * are parsed on a background pool and applied after the wait. Coroutines hold a QPointer and check
 * it after waiting, because the object can go away meanwhile.
 */
#include "model/people/PeopleNotes.h"

#include "model/agent/AgentRun.h"
#include "model/calendar/AppModelCalendar.h"
#include "model/meetings/MeetingList.h"
#include "model/meetings/WorkspaceData.h"
#include "model/memory/WorkspaceMemory.h"
#include "model/people/PeopleRules.h"
#include "model/settings/ProviderSettings.h"
#include "model/settings/Runners.h"

#include "base/Error.h"
#include "base/Text.h"
#include "base/ThreadPools.h"
#include "memory/OrgChartStore.h"
#include "memory/PeopleIndex.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>

namespace doduvadiv {

namespace {
// Judges by the extension alone, in any case, so "Team.CSV" passes; whether the content is a chart
// is decided by the parsing.
bool importable(const QString &path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("json") || suffix == QLatin1String("csv");
}

// Reads and parses one file; any thread.
std::optional<OrgChart> readChart(const QString &path, const QString &source) {
    QFile file(path);
    // A chart is a list of names; anything this large is not one, and would be read whole.
    const QFileInfo info(path);
    // The size is tested before the file is opened, and a file of exactly orgChartMaxBytes is
    // still read. A folder, an oversized file and an unreadable one all give none.
    if (!info.isFile() || info.size() > PeopleNotes::orgChartMaxBytes || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return OrgChart::parse(file.readAll(), source);
}
} // namespace

PeopleNotes::PeopleNotes(Neighbours neighbours, QObject *parent) : QObject(parent), m_n(std::move(neighbours)) {}

// Builds the list only when the flag is down, so repeated reads cost nothing. The reference is to
// the cache itself and shows other content after the next rebuild.
const std::vector<Person> &PeopleNotes::people() const {
    if (!m_peopleValid) {
        m_people = PeopleIndex::build(m_n.workspace.meetings->meetings(), m_n.workspace.data->workItems(), m_n.workspace.data->profile());
        m_peopleValid = true;
    }
    return m_people;
}

// Cached apart from people() because a new chart affects only this list: setOrgChart() lowers this
// flag and the people from the meetings are not built again.
const std::vector<Person> &PeopleNotes::everyone() const {
    if (!m_everyoneValid) {
        m_everyone = m_orgChart ? PeopleRules::withChart(people(), *m_orgChart, m_n.workspace.data->profile()) : people();
        m_everyoneValid = true;
    }
    return m_everyone;
}

// The names are not made unique: somebody who was met and is also in the chart appears twice.
QStringList PeopleNotes::knownNames() const {
    QStringList names;
    for (const Person &person : people())
        names.append(person.name);
    if (m_orgChart)
        for (const OrgChart::Member &member : m_orgChart->members)
            names.append(member.name);
    return names;
}

// The first note with the person's id wins, as in the search filter of the people list.
std::optional<PersonNote> PeopleNotes::note(const Person &person) const {
    for (const PersonNote &note : m_n.workspace.memory->personNotes())
        if (note.id == person.id)
            return note;
    return std::nullopt;
}

void PeopleNotes::lookUp(const Person &person) {
    if (!m_n.workspace.providers->isConfigured() || m_lookingUp.contains(person.id))
        return;
    // The look-up starts at once and goes on without its task. Its result shows through the
    // signals and the stored note.
    auto task = lookUpNow(person);
    Q_UNUSED(task);
}

// Clears the busy mark and the partial text together. Each signal is sent only if there was
// something to remove, so a look-up that never showed a preview does not announce one.
void PeopleNotes::endLookUp(const QString &id) {
    if (m_lookingUp.remove(id))
        Q_EMIT lookingUpChanged();
    if (m_lookupPreview.remove(id))
        Q_EMIT lookupPreviewChanged();
}

// Takes the person by value, since the caller's object may be gone before the reply arrives. True
// means a note was stored; a refused, failed or empty look-up gives false.
QCoro::Task<bool> PeopleNotes::lookUpNow(Person person) {
    if (!m_n.workspace.providers->isConfigured() || m_lookingUp.contains(person.id))
        co_return false;
    QPointer<PeopleNotes> self(this);
    // A shared copy, so a failure can still be logged after the object is gone.
    const std::shared_ptr<EventLog> log = m_n.workspace.log;
    // Marked before the first wait, so a second call for the same person is turned away instead of
    // running alongside.
    m_lookingUp.insert(person.id);
    Q_EMIT lookingUpChanged();

    // What the chart says about the person goes into the prompt as already known; it stays empty
    // without a chart or a matching member.
    std::optional<QString> known;
    if (m_orgChart)
        if (const std::optional<OrgChart::Member> member = m_orgChart->member(person.email, person.name))
            known = m_orgChart->summary(*member);
    const QString prompt = PeopleIndex::lookupPrompt(person, m_n.workspace.meetings->meetings(), m_n.workspace.data->profile(), known);
    QElapsedTimer started;
    started.start();

    const std::optional<AgentBackend> agent = m_n.agent->agentBackend();
    const bool sources = m_n.agent->hasWorkSources();
    QString reply;
    try {
        // The agent runs only when there is a backend and also work sources for it to consult.
        // Otherwise the background runner answers the same prompt, without partial text.
        if (agent && sources) {
            const QString id = person.id;
            auto onText = [self, id](const QString &text) {
                // Queued to this object's thread, because the set and the preview map have no lock
                // and belong to it.
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, id, text] {
                        // Text still in the queue when the look-up ends is dropped; it would
                        // otherwise put back a preview that endLookUp() had just removed.
                        if (self && self->m_lookingUp.contains(id)) {
                            self->m_lookupPreview.insert(id, text);
                            Q_EMIT self->lookupPreviewChanged();
                        }
                    },
                    Qt::QueuedConnection);
            };
            auto running = AgentRun::run(*agent, m_n.agent->agentTools(), prompt, lookupBudget,
                                         m_n.workspace.runners->replyLanguage(), log, {}, onText);
            const AgentOutcome outcome = co_await std::move(running);
            reply = outcome.text;
        } else {
            const LLMRunnerPtr runner = m_n.workspace.runners->backgroundRunner();
            // Thrown inside the try block, so a missing runner is logged and cleaned up like a
            // failed run.
            if (!runner)
                throw Error(QStringLiteral("No AI provider is set up."));
            auto running = runner->run(prompt, LLMMode::Workspace);
            reply = co_await std::move(running);
        }
    } catch (const std::exception &e) {
        // Uses only the log and the person held by the coroutine, so it works before self is
        // checked.
        log->write(QStringLiteral("looking up ") + person.name + QStringLiteral(" failed: ") + describe(e));
        if (self)
            self->endLookUp(person.id);
        co_return false;
    }
    if (!self)
        co_return false;
    // The notes of a retired model's folder are the new model's to write.
    if (retired()) {
        endLookUp(person.id);
        co_return false;
    }
    // A reply of nothing but white space counts as no answer, and the person's earlier note stays.
    const QString trimmed = Text::trimmed(reply);
    if (trimmed.isEmpty()) {
        endLookUp(person.id);
        co_return false;
    }
    // Read after the wait, not before it, so notes that others changed during the look-up are not
    // overwritten with old ones.
    std::vector<PersonNote> notes = m_n.workspace.memory->personNotes();
    // Removes each earlier note of this person, so the new one, added at the end, is the only one
    // with this id.
    std::erase_if(notes, [&](const PersonNote &note) { return note.id == person.id; });
    notes.emplace_back(person.id, person.name, Text::prefix(trimmed, noteCharacters), m_n.workspace.clock->now());
    m_n.workspace.memory->setPersonNotes(std::move(notes));
    // The time covers the model's run and the storing: 1234 ms is logged as "1.2 s".
    log->write(QStringLiteral("looked up ") + person.name + QStringLiteral(" in ") +
               QString::asprintf("%.1f", double(started.elapsed()) / 1000.0) + QStringLiteral(" s"));
    // Ended only after the note is stored, so a listener that sees the person leave the busy set
    // finds the note in place.
    endLookUp(person.id);
    co_return true;
}

// Looks people up one after another, not in parallel. The candidates are chosen once at the start,
// at most aheadLimit being asked for, and a look-up that fails does not stop the rest.
QCoro::Task<void> PeopleNotes::lookUpPeopleAhead() {
    if (!m_n.workspace.providers->isConfigured() || !m_n.agent->hasWorkSources())
        co_return;
    QPointer<PeopleNotes> self(this);
    const std::shared_ptr<EventLog> log = m_n.workspace.log;
    const std::vector<Person> candidates = PeopleIndex::toLookUp(people(), m_n.workspace.memory->personNotes(),
                                                                 m_n.calendar->upcoming(), m_n.workspace.data->profile(),
                                                                 m_n.workspace.clock->now(), aheadLimit);
    if (candidates.empty())
        co_return;
    int stored = 0;
    for (const Person &person : candidates) {
        // Tested before each person, so a meeting that starts midway lets the running look-up
        // finish and stops the next. self comes first because the previous wait may have outlived
        // the object.
        if (!self || self->m_n.meetingIsLive())
            break;
        auto looking = self->lookUpNow(person);
        if (co_await std::move(looking))
            ++stored;
    }
    log->write(QStringLiteral("people: ") + QString::number(stored) + QStringLiteral(" of ") +
               QString::number(candidates.size()) + QStringLiteral(" looked up ahead"));
}

QString PeopleNotes::orgChartPath() const { return m_n.workspace.folder + QStringLiteral("/org.json"); }

// Shows the chart in "org.json" without writing it back; a load that gives none clears the current
// chart.
void PeopleNotes::loadOrgChart() { setOrgChart(OrgChartStore(orgChartPath()).load()); }

// Changes only the chart in memory; importOrgChart() is what also saves one.
void PeopleNotes::showOrgChart(std::optional<OrgChart> chart) { setOrgChart(std::move(chart)); }

void PeopleNotes::setOrgChart(std::optional<OrgChart> chart) {
    m_orgChart = std::move(chart);
    // Lowered before the signal, because a listener may call everyone() right away, as PeopleList
    // does, and would get the list built with the old chart. The signal is sent even when the
    // chart is the same.
    m_everyoneValid = false;
    Q_EMIT orgChartChanged();
}

void PeopleNotes::setPersonFocus(std::optional<QString> id) {
    if (id == m_personFocus)
        return;
    m_personFocus = std::move(id);
    Q_EMIT personFocusChanged();
}

QCoro::Task<std::optional<OrgChart>> PeopleNotes::importOrgChart(QString path, std::optional<QString> named) {
    if (!importable(path))
        co_return std::nullopt;
    QPointer<PeopleNotes> self(this);
    // The chart is labelled with the given name, or else with the file's own: "/tmp/Team.csv"
    // becomes "Team.csv".
    const QString source = named.value_or(QFileInfo(path).fileName());
    // Reading and parsing may take a while, so they run off the calling thread. The job captures
    // copies of the two strings and nothing of this object.
    QFuture<std::optional<OrgChart>> parsing =
        QtConcurrent::run(&ThreadPools::background(), [path, source] { return readChart(path, source); });
    std::optional<OrgChart> chart = co_await parsing;
    // If the object went away meanwhile, the caller still gets the parsed chart, but it is neither
    // shown nor saved. A file that gave no chart leaves the current one in place.
    if (!chart || !self)
        co_return chart;
    setOrgChart(chart);
    OrgChartStore(orgChartPath()).save(*chart);
    m_n.workspace.log->write(QStringLiteral("org chart imported: ") + QString::number(chart->members.size()) +
                   QStringLiteral(" people from ") + chart->source);
    co_return chart;
}

// Finds a chart among the attachments when none is set, trying the newest file first and stopping
// at the first that parses.
QCoro::Task<void> PeopleNotes::importOrgChartFromAttachments() {
    if (m_orgChart)
        co_return;
    QPointer<PeopleNotes> self(this);
    QFileInfoList files = QDir(m_n.workspace.folder + QStringLiteral("/attachments")).entryInfoList(QDir::Files);
    files.removeIf([](const QFileInfo &info) { return !importable(info.fileName()); });
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo &a, const QFileInfo &b) {
        const QDateTime da = a.lastModified(), db = b.lastModified();
        // Larger times come first. A file without a valid date counts as LLONG_MIN and goes last,
        // and equal times keep the folder's order because the sort is stable.
        return (da.isValid() ? da.toMSecsSinceEpoch() : LLONG_MIN) > (db.isValid() ? db.toMSecsSinceEpoch() : LLONG_MIN);
    });
    for (const QFileInfo &file : files) {
        // Checked again for each file, since a chart may have been loaded or imported during the
        // previous wait and must not be replaced by an attachment.
        if (!self || self->m_orgChart)
            co_return;
        auto importing = self->importOrgChart(file.filePath());
        // A file that is no chart gives none and the loop moves on, so an unrelated JSON
        // attachment does not end the search.
        if (co_await std::move(importing))
            co_return;
    }
}

// The e-mail is added only when there is one, so no empty brackets appear. The name goes in after
// translation, which lets a translation place %1 where its grammar needs it.
QString PeopleNotes::askQuestion(const Person &person) {
    QString name = person.name;
    if (person.email && !person.email->isEmpty())
        name += QStringLiteral(" (") + *person.email + QLatin1Char(')');
    return tr("What should I know about %1: their role, what we've discussed in our meetings, what I owe them and "
              "what's open between us?")
        .arg(name);
}

// Only announces the question; putting it to the assistant is left to whoever is connected to
// askWanted().
void PeopleNotes::askAbout(const Person &person) { Q_EMIT askWanted(askQuestion(person)); }

} // namespace doduvadiv
