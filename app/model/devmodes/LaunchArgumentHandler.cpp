/*
 * Carries out the app's command-line flags by driving its model objects and windows. run() works
 * through the flags in a fixed order, and a flag that is absent or has an unusable value is
 * skipped or falls back to a default. What has to wait becomes a timer or a task made by start(),
 * so it finishes after run() has returned; such tasks hold weak pointers and test them again after
 * waiting. The order counts where flags build on each other: attachments go in before the
 * question, and the requested section is applied once more at the end.
 */
#include "model/devmodes/LaunchArgumentHandler.h"

#include "model/briefings/Briefings.h"
#include "model/recap/FollowUps.h"
#include "model/people/PeopleNotes.h"
#include "model/ask/AskChat.h"
#include "model/ask/AskPipeline.h"
#include "model/ask/AskSources.h"
#include "model/ask/MemoryBenchmark.h"
#include "model/calendar/AppModelCalendar.h"
#include "model/devmodes/Replays.h"
#include "model/live/LiveMeeting.h"
#include "model/live/LiveQuestions.h"
#include "model/live/MeetingContext.h"
#include "model/meetings/BackgroundIndex.h"
#include "model/meetings/MeetingList.h"
#include "model/review/Coaching.h"
#include "model/workspace/WorkspaceItems.h"

#include "agent/Canvas.h"
#include "audio/MeetingDetector.h"
#include "base/LaunchArguments.h"
#include "base/RegularFile.h"
#include "base/Settings.h"

#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <QUuid>

#include <cmath>

