#pragma once

#include <QString>
#include <QStringList>
#include <span>
#include <vector>

namespace doduvadiv {

struct MeetingRecord;

// Text logic of the Ask chat around its prompt: the pieces the MCP server's
// meeting search shares with it. The prompt itself is in agent/ChatContext.h.
namespace ChatContext {

// At most `limit` meetings, best first: the newest when the question asks
// for recent ones, else by words shared with the question (title, recap,
// key points, hint terms and attendees count three times, the transcript once).
std::vector<MeetingRecord> relevant(const QString &question, std::span<const MeetingRecord> meetings, int limit);
std::vector<MeetingRecord> relevant(const QString &question, const std::vector<MeetingRecord> &meetings, int limit);

// The transcript as "[m:ss] text" lines: every line (cut to 40,000
// characters) when `full`, else the lines sharing a word with the question
// and their neighbours (cut to 5,000), or "(no matching lines)".
QString transcript(const MeetingRecord &meeting, const QString &question, bool full);

// The words `relevant` scores a meeting by, kept so a meeting can be
// ranked again without its transcript: sorted, each once.
struct MeetingWords {
    QStringList description; // title, recap, key points, hint terms, attendees
    QStringList transcript;  // every transcript line, as transcriptText writes it
    bool containsDescription(const QString &word) const;
    bool containsTranscript(const QString &word) const;
};
MeetingWords wordsOf(const MeetingRecord &meeting);

// `relevant` over meetings whose words were taken beforehand: the indices
// of the chosen meetings, best first. `meetings[i]` needs no transcript.
std::vector<size_t> relevantIndices(const QString &question, const std::vector<const MeetingRecord *> &meetings,
                                    const std::vector<const MeetingWords *> &words, int limit);
} // namespace ChatContext

} // namespace doduvadiv
