#pragma once

#include "records/ChatAttachment.h"
#include "records/MeetingSearch.h"
#include "records/ChatLine.h"
#include "records/MeetingRecord.h"
#include "records/UserProfile.h"
#include "records/WorkItem.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <span>

namespace doduvadiv {

struct LearnedMemory;
struct OrgChart;

// The Ask prompt and the text logic the Ask flow needs around it. Pure text
// work on values handed in, any thread.
namespace ChatContext {

// How many meetings the list names, and how many are shown in detail.
constexpr int listedMeetings(bool live) { return live ? 12 : 60; }
constexpr int detailedMeetings(bool live) { return live ? 2 : 3; }

// Everything one Ask prompt is built from. Views and pointers refer to the
// caller's data for the length of the call; a null pointer is "none".
struct PromptInput {
    QString question{};
    std::span<const MeetingRecord> meetings{};
    // The meetings to show in detail when chosen beforehand (chooseMeetings);
    // without them the best matches are found by reading `meetings`.
    std::optional<std::span<const MeetingRecord>> detailed{};
    const MeetingRecord *scope = nullptr; // the one meeting the chat is about
    std::span<const ChatLine> history{};
    const LearnedMemory *memory = nullptr;
    QString mirnNotes{}; // dated notes from the user's memory for this question
    UserProfile profile{};
    std::span<const ChatAttachment> attachments{};
    std::optional<QString> documentKind{}; // write a document of this kind instead of answering
    bool live = false;                   // the user is in a running meeting
    bool remember = false;               // ask for a memory block
    QString prepared{};                    // context gathered in the background
    bool contextOnly = false;            // the model may not search
    QStringList lessons{};                 // from answer feedback
    const OrgChart *org = nullptr;
    const WorkItem *task = nullptr;      // the task the conversation is about
    bool followUp = false;               // the caller knows the question follows up the last answer
    QString told{};                        // what the user told about the matter
    std::optional<QString> lookup{};       // search text to use instead of the derived one
    bool focused = false;                // keep to the subject of the meeting at hand
};

QString prompt(const PromptInput &input);

// The meetings a prompt shows, chosen with words taken beforehand rather than
// by reading every transcript: the newest, as much of each as its list line
// reads, and the best matches for `search` whole. The prompt gets the same
// text from them as from the whole list.
struct MeetingChoice {
    std::vector<MeetingRecord> listed;   // for PromptInput::meetings
    std::vector<MeetingRecord> detailed; // for PromptInput::detailed
};
// `words[i]` are MeetingSearch::wordsOf(meetings[i]); `search` is the text the prompt searches with.
MeetingChoice chooseMeetings(const QString &search, std::span<const MeetingRecord> meetings,
                             const std::vector<const MeetingSearch::MeetingWords *> &words, bool live);
// The same choice by reading every transcript, for when the words are not taken yet.
MeetingChoice chooseMeetings(const QString &search, std::span<const MeetingRecord> meetings, bool live);

// The text to search memory and meetings with: the question, or for a
// follow-up the last exchange (and the question's own words).
QString searchText(const QString &question, std::span<const ChatLine> history, bool followUp);
bool isFollowUp(const QString &question);
// The ready attachments' texts, newest first into the budget, in list order.
QString attachmentsBlock(std::span<const ChatAttachment> attachments, int budget);
// Whether streamed text so far may still be (or is) the search marker.
bool mayBeSearchMarker(const QString &text);

extern const QString searchMarker; // "[[SEARCH]]"
extern const QString formatRules;

} // namespace ChatContext

} // namespace doduvadiv
