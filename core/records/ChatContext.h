#pragma once

#include <QString>
#include <vector>

namespace doduvadiv {

struct MeetingRecord;

// Text logic of the Ask chat around its prompt. So far the two pieces the MCP
// server's meeting search shares with it.
class ChatContext {
public:
    ChatContext() = delete;

    // At most `limit` meetings, best first: the newest when the question asks
    // for recent ones, else by words shared with the question (title, recap,
    // key points, hint terms and attendees count three times, the transcript once).
    static std::vector<MeetingRecord> relevant(const QString &question, const std::vector<MeetingRecord> &meetings,
                                               int limit);

    // The transcript as "[m:ss] text" lines: every line (cut to 40,000
    // characters) when `full`, else the lines sharing a word with the question
    // and their neighbours (cut to 5,000), or "(no matching lines)".
    static QString transcript(const MeetingRecord &meeting, const QString &question, bool full);
};

} // namespace doduvadiv