namespace doduvadiv {

using std::chrono::milliseconds;
using Section = MainNavigation::Section;

namespace {
const QString kSave = QStringLiteral("--save");

// Gives nothing both for a missing value and for text that isn't a number. Qt's parser also
// accepts "inf" and "nan", so callers still have to deal with those.
std::optional<double> number(const std::optional<QString> &text) {
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double value = text->toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}
} // namespace

LaunchArgumentHandler::LaunchArgumentHandler(Neighbours neighbours, QObject *parent)
    : QObject(parent), m_n(std::move(neighbours)) {}

std::optional<QString> LaunchArgumentHandler::value(const QString &flag) const {
    return LaunchArguments::value(m_n.arguments, flag);
}

bool LaunchArgumentHandler::has(const QString &flag) const { return LaunchArguments::has(m_n.arguments, flag); }

// A missing or malformed value gives the default, while a number goes through Replays::usableSpeed
// first.
double LaunchArgumentHandler::speed(const QStringList &arguments) {
    const std::optional<double> given = number(LaunchArguments::value(arguments, QStringLiteral("--speed")));
    return given ? Replays::usableSpeed(*given) : defaultSpeed;
}

// Zero is accepted and means no delay; "-5", "inf" and "soon" all give the default.
double LaunchArgumentHandler::liveAskAfter(const QStringList &arguments) {
    const std::optional<double> given = number(LaunchArguments::value(arguments, QStringLiteral("--live-ask-after")));
    return given && std::isfinite(*given) && *given >= 0 ? *given : defaultLiveAskAfter;
}

// These names are what --section is matched against exactly, so changing one changes the command
// line. The empty string after the switch covers a value outside the enumeration.
QString LaunchArgumentHandler::caseName(Section section) {
    switch (section) {
    case Section::Home: return QStringLiteral("home");
    case Section::Meetings: return QStringLiteral("meetings");
    case Section::Tasks: return QStringLiteral("tasks");
    case Section::Glossary: return QStringLiteral("glossary");
    case Section::Prep: return QStringLiteral("prep");
    case Section::People: return QStringLiteral("people");
    case Section::Ask: return QStringLiteral("ask");
    case Section::Recipes: return QStringLiteral("recipes");
    case Section::Customers: return QStringLiteral("customers");
    case Section::Team: return QStringLiteral("team");
    case Section::Archive: return QStringLiteral("archive");
    case Section::Sources: return QStringLiteral("sources");
    case Section::Settings: return QStringLiteral("settings");
    }
    return {};
}

std::optional<Section> LaunchArgumentHandler::sectionByCaseName(const QString &value) {
    for (Section s : MainNavigation::allSections())
        if (caseName(s) == value)
            return s;
    return std::nullopt;
}

// Only the title is lower-cased, so the value has to be given in lower case. When several titles
// begin with it, the first in allSections() wins.
std::optional<Section> LaunchArgumentHandler::sectionByTitlePrefix(const QString &value) {
    for (Section s : MainNavigation::allSections())
        if (MainNavigation::rawValue(s).toLower().startsWith(value))
            return s;
    return std::nullopt;
}

// Returns the ID in upper case, so both spellings of the hexadecimal digits lead to the same
// result. Text of another shape gives nothing, which lets callers skip the flag or, as meeting()
// does, choose something else.
std::optional<QString> LaunchArgumentHandler::uuid(const std::optional<QString> &value) {
    static const QRegularExpression form(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!value || !form.match(*value).hasMatch())
        return std::nullopt;
    return value->toUpper();
}

void LaunchArgumentHandler::showMain(std::optional<Section> section) {
    m_n.mainWindow->show(std::nullopt);
    if (section)
        m_n.mainWindow->showSection(*section);
}

// The handle is kept in m_tasks. A body can resume after its caller has returned, so it should
// capture values or weak pointers, not references to locals.
void LaunchArgumentHandler::start(std::function<QCoro::Task<void>(CancelToken)> body) {
    m_tasks.push_back(TaskHandle::start(std::move(body)));
}

void LaunchArgumentHandler::run() {
    // Demo mode ends here whether or not a demo callback is set, so no other flag is acted on.
    if (m_n.workspace.demo) {
        if (m_n.showDemo)
            m_n.showDemo();
        return;
    }
    replaysAndListening();
    if (has(QStringLiteral("--history")))
        showMain();
    if (const std::optional<MemoryBenchmark::Switch> bench = MemoryBenchmark::parse(m_n.arguments)) {
        // The benchmark is started but not awaited; run() carries on with the remaining flags.
        auto running = m_n.benchmark->runBenchmark(bench->cases, bench->out, bench->only);
        Q_UNUSED(running);
    }
    if (has(QStringLiteral("--index-now")))
        m_n.index->runIndex(true);
    // The section is applied here by its exact name and again at the end by the start of its
    // title, because steps in between, such as --ask, can switch to another section. A shortened
    // value like "peo" matches no exact name and can only take effect at the end.
    const std::optional<QString> section = value(QStringLiteral("--section"));
    if (section)
        if (const std::optional<Section> s = sectionByCaseName(*section))
            showMain(s);
    if (has(QStringLiteral("--calendar-settings")) && m_n.calendarSettings)
        m_n.calendarSettings();
    importAdminKey();
    if (has(QStringLiteral("--personal-check")))
        QTimer::singleShot(personalCheckDelayMs, this,
                           [this] { m_n.meetingContext->setMeetingPersonal(true, QStringLiteral("check")); });
    if (has(QStringLiteral("--detect-check")))
        QTimer::singleShot(detectCheckDelayMs, this, [this] { detectCheck(); });
    if (const std::optional<QString> folder = value(QStringLiteral("--ui-check"))) {
        showMain(Section::Ask);
        if (m_n.uiCheck)
            m_n.uiCheck(*folder);
    }
    if (has(QStringLiteral("--brief-next")))
        briefNext();
    if (const std::optional<QString> id = uuid(value(QStringLiteral("--follow-up"))))
        m_n.followUps->draftFollowUp(*id);
    lookUp();
    if (has(QStringLiteral("--glossary-guide"))) {
        m_n.followUps->makeGlossaryGuide(m_n.mainWindow->selectedSpace());
        showMain();
    }
    canvasLast();
    if (has(QStringLiteral("--setup")))
        m_n.setupWindow->show(false);
    if (const std::optional<QString> id = uuid(value(QStringLiteral("--review"))))
        m_n.coaching->review(*id);
    startTask();
    liveAsk();
    // Attachments are added before ask(), whose task waits until the draft has finished processing
    // them.
    const QStringList attachments = LaunchArguments::values(m_n.arguments, QStringLiteral("--attach"));
    if (!attachments.isEmpty())
        m_n.chat->addAttachments(attachments);
    ask();
    // Without the flag the stored value is cleared, so a tab chosen by an earlier launch doesn't
    // carry over.
    if (const std::optional<QString> tab = value(QStringLiteral("--tab")))
        Settings::setValue(QStringLiteral("openTab"), *tab);
    else
        Settings::remove(QStringLiteral("openTab"));
    meeting();
    if (section)
        if (const std::optional<Section> s = sectionByTitlePrefix(*section))
            showMain(s);
}

// At most one of the three takes effect: --replay comes before --replay-audio, and both before
// --listen. A replayed session is saved only if --save is given as well.
void LaunchArgumentHandler::replaysAndListening() {
    if (const std::optional<QString> file = value(QStringLiteral("--replay"))) {
        m_n.replays->replay(*file, speed(m_n.arguments), false);
        m_n.live->setSaveSession(has(kSave));
    } else if (const std::optional<QString> audio = value(QStringLiteral("--replay-audio"))) {
        m_n.replays->replay(*audio);
        m_n.live->setSaveSession(has(kSave));
    } else if (has(QStringLiteral("--listen"))) {
        m_n.live->startLive(QStringLiteral("manual"));
    }
}

// Moves a key from a file into the keychain and then deletes the file. Only a failed keychain
// write keeps it; a file that was refused by the read or holds nothing but blanks is deleted too.
void LaunchArgumentHandler::importAdminKey() {
    const std::optional<QString> path = value(QStringLiteral("--import-admin-key"));
    if (!path)
        return;
    // Read on the main thread: a FIFO or a device in its place is refused, never waited on.
    const RegularFileRead file = readRegularFile(*path, maxAdminKeyFileBytes);
    bool keep = false;
    if (file.status == RegularFileRead::Status::Ok) {
        // Trimming drops the line break that text editors tend to leave at the end, which would
        // otherwise become part of the key.
        const QString key = QString::fromUtf8(file.bytes).trimmed();
        if (!key.isEmpty()) {
            QString reason;
            if (m_n.workspace.keychain.set(key, adminKeyAccount, &reason)) {
                m_n.workspace.log->write(QStringLiteral("admin key saved"));
            } else {
                // The file is the only copy left: it stays until the key is stored.
                keep = true;
                m_n.workspace.log->write(QStringLiteral("error: couldn't save the admin key: ") + reason);
            }
        }
    }
    if (!keep)
        QFile::remove(*path);
}

// Logs what the meeting detection sees at this moment. The handler and the detector are both held
// weakly and tested again after each await, since either may be gone when the answer arrives.
void LaunchArgumentHandler::detectCheck() {
    QPointer<LaunchArgumentHandler> self(this);
    start([self](CancelToken) -> QCoro::Task<void> {
        if (!self)
            co_return;
        std::optional<QString> mic;
        std::optional<QString> playing;
        QPointer<MeetingDetector> detector = self->m_n.detector;
        if (detector) {
            auto asking = detector->meetingAppUsingMicrophone();
            mic = co_await std::move(asking);
        }
        if (self && detector) {
            auto asking = detector->meetingAppPlayingAudio();
            playing = co_await std::move(asking);
        }
        if (!self)
            co_return;
        const std::optional<UpcomingMeeting> now = self->m_n.live->meetingInProgress(self->m_n.workspace.clock->now());
        const QString none = QStringLiteral("none");
        // A missing answer is written as "none", so with nothing detected the line reads
        // "detect-check: mic none, playing none, meeting now none".
        self->m_n.workspace.log->write(QStringLiteral("detect-check: mic ") + mic.value_or(none) + QStringLiteral(", playing ") +
                             playing.value_or(none) + QStringLiteral(", meeting now ") +
                             (now ? now->title : none));
    });
}

// Writes the briefing for the next upcoming meeting and then shows it on the Home section. When
// nothing lies ahead, a made-up meeting stands in, with the title and attendees of the first
// recorded meeting that has any attendees.
void LaunchArgumentHandler::briefNext() {
    const QDateTime now = m_n.workspace.clock->now();
    if (m_n.calendar->calendarService().hasAccess())
        m_n.calendar->showCalendarEvents(now.date().startOfDay(now.timeZone()).addSecs(259'200));
    std::optional<UpcomingMeeting> test;
    for (const MeetingRecord &m : m_n.workspace.meetings->meetings()) {
        if (m.attendees.isEmpty())
            continue;
        // Starts 12 minutes from now and ends 42 minutes from now, so it lasts half an hour and
        // counts as upcoming.
        test = UpcomingMeeting{.id = QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                               .title = m.displayTitle(),
                               .start = now.addSecs(720),
                               .end = now.addSecs(2'520),
                               .attendees = m.attendees,
                               .calendar = QString(),
                               .joinURL = std::nullopt,
                               .account = std::nullopt,
                               .calendarID = std::nullopt,
                               .organizedByMe = std::nullopt,
                               .notes = std::nullopt};
        break;
    }
    std::optional<UpcomingMeeting> event;
    // Takes the first entry in list order that hasn't begun; a meeting already under way is passed
    // over.
    for (const UpcomingMeeting &u : m_n.calendar->upcoming())
        if (u.start > now) {
            event = u;
            break;
        }
    if (!event)
        event = test;
    if (!event) {
        m_n.workspace.log->write(QStringLiteral("brief-next: no upcoming events"));
        return;
    }
    // A made-up meeting isn't in the calendar's list yet, so it is added before its briefing is
    // written.
    if (event->id.startsWith(QStringLiteral("test-")))
        m_n.calendar->addUpcoming(*event);
    m_n.briefings->writeBriefing(*event, false);
    QPointer<LaunchArgumentHandler> self(this);
    start([self, id = event->id](CancelToken stop) -> QCoro::Task<void> {
        try {
            // Polls until the ID has left the set of briefings being written. The loop also ends
            // when the handler is gone or the app is retired, which is why both are tested again
            // below before any window is touched.
            while (self && !self->m_n.retired() && self->m_n.briefings->writingBriefing().contains(id)) {
                auto wait = sleepFor(milliseconds(briefingPollMs), stop);
                co_await std::move(wait);
            }
        } catch (const CancelledError &) {
            co_return;
        }
        if (!self || self->m_n.retired())
            co_return;
        // The section and the briefing are chosen first and the window is shown last, so it comes
        // up with both already set.
        self->m_n.mainWindow->showSection(Section::Home);
        self->m_n.briefings->setShowingBriefing(id);
        self->m_n.mainWindow->show(std::nullopt);
    });
}

// Takes the first person whose name contains the text, ignoring case: "ann" also finds "Joanna".
// Without a match no window is opened.
void LaunchArgumentHandler::lookUp() {
    const std::optional<QString> text = value(QStringLiteral("--look-up"));
    if (!text)
        return;
    for (const Person &person : m_n.people->people()) {
        if (!person.name.contains(*text, Qt::CaseInsensitive))
            continue;
        m_n.people->lookUp(person);
        m_n.mainWindow->showSection(Section::People);
        m_n.people->setPersonFocus(person.id);
        m_n.mainWindow->show(std::nullopt);
        return;
    }
}

void LaunchArgumentHandler::canvasLast() {
    if (!has(QStringLiteral("--canvas-last")))
        return;
    const std::vector<ChatLine> &chat = m_n.chat->chat();
    // Walks from the newest line back and stops at the first answer that has no canvas and is
    // worth one, so at most one canvas is made per launch.
    for (auto it = chat.rbegin(); it != chat.rend(); ++it)
        if (it->role == ChatLine::Role::Assistant && !it->canvasID && Canvas::worthOffering(it->text)) {
            m_n.items->makeCanvas(it->id);
            return;
        }
}

// The number counts from 1 over the open tasks only: with tasks done, open, open, the value 2
// starts the third one.
void LaunchArgumentHandler::startTask() {
    const std::optional<QString> text = value(QStringLiteral("--start-task"));
    if (!text)
        return;
    bool ok = false;
    const qint64 n = text->toLongLong(&ok);
    if (!ok)
        return;
    std::vector<WorkItem> open;
    for (const WorkItem &task : m_n.items->tasks(std::nullopt))
        if (!task.done)
            open.push_back(task);
    // Zero, negative and too large numbers are turned away here, before the subtraction and the
    // cast to an unsigned index.
    if (n < 1 || n > qint64(open.size()))
        return;
    showMain();
    m_n.askSources->startWork(open[size_t(n - 1)]);
}

void LaunchArgumentHandler::liveAsk() {
    const std::optional<QString> question = value(QStringLiteral("--live-ask"));
    if (!question)
        return;
    // Seconds become milliseconds, so 1.5 gives 1500. The cap of about 23 days keeps even a huge
    // finite value within what the rounding and a 32-bit timer can hold.
    const auto delay = milliseconds(qint64(std::llround(std::min(liveAskAfter(m_n.arguments) * 1000.0, 2.0e9))));
    // Only the questions object is held, not the handler, so the question can still be asked after
    // the handler has gone.
    QPointer<LiveQuestions> questions(m_n.liveQuestions);
    start([questions, question = *question, delay](CancelToken stop) -> QCoro::Task<void> {
        try {
            auto wait = sleepFor(delay, stop);
            co_await std::move(wait);
        } catch (const CancelledError &) {
            // asked all the same
        }
        if (questions)
            questions->askLive(question);
    });
}

// Shows the Ask section at once but sends the question from a task, which holds it back while the
// draft is still being processed. Cancelling that wait drops the question, unlike in liveAsk().
void LaunchArgumentHandler::ask() {
    const std::optional<QString> question = value(QStringLiteral("--ask"));
    if (!question)
        return;
    showMain(Section::Ask);
    QPointer<LaunchArgumentHandler> self(this);
    start([self, question = *question](CancelToken stop) -> QCoro::Task<void> {
        try {
            while (self && !self->m_n.retired() && self->m_n.chat->draftIsProcessing()) {
                auto wait = sleepFor(milliseconds(draftPollMs), stop);
                co_await std::move(wait);
            }
        } catch (const CancelledError &) {
            co_return;
        }
        if (!self || self->m_n.retired())
            co_return;
        self->m_n.ask->ask(question, std::nullopt, false, {}, false, std::nullopt);
    });
}

// A well-formed ID is passed on without checking that such a meeting exists. Any other value, such
// as "latest", opens the first meeting of the list, or the window with no meeting chosen when the
// list is empty.
void LaunchArgumentHandler::meeting() {
    const std::optional<QString> given = value(QStringLiteral("--meeting"));
    if (!given)
        return;
    if (const std::optional<QString> id = uuid(given)) {
        m_n.mainWindow->show(*id);
        return;
    }
    const std::vector<MeetingRecord> &meetings = m_n.workspace.meetings->meetings();
    m_n.mainWindow->show(meetings.empty() ? std::nullopt : std::optional<QString>(meetings.front().id));
}

} // namespace doduvadiv
