#include "model/meetings/MeetingWordIndex.h"

#include "base/ThreadPools.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace doduvadiv {

MeetingWordIndex::MeetingWordIndex(MeetingList *list) : QObject(list), m_list(list) {
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(quietPause);
    connect(&m_quiet, &QTimer::timeout, this, &MeetingWordIndex::refresh);
    // A list read afresh is taken at once; single changes after a pause.
    connect(m_list, &MeetingList::meetingsChanged, this, [this] {
        if (m_held)
            m_changedWhileHeld = true;
        else if (missing(*m_list->snapshot()) > waitLimit)
            refresh();
        else
            m_quiet.start();
    });
}

qsizetype MeetingWordIndex::missing(const MeetingSnapshot &list) const {
    qsizetype count = 0;
    for (const quint64 stamp : list.stamps)
        count += !m_words.contains(stamp);
    // Taken but not yet joined counts as being taken: the pool may be done
    // before the event loop hands its result back.
    return std::max<qsizetype>(0, count - m_takingCount);
}

QFuture<MeetingWordIndex::Words> MeetingWordIndex::take(MeetingSnapshotPtr list, std::vector<std::size_t> missing) {
    return QtConcurrent::run(&ThreadPools::background(), [list = std::move(list),
                                                          missing = std::move(missing)]() mutable {
        std::vector<WordsPtr> words(missing.size());
        // Meetings are read independently, each into its own slot. This runs
        // on the global pool: its helpers are only threads free there.
        ThreadPools::forEach(ThreadPools::background(), missing.size(), [&](std::size_t k) {
            words[k] = std::make_shared<const MeetingSearch::MeetingWords>(
                MeetingSearch::wordsOf(list->meetings[missing[k]]));
        });
        Words out;
        out.reserve(qsizetype(missing.size()));
        for (std::size_t k = 0; k < missing.size(); ++k)
            out.insert(list->stamps[missing[k]], std::move(words[k]));
        // Let go here rather than when the main thread resumes: while the
        // list is held, a change to it copies the whole list.
        list.reset();
        return out;
    });
}

QCoro::Task<MeetingWordIndex::Words> MeetingWordIndex::wordsFor(MeetingSnapshotPtr list) {
    QPointer<MeetingWordIndex> self(this);
    Words found;
    // What an earlier call is taking is not taken twice.
    if (m_taking && m_takingCount > 0) {
        QFuture<Words> waiting = *m_taking;
        const quint64 number = m_takeNumber;
        found = co_await waiting;
        if (!self)
            co_return Words();
        // Whoever joins the newest taking first ends it: when it was done
        // before this call awaited it, its starter has not resumed yet.
        m_words.insert(found);
        if (number == m_takeNumber)
            m_takingCount = 0;
    }
    std::vector<std::size_t> missing;
    for (std::size_t i = 0; i < list->stamps.size(); ++i)
        if (!m_words.contains(list->stamps[i]) && !found.contains(list->stamps[i]))
            missing.push_back(i);
    if (!missing.empty()) {
        m_takingCount = qsizetype(missing.size());
        const quint64 number = ++m_takeNumber;
        QFuture<Words> taking = take(list, std::move(missing));
        m_taking = taking;
        const Words taken = co_await taking;
        if (!self)
            co_return Words();
        m_words.insert(taken);
        if (number == m_takeNumber)
            m_takingCount = 0;
        found.insert(taken);
    }
    m_words.insert(found);
    const Words all = m_words;
    // Any stamp's words stay true; only versions gone from the list are let go.
    const MeetingSnapshotPtr now = m_list->snapshot();
    if (m_words.size() > qsizetype(now->stamps.size()) + slack) {
        Words kept;
        kept.reserve(qsizetype(now->stamps.size()));
        for (const quint64 stamp : now->stamps)
            if (const auto it = m_words.constFind(stamp); it != m_words.cend())
                kept.insert(stamp, it.value());
        m_words = std::move(kept);
    }
    co_return all;
}

void MeetingWordIndex::hold() { m_held = true; }

void MeetingWordIndex::letGo() {
    m_held = false;
    if (std::exchange(m_changedWhileHeld, false))
        refresh();
}

void MeetingWordIndex::refresh() {
    m_quiet.stop();
    auto task = wordsFor(m_list->snapshot());
    Q_UNUSED(task);
}

} // namespace doduvadiv
