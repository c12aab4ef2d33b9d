#pragma once

#include "model/meetings/MeetingList.h"

#include "records/MeetingSearch.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <memory>

namespace doduvadiv {

// The words of every meeting, as MeetingSearch::wordsOf takes them, kept by
// record stamp: a question is matched against the whole list without reading
// a transcript again. Words are taken on the thread pool, each record version
// once; the main thread only looks them up. Main thread.
class MeetingWordIndex : public QObject {
    Q_OBJECT

public:
    using WordsPtr = std::shared_ptr<const MeetingSearch::MeetingWords>;
    using Words = QHash<quint64, WordsPtr>;

    // Words of a changed list are taken once it has been quiet this long, so
    // a burst of saves is read once.
    static constexpr std::chrono::milliseconds quietPause{500};
    // A question waits for the words of at most this many meetings; with more
    // missing (the list was just read) it reads the transcripts instead.
    static constexpr qsizetype waitLimit = 64;

    explicit MeetingWordIndex(MeetingList *list);

    // Words for every meeting of `list`: those already known, and the others
    // taken now off the main thread.
    QCoro::Task<Words> wordsFor(MeetingSnapshotPtr list);
    // How many meetings of `list` have no words yet, counting those being taken.
    qsizetype missing(const MeetingSnapshot &list) const;
    // Takes the words of the list as it is now, in the background.
    void refresh();
    // While held, changes of the list take no words (a question still takes
    // what it needs); letting go takes what changed meanwhile. The start-up
    // holds the index until its window is shown.
    void hold();
    void letGo();

private:
    // The words of the meetings at `missing`, on the thread pool.
    static QFuture<Words> take(MeetingSnapshotPtr list, std::vector<std::size_t> missing);
    // Older versions are let go once the index holds this many more than the list.
    static constexpr qsizetype slack = 64;

    MeetingList *m_list;
    Words m_words;
    std::optional<QFuture<Words>> m_taking;
    qsizetype m_takingCount = 0; // taken on the pool, not yet joined
    quint64 m_takeNumber = 0;
    QTimer m_quiet;
    bool m_held = false;
    bool m_changedWhileHeld = false;
};

} // namespace doduvadiv
