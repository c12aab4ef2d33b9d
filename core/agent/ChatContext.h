#pragma once

#include "records/ChatAttachment.h"
#include "records/ChatContext.h"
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

// Everything one Ask prompt is built from. Views and pointers refer to the
// caller's data for the length of the call; a null pointer is "none".
struct PromptInput {
    QString question{};
    std::span<const MeetingRecord> meetings{};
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
