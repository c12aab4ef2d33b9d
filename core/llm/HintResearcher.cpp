/*
 * Asks a language model to research a term from a meeting and turns its reply into a structured
 * result. research() builds the prompt, awaits one model run and passes the reply to read(), which
 * decodes the requested JSON or falls back to plain text. The generalOnly flag acts in two places
 * that belong together: it adds the instruction to leave work tools alone and selects the fast
 * mode in place of the workspace mode.
 */
#include "llm/HintResearcher.h"

#include "base/Clock.h"
#include "base/Text.h"
#include "llm/JSONExtract.h"
#include "net/APIError.h"

namespace doduvadiv {

QString HintResearcher::prompt(const Hint &hint, const QString &context, const QString &meetingTitle) const
{
    QString p = QStringLiteral("The user wants to understand \"") + hint.term + QStringLiteral("\" better. It came up in the meeting \"");
    p += meetingTitle.isEmpty() ? QStringLiteral("unknown") : meetingTitle;
    p += QStringLiteral("\".\nCurrent short explanation: ") + hint.explanation;
    // Only the first 1500 characters of context go in, which bounds this part of the prompt
    // however long the surrounding talk was.
    p += QStringLiteral("\nWhat was said around it: \"") + Text::prefix(context, 1500);
    p += QStringLiteral("\"\nThe user is ") + (profile.name.isEmpty() ? QStringLiteral("the current user") : profile.name);
    if (!profile.role.isEmpty())
        p += QStringLiteral(", ") + profile.role;
    p += QStringLiteral(
        ".\n\nResearch it with the read-only tools you have: meeting notes, chat, docs, tickets, drive, email.\nUse up to 8 searches "
        "or reads. Never send, post, create or edit anything.\n\nReply with ONLY this JSON, no prose:\n{\"summary\":\"2-3 plain "
        "sentences: what it is, why it matters here, its current status\",\n \"details\":[\"3-6 short bullets of concrete facts: "
        "owners, dates, decisions, numbers\"],\n \"links\":[{\"title\":\"page, ticket or thread title\",\"url\":\"https://... or "
        "null\",\"source\":\"Notion/Slack/Jira/Granola/...\"}],\n \"people\":[\"Name — how they relate (owner, expert, asked about "
        "it)\"]}\nOnly include links and people you actually found.");
    if (generalOnly)
        p += QStringLiteral(
            "\n\nThis is not a work meeting (a webinar or personal call): explain from general knowledge only, don't search the "
            "user's work tools, and leave sources empty unless they're public web pages.");
    return p;
}

HintResearch HintResearcher::read(const QString &reply)
{
    HintResearch research;
    try {
        research = JSONExtract::decode<HintResearch>(reply, QStringLiteral("HintResearch"),
                                                     [](const QJsonValue &v) { return HintResearch::fromJson(v); });
    } catch (const DecodeError &) {
        // A reply that cannot be decoded is still used: prose such as It is a billing service
        // becomes the summary of an otherwise fresh result.
        research = HintResearch();
        research.summary = Text::trimmed(reply);
    }
    // Checked after both paths, so decoded JSON with an empty summary and a blank reply fail
    // alike.
    if (research.summary.isEmpty())
        throw APIError::empty();
    research.researchedAt = Clock::shared()->now();
    std::erase_if(research.links, [](const HintResearch::Link &link) { return link.title.isEmpty(); });
    return research;
}

QCoro::Task<HintResearch> HintResearcher::research(Hint hint, QString context, QString meetingTitle,
                                                   CancelToken cancel) const
{
    LLMRunnerPtr runner = llm;
    const QString text = prompt(hint, context, meetingTitle);
    auto task = runner->run(text, generalOnly ? LLMMode::Fast : LLMMode::Workspace, std::move(cancel));
    const QString reply = co_await std::move(task);
    // read() uses only the reply, so nothing after the await touches this object.
    co_return read(reply);
}

} // namespace doduvadiv
