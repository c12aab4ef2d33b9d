#pragma once

// The one-time transcript clean-up on the corpus: the folder prepared, the
// pass run once through the real TranscriptCleanup on a MeetingList of it,
// and its wall and processor time beside MeetingStore::all() on the same
// folder. Either pass: the one a first start runs on the files while the
// list shows records without their lines, or the one after the whole
// records were read (a workspace switch). Shared by after_call and
// meeting_store.

#include "corpus.h"
#include "timing.h"

#include "model/meetings/MeetingList.h"
#include "model/meetings/TranscriptCleanup.h"

#include "base/EventLog.h"
#include "base/Settings.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace doduvadiv::bench {

// Mic lines that repeat the call a moment later, as without headphones.
inline void addEchoes(MeetingRecord &m) {
    std::vector<MeetingRecord::Line> lines;
    int echoed = 0;
    for (const MeetingRecord::Line &line : m.transcript) {
        lines.push_back(line);
        if (!line.isYou() && echoed < 40 && lines.size() % 7 == 0) {
            lines.push_back(MeetingRecord::Line{line.time + 0.4, line.text, MeetingRecord::Line::you, std::nullopt});
            ++echoed;
        }
    }
    m.transcript = std::move(lines);
}

// Names the clean-up knows beyond the attendees.
struct CleanupNames : TranscriptCleanup::KnownNames {
    QStringList knownNames() const override { return {"Dana Whitfield", "Omar Haddad", "Priya Raman"}; }
};

// Makes 150 of the 1,500 meetings in `folder` echo. `asStored`: the others as
// the app stores them (cleaned when they stopped), so only the echoing ones
// change; otherwise as generated, whose random speaker guesses no hand-off
// supports, so the clean-up changes and rewrites every meeting. With `into`,
// the result goes to that new folder and `folder` is left as it is: a file
// replaced leaves its old inode among the recently deleted ones, which ext4
// without a journal steps over one by one for every new file for minutes
// after, so a pass timed right after replacing every file writes far slower
// than one on a folder written long ago, as a user's is.
inline void prepareForCleanup(const QString &folder, bool asStored, const QString &into = {}) {
    const CleanupNames names;
    const MeetingStore store(folder), target(into.isEmpty() ? folder : into);
    std::vector<MeetingRecord> all = store.all();
    for (size_t i = 0; i < all.size(); ++i) {
        const bool echoing = i % 10 == 0 && i / 10 < 150;
        if (asStored)
            all[i].transcript = TranscriptCleanup::clean(all[i], names.knownNames()).record.transcript;
        if (echoing)
            addEchoes(all[i]);
        if (asStored || echoing || !into.isEmpty())
            target.save(all[i]);
    }
}

struct CleanupRun {
    double wallMs = 0, cpuMs = 0;             // the pass, from its call to its signal
    double loadMs = 0, loadCpuMs = 0;         // MeetingStore::all() on the folder (median of 3)
    double longestStallMs = 0, idleStallMs = 0; // the main thread's longest gap, during the pass and idle
    // After the pass on the files: the list's read of the whole records that
    // a first start then does (MeetingList::load, as the start-up's read).
    double readMs = 0, readCpuMs = 0;
    int saved = 0, notices = 0;
};

// CPU time of every thread of the process, in ms.
inline double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

enum class CleanupPass {
    OnFiles,   // a first start: the files, before the list reads their lines
    AfterRead, // on the whole records the list holds
};

// The pass over `folder`, once: it is run once per user, so its first run is
// the figure. `logFolder` gets the event log.
inline CleanupRun runCleanup(const QString &folder, const QString &logFolder,
                             CleanupPass pass = CleanupPass::AfterRead) {
    CleanupRun run;
    // Beside the wall times, the processor time of every thread: on a loaded
    // machine the wall ratio swings with what else runs.
    std::vector<double> loads, loadCpus;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        const double cpu = processCpuMs();
        const std::vector<MeetingRecord> all = MeetingStore(folder).all();
        loadCpus.push_back(processCpuMs() - cpu);
        loads.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(loads.begin(), loads.end());
    std::sort(loadCpus.begin(), loadCpus.end());
    run.loadMs = loads[1];
    run.loadCpuMs = loadCpus[1];

    const CleanupNames names;
    MeetingList list(folder);
    // As the start-up shows it: without the lines for the file pass.
    if (pass == CleanupPass::OnFiles)
        list.setMeetings(list.store().listed());
    else
        list.load();
    TranscriptCleanup cleanup(TranscriptCleanup::Neighbours{
        .log = std::make_shared<EventLog>(logFolder),
        .meetings = &list,
        .names = &names,
    });
    Settings::setValue(TranscriptCleanup::doneKey, false);
    // A 1 ms timer on the main thread: the longest gap between its ticks is the longest stall.
    QElapsedTimer since;
    double longest = 0;
    QTimer beat;
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longest = std::max(longest, double(since.nsecsElapsed()) / 1e6);
        since.start();
    });
    // The same timer on an idle main thread first: what the machine's load alone gives.
    {
        QEventLoop idle;
        QTimer::singleShot(3'000, &idle, &QEventLoop::quit);
        since.start();
        beat.start();
        idle.exec();
        beat.stop();
    }
    run.idleStallMs = longest;
    longest = 0;
    QObject::connect(&list, &MeetingList::meetingsChanged, [&] { ++run.notices; });
    QEventLoop loop;
    bool done = false;
    QObject::connect(&cleanup, &TranscriptCleanup::savedTranscriptsCleaned, &loop, [&](int changed) {
        run.saved = changed;
        done = true;
        loop.quit();
    });
    QElapsedTimer total;
    total.start();
    const double cpuBefore = processCpuMs();
    since.start();
    std::optional<QCoro::Task<void>> onFiles;
    if (pass == CleanupPass::OnFiles)
        onFiles.emplace(cleanup.cleanStoredFiles());
    else
        cleanup.cleanSavedTranscripts();
    longest = std::max(longest, double(since.nsecsElapsed()) / 1e6);
    since.start();
    beat.start();
    if (!done)
        loop.exec();
    run.wallMs = double(total.nsecsElapsed()) / 1e6;
    run.cpuMs = processCpuMs() - cpuBefore;
    beat.stop();
    run.longestStallMs = longest;
    if (pass == CleanupPass::OnFiles) {
        QElapsedTimer read;
        read.start();
        const double cpu = processCpuMs();
        list.load();
        run.readCpuMs = processCpuMs() - cpu;
        run.readMs = double(read.nsecsElapsed()) / 1e6;
    }
    return run;
}

} // namespace doduvadiv::bench
