// The Prep page on a real app model, offscreen, main thread, milliseconds:
//  (1) The start page worked out again and repainted after a change of the
//      practice progress, with 3,000 glossary terms and 200 rounds in the
//      history, beside R = one Quiz::report + Prep::struggles over the same
//      data in the same run. Goal: p99 <= 1.5 R + 4 ms and < 16 ms.
//      (The meeting prep cards are measured once they sit on the page.)

#include "started.h"
#include "timing.h"

#include "model/AppModel.h"
#include "model/glossary/GlossaryEntries.h"
#include "model/meetings/MeetingList.h"
#include "model/navigation/MainNavigation.h"
#include "model/prep/PrepPractice.h"
#include "screens/prep/QuizView.h"

#include "base/JSON.h"
#include "base/Settings.h"
#include "learning/Prep.h"
#include "quiz/QuizStore.h"
#include "widgets/ScreenTable.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace doduvadiv;
using namespace doduvadiv::bench;

namespace {

// A multiple of ten, because main spreads the terms over termCount / 10 meetings with ten hints
// each; a remainder would leave progress keys without a hint.
constexpr int termCount = 3000;
constexpr int roundCount = 200;

// The text must be spelled just as main spells Hint::term, padded to four digits: 7 gives "Term
// 0007" in both. Otherwise the practice would be filed under terms that no meeting has.
QString key(int n) { return UserProfile::termKey(QStringLiteral("Term %1").arg(n, 4, 10, QLatin1Char('0'))); }

// "quiz.json" and "quiz-history.json" as a user with long practice has them.
void writePractice(const QString &root, const QDateTime &now) {
    Quiz::ProgressMap progress;
    // The values follow from i alone, so the data has the same shape on each start. For i = 7 the
    // numbers are 5, 4 and 3, the time is seven minutes before now and there is no text; a text
    // goes to each i divisible by 3.
    for (int i = 0; i < termCount; ++i)
        progress[key(i)] = Quiz::Progress{3 + i % 5, 1 + i % 4, i % 4, now.addSecs(-i * 60),
                                          i % 3 ? std::nullopt : std::optional<QString>("the second half")};
    QuizStore(root + QStringLiteral("/quiz.json")).save(progress);
    std::vector<Quiz::Round> rounds;
    for (int r = 0; r < roundCount; ++r) {
        std::vector<Quiz::Answer> answers;
        for (int a = 0; a < 10; ++a) {
            // Round 3, answer 4 is about term 34. 200 rounds of ten touch terms 0 to 1999 once
            // each; the remainder matters only if the rounds outgrow the terms.
            const int n = (r * 10 + a) % termCount;
            // Odd answers are explanations with a number from 45 to 85, even ones are choices
            // without it. The flag is false exactly where r + a is divisible by 3, and only those
            // answers carry a text.
            answers.push_back(Quiz::Answer{key(n), QStringLiteral("Term %1").arg(n), a % 2 ? Quiz::Kind::Explain : Quiz::Kind::Choice,
                                           (r + a) % 3 != 0, a % 2 ? std::optional<qint64>(40 + a * 5) : std::nullopt,
                                           (r + a) % 3 ? std::nullopt : std::optional<QString>("what it is for")});
        }
        // Oldest first: round 0 lies 200 hours back, round 199 one hour. Each tenth round belongs
        // to an event, 20 in all.
        rounds.push_back(Quiz::Round(now.addSecs((r - roundCount) * 3600), Quiz::Mode::Mixed, answers,
                                     r % 10 ? std::nullopt : std::optional<QString>(QStringLiteral("event-%1").arg(r)),
                                     r % 10 ? std::nullopt : std::optional<QString>("Weekly sync")));
    }
    QuizHistoryStore(root + QStringLiteral("/quiz-history.json")).save(rounds);
}

void startPage(AppModel &model, MainNavigation &nav) {
    std::printf("(1) start page after a change of the practice progress\n");
    auto *entries = new GlossaryEntries({model.meetings(), model.data(), model.workspaceItems()}, nav.space());
    app::QuizView view(model, entries, nav, app::ScreenTable::desktop());
    view.resize(900, 1100);
    view.show();
    // Delivers the events of showing the page before the loop starts, so that they are not counted
    // in the first sample.
    QApplication::processEvents();
    PrepPractice *practice = model.practice();
    std::printf("  %zu glossary terms, %zu rounds, %zu progress keys\n", entries->all().size(),
                practice->quizHistory().size(), practice->quizProgress().size());
    std::vector<double> page, reference;
    for (int i = 0; i < 200; ++i) {
        page.push_back(timed([&] {
            // Only the signal is sent and the data stays as it is, so each of the 200 runs has the
            // same work. Directly connected slots run inside the emit; repaint() then paints at
            // once, where update() would leave the painting outside the measured time.
            Q_EMIT practice->quizProgressChanged();
            view.repaint();
        }));
        // Taken in the same pass as the page, so that a busy machine slows both series alike.
        reference.push_back(timed([&] {
            const auto report = Quiz::report(practice->quizHistory(), practice->quizProgress(), entries->all(),
                                             PrepPractice::reportWeakTerms);
            const QStringList struggles = Prep::struggles(practice->quizHistory(), 1);
            Q_UNUSED(report);
            Q_UNUSED(struggles);
        }));
    }
    const Figures p = figures(page), r = figures(reference);
    print("recompute + repaint", p);
    print("R: Quiz::report + Prep::struggles", r);
    std::printf("  load average %s\n", qPrintable(loadAverage()));
    // With R at 4 ms the page may take 10 ms. From R = 8 ms on, the fixed limit of 16 ms is the
    // stricter one.
    verdict(p.p99 <= 1.5 * r.p99 + 4 && p.p99 < 16, "p99 <= 1.5 R + 4 ms and < 16 ms");
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString root = dir.path();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    Settings::setValue(QStringLiteral("setupComplete"), true);
    Settings::setValue(QStringLiteral("sampleMeetingSeeded"), true);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The files have to be in place before the AppModel below is made on the same folder.
    writePractice(root, now);

    AppServices services;
    services.appLanguage = QStringLiteral("en");
    AppModel model(DataFolder{root, std::nullopt}, std::move(services));
    waitForStart(model);

    // 300 meetings of ten terms each: a glossary of 3,000.
    std::vector<MeetingRecord> meetings;
    for (int i = 0; i < termCount / 10; ++i) {
        MeetingRecord m;
        m.id = JSON::newUUID();
        m.title = QStringLiteral("Meeting %1").arg(i);
        m.app = QStringLiteral("zoom");
        // Start times run from 1 to 60 days back, five meetings for each day.
        m.startedAt = now.addDays(-1 - i % 60);
        m.endedAt = m.startedAt.addSecs(1800);
        for (int h = 0; h < 10; ++h) {
            Hint hint;
            hint.id = JSON::newUUID();
            // Numbers each hint once over all meetings: meeting 12, hint 3 is term 123, "Term
            // 0123", the text that key(123) starts from.
            const int n = i * 10 + h;
            hint.term = QStringLiteral("Term %1").arg(n, 4, 10, QLatin1Char('0'));
            hint.explanation = QStringLiteral("What term %1 means for the launch and the pricing.").arg(n);
            hint.unfamiliarity = 50 + n % 50;
            m.hints.push_back(hint);
        }
        meetings.push_back(m);
    }
    model.meetings()->setMeetings(std::move(meetings));
    std::printf("model started; load average %s\n\n", qPrintable(loadAverage()));
    std::fflush(stdout);

    MainNavigation nav;
    // Set before startPage, which hands nav.space() to the glossary entries it builds.
    nav.setSpace(std::nullopt);
    nav.setSection(MainNavigation::Section::Prep);
    startPage(model, nav);
    // The view is a local of startPage, so it is already destroyed when the model retires.
    model.retire();
    return 0;
}
