/*
 * Builds the prompts for a language model that follows, prepares and looks back on meetings, one
 * function for each task. Each function joins fixed instructions with the caller's data and
 * returns the text; sending it and reading the reply are left to the caller. Replies meant for a
 * program have their JSON keys spelled out in the prompt, so a key changed here must change in the
 * code that reads it too. Caller text goes in as it is, without escaping, and many empty values
 * are replaced by a word such as "unknown" so that a label does not stand alone.
 */
#include "llm/Prompts.h"

#include "base/Clock.h"
#include "base/JSON.h"
#include "base/Text.h"

#include <QLocale>
#include <QSet>

#include <algorithm>

namespace doduvadiv {

namespace {

// Tests for emptiness only: a null string counts as empty, a single space does not. An empty list
// joined gives an empty string, so this serves joined lists as well.
QString orElse(const QString &text, const QString &fallback) { return text.isEmpty() ? fallback : text; }

// Works on a copy and leaves the caller's list alone. Capitals sort before small letters, so
// "Zeta" comes before "api"; what matters is that the same entries give the same text each time.
QStringList sortedList(const QStringList &list)
{
    QStringList out = list;
    std::sort(out.begin(), out.end()); // by character code
    return out;
}

// Gives the part after the last "@" of each address, each domain once, joined by commas. The set
// has no fixed order, so the domains are sorted; otherwise the same profile could give different
// prompts.
QString workDomains(const UserProfile &profile)
{
    QSet<QString> domains;
    // A profile without an email list is treated like one with an empty list: the result is empty
    // and spot() writes "unknown".
    if (profile.emails)
        for (const QString &address : *profile.emails) {
            const QStringList pieces = address.split(QLatin1Char('@'), Qt::SkipEmptyParts);
            // An empty address, or one made only of "@", splits into no pieces, and last() must
            // not be called on an empty list.
            if (!pieces.isEmpty())
                domains.insert(pieces.last());
        }
    return sortedList(QStringList(domains.begin(), domains.end())).join(QStringLiteral(", "));
}

// The leading space is part of the result, so callers append it straight after the name: role
// "designer" gives " (designer)", and no role leaves neither space nor brackets.
QString roleInParentheses(const UserProfile &profile)
{
    return profile.role.isEmpty() ? QString() : QStringLiteral(" (") + profile.role + QStringLiteral(")");
}

} // namespace

// Asks for unfamiliar terms in a fresh stretch of transcript. The earlier text is passed apart
// from the new text and marked as context only, so that terms from it are not picked again on the
// next call.
QString Prompts::spot(const QString &recent, const QString &newText, const ContextPack &pack, const UserProfile &profile,
                      const QStringList &alreadyHinted)
{
    QStringList glossary;
    // The whole glossary goes in, one line an entry: term "SLO" with meaning "service level
    // objective" and userKnows set gives "- SLO: service level objective [user already knows]".
    // The mark matters because the task below tells the model to skip what the user knows.
    for (const GlossaryEntry &entry : pack.glossary) {
        QString line = QStringLiteral("- ") + entry.term + QStringLiteral(": ") + entry.meaning;
        if (entry.userKnows)
            line += QStringLiteral(" [user already knows]");
        if (entry.source)
            line += QStringLiteral(" (") + *entry.source + QStringLiteral(" )");
        glossary << line;
    }
    // Sorted before the cut, so which 200 terms stay depends on the terms alone and not on the
    // order of the container. Of 250 terms the last 50 by character code are left out; a shorter
    // list stays whole.
    const QStringList known = sortedList(QStringList(profile.knownTerms.begin(), profile.knownTerms.end())).mid(0, 200);

    QString p = QStringLiteral("You help a person follow a live meeting by explaining terms they probably don't know.\n\nTHE USER\nName: ");
    p += orElse(profile.name, QStringLiteral("unknown"));
    p += QStringLiteral("\nRole: ") + orElse(profile.role, QStringLiteral("unknown"));
    // Only the domain is given, not the full address. It helps the model recognise the user's own
    // company, which it is told below not to explain.
    p += QStringLiteral("\nWork email domain: ") + orElse(workDomains(profile), QStringLiteral("unknown"));
    p += QStringLiteral("\nTerms they already know: ") + orElse(known.join(QStringLiteral(", ")), QStringLiteral("none recorded"));
    p += QStringLiteral("\n") + profile.lessonsBlock();
    p += QStringLiteral("\nMEETING CONTEXT\nTitle: ") + orElse(pack.meetingTitle, QStringLiteral("unknown"));
    p += QStringLiteral("\nAttendees: ") + orElse(pack.attendees.join(QStringLiteral(", ")), QStringLiteral("unknown"));
    p += QStringLiteral("\nBackground: ") + orElse(pack.summary, QStringLiteral("none"));
    p += QStringLiteral("\nCompany glossary (from the user's Slack, Granola, Notion, Jira):\n")
        + orElse(glossary.join(QLatin1Char('\n')), QStringLiteral("(empty)"));
    // Leaving out repeats is asked of the model, which can also see that two spellings mean one
    // name; comparing strings would not catch that.
    p += QStringLiteral("\n\nAlready explained in this meeting (never repeat): ")
        + orElse(alreadyHinted.join(QStringLiteral(", ")), QStringLiteral("none"));
    p += QStringLiteral("\n\nTRANSCRIPT (earlier, for context only)\n") + orElse(recent, QStringLiteral("(start of meeting)"));
    p += QStringLiteral("\n\nNEW TRANSCRIPT (only pick terms from here)\n") + newText;
    p += QStringLiteral(
        "\n\nTASK\nFind at most 3 terms in NEW TRANSCRIPT that this user is unlikely to understand: product or company names,\n"
        "internal project code names, acronyms, domain jargon, regulations, technical concepts.");
    // Two kinds of mishearing are told apart: a garbled real name is returned corrected, with the
    // transcribed words in "heard", while garbled everyday words are to be skipped. The examples
    // show the model where the line runs.
    p += QStringLiteral(
        "\nSkip everyday words, filler, people's first names and anything the user already knows. Never explain the user's\n"
        "own company, its main products or their own team.\n"
        "The transcript is speech-to-text, so a term may be misheard. When you can tell what was really meant, "
        "return the real name as \"term\", the words as transcribed as \"heard\", and explain the real thing\n"
        "(e.g. \"fern wick\" heard for the company Fernwyk, \"lumen desk\" heard for the product LumenDesk).\n"
        "Never write an explanation about the transcript itself; skip anything you cannot resolve.\n"
        "Skip anything that is probably a mishearing of ordinary words\n"
        "(e.g. \"NV API\" for \"end via API\", \"cooper Netties\" for \"Kubernetes\") unless the glossary confirms it.\n"
        "Different spellings or spacings of one name are one term: return it once, in its usual form, and skip it if it\n"
        "was already explained.");
    // The number rises with how little the user is likely to know the term: 95 is obscure to them,
    // 10 is familiar. The bands give the model fixed points, so that ratings from separate calls
    // can be compared.
    p += QStringLiteral(
        "\n\nRate \"unfamiliarity\" 0-100 = how likely this user does NOT know it, considering their role:\n"
        "90+ internal code name not in the glossary or very niche jargon; 60-89 specialised term outside their role;\n"
        "30-59 common in their industry; below 30 they almost certainly know it.");
    // "needsWorkspaceLookup" marks a term this prompt cannot settle, as it offers no tools.
    // lookup() builds a prompt for finding such a term in the user's tools.
    p += QStringLiteral(
        "\n\n\"explanation\": one plain sentence (max 25 words) saying what it is IN THIS CONTEXT. Prefer the glossary meaning.\n"
        "\"needsWorkspaceLookup\": true only if it looks company-specific (a code name, partner, internal tool) and the\n"
        "glossary does not explain it.\n"
        "\"source\": \"glossary\" if the meaning came from the glossary, else \"general\".");
    // The sample shows the type of each value as well as its key: text, number or true/false. "[]"
    // is the agreed answer for "nothing found", so that case is valid JSON too.
    p += QStringLiteral(
        "\n\nReply with ONLY a JSON array, no prose:\n"
        "[{\"term\":\"...\",\"heard\":\"\",\"unfamiliarity\":0,\"reason\":\"short why\",\"explanation\":\"...\",\"needsWorkspaceLookup\":false,\"source\":\"general\"}]\n"
        "(\"heard\" stays empty unless the transcript said something different from \"term\".)\n"
        "Reply [] if nothing qualifies.");
    return p;
}

// Asks whether the newest words hold a question and whom it is for. Only "latest" is judged;
// "recent" is there to settle whom a "you" refers to.
QString Prompts::detectQuestion(const QString &recent, const QString &latest, const UserProfile &profile)
{
    QString p = QStringLiteral("You listen to a live meeting for ");
    p += orElse(profile.name, QStringLiteral("the user"));
    p += roleInParentheses(profile);
    p += QStringLiteral(".\nThe transcript is the other participants' audio, transcribed by speech-to-text (names may be misspelled).\n\nEARLIER: ");
    p += orElse(recent, QStringLiteral("(start)"));
    p += QStringLiteral("\nLATEST: ") + latest;
    p += QStringLiteral("\n") + profile.lessonsBlock();
    // This text stops in the middle of a sentence, which the name below and the first entry of the
    // list after it complete. With a name it reads: the user, addressed as NAME or clearly the one
    // being handed the floor. Without one the middle part is left out.
    p += QStringLiteral(
        "\nDid someone in LATEST just ask a real question or hand over for an answer (a status update, an opinion, an\n"
        "interview question, \"over to you\")? If so, who is expected to answer:\n- \"you\": the user, ");
    if (!profile.name.isEmpty()) {
        // People are mostly addressed by first name, so only the first word is used. A name of
        // nothing but spaces gives no words; the check keeps first() from being called on an empty
        // list.
        const QStringList words = profile.name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        p += QStringLiteral("addressed as ") + (words.isEmpty() ? profile.name : words.first()) + QStringLiteral(" or ");
    }
    // The order counts: the first entry ends the sentence begun above, and the JSON lines must
    // stay together to form one object. Entries are joined by line breaks, so the empty one makes
    // the blank line before the reply format.
    const QStringList rest{
        QStringLiteral("clearly the one being handed the floor."),
        QStringLiteral("- \"someone else\": another person, usually named (\"Marta, how do you…\"), or a panelist or guest in a\n"
                       "  webinar or interview the user is only watching."),
        QStringLiteral("- \"everyone\": put to the whole room (\"does anyone…\", \"what do you all think\")."),
        QStringLiteral("- \"unclear\": you can't tell. Prefer this over guessing \"you\"."),
        QStringLiteral("Ignore rhetorical questions and small talk (\"how are you\"). In a presentation or demo, where one person does\n"
                       "most of the talking, questions they ask the room and then answer themselves (\"why are we selling to\n"
                       "integrators? Because…\") are rhetorical: null."),
        QString(),
        QStringLiteral("Reply with ONLY this JSON:"),
        QStringLiteral("{\"question\": \"the question, rewritten clearly and completely, or null if there's none\","),
        QStringLiteral(" \"askedTo\": \"you\" | \"someone else\" | \"everyone\" | \"unclear\","),
        QStringLiteral(" \"askedName\": \"the name of the person asked, if one was said, else null\","),
        QStringLiteral(" \"needsWorkspace\": true|false,"),
        QStringLiteral(" \"smallTalk\": true if it's chit-chat with nothing to report (weekend, holidays, costumes, weather), else false,"),
        QStringLiteral(" \"handover\": true if it only hands someone the floor for their update (\"Tomas, want to kick off?\", \"Ines, "
                       "take it away\"), else false}"),
        QStringLiteral("In a standup or round of updates, \"Name, how's it going?\" is a hand-over for that person's update, not small talk."),
        QStringLiteral("A question about what someone is working on, prioritizing, their order of execution, roadmap or timeline is a\n"
                       "real question (handover false), even when it opens their update. If it says \"you\" or \"your\" and EARLIER was\n"
                       "talking with or about the user, it is for \"you\"."),
        QStringLiteral("\"needsWorkspace\": true if a good answer needs facts from the user's work tools (status, tickets, docs,\n"
                       "recent meetings); false if it's about the user personally (experience, style, opinions)."),
    };
    p += rest.join(QLatin1Char('\n'));
    return p;
}

// Asks for the meaning of one term, to be searched for in the user's tools. The reply's "term" may
// be a corrected spelling, such as "Datadog" for "Data dog", so the caller cannot rely on it to
// tell which request the reply belongs to.
QString Prompts::lookup(const QString &term, const QString &context, const UserProfile &profile)
{
    QString p = QStringLiteral("In a live meeting someone said \"") + term + QStringLiteral("\". Surrounding words: \"") + context;
    p += QStringLiteral("\"\n\nFind out what \"") + term;
    p += QStringLiteral(
        "\" means at the user's company. Search quickly with the read-only tools you have\n"
        "(meeting notes, chat, docs, tickets). Stop as soon as you have a confident answer (at most 4 searches).\n"
        "Never send, post, create or edit anything.\nThe user is ");
    p += orElse(profile.name, QStringLiteral("the current user"));
    // "found" and "mishearing" are read together: found false with mishearing false means an
    // explanation from general knowledge, while mishearing true means there is nothing worth
    // explaining and the hint is to go. The two explicit rules keep a mere guess from being
    // returned as an explanation.
    p += QStringLiteral(
        ".\n\nThe term comes from speech-to-text and may be misheard. If a sound-alike name fits the context better\n"
        "(a vendor, product, person or code name, e.g. \"Data dog\" → \"Datadog\", \"S three\" → \"S3\"),\n"
        "search for that and return it as \"term\". Expand acronyms in the explanation (e.g. \"SLO (service level objective)\").\n"
        "Explain the thing itself, never the transcript (\"probably a transcription error\" is not an explanation).\n\n"
        "Reply with ONLY this JSON, no prose:\n"
        "{\"term\":\"correct spelling\",\"explanation\":\"one plain sentence, max 30 words\",\"source\":\"where you found it, e.g. "
        "Slack #channel or Notion page title\",\"userKnows\":false,\"found\":true,\"mishearing\":false}\n"
        "\"userKnows\": true if the user themself wrote about it or clearly discussed it before.\n"
        "\"found\": false if the workspace has nothing on it (then explain from general knowledge).\n"
        "\"mishearing\": true if neither the workspace nor general knowledge has this term or a sound-alike, and it is\n"
        "most likely speech-to-text garbling ordinary words; then the hint is withdrawn. If \"found\" is false and you\n"
        "cannot say confidently what the term is from general knowledge either (your explanation would only be a\n"
        "guess like \"an API the system calls\"), set \"mishearing\" to true.");
    return p;
}

// Asks for short notes on a question just put to the user. Several sections appear only when they
// have content, heading included, and the long inputs are shortened, so that a long meeting does
// not make the prompt grow without bound.
QString Prompts::answer(const QString &question, const QString &recent, const QString &background, const ContextPack &pack,
                        const UserProfile &profile, bool withTools, const QString &prepared, const QStringList &alreadyShown)
{
    QStringList terms;
    // Takes the first 25 entries in the order of the pack, the same number contextPack() asks for
    // at most. Of 30 entries, those at index 0 to 24 are used. Source and userKnows are left out
    // here.
    for (size_t i = 0; i < pack.glossary.size() && i < 25; ++i)
        terms << QStringLiteral("- ") + pack.glossary[i].term + QStringLiteral(": ") + pack.glossary[i].meaning;
    QStringList cards;
    // Keeps the end of the list, at most 24 entries: with 30 the cut starts at index 6; with 10
    // the difference is -14 and qMax makes it 0, so all stay. The size is signed, so the
    // subtraction can go below zero without wrapping.
    for (const QString &shown : alreadyShown.mid(qMax<qsizetype>(0, alreadyShown.size() - 24)))
        cards << QStringLiteral("- ") + shown;

    // Opens a sentence that the next fixed text continues. With a role it reads "NAME, ROLE, was
    // just asked", with the role between commas; without one it reads "NAME was just asked".
    QString p = orElse(profile.name, QStringLiteral("The user"));
    if (!profile.role.isEmpty())
        p += QStringLiteral(", ") + profile.role + QStringLiteral(",");
    p += QStringLiteral(
        " was just asked a question in a live\nmeeting. Bring up the context they might not have at hand, so they can answer in their own words: the facts,\n"
        "numbers, dates, names, decisions and examples that matter. They will glance at your notes while speaking.\n\nQUESTION: ");
    p += question;
    // The end of the transcript is what leads up to the question, so that is the part to keep.
    // Background and prepared notes are shortened too, but keep their beginning.
    p += QStringLiteral("\nWHAT WAS JUST SAID: ") + Text::suffix(recent, 2500);
    p += QStringLiteral("\nMEETING: ") + orElse(pack.meetingTitle, QStringLiteral("unknown"));
    if (!pack.summary.isEmpty())
        p += QStringLiteral(" (") + pack.summary + QStringLiteral(")");
    p += QStringLiteral("\n");
    if (!terms.isEmpty())
        p += QStringLiteral("COMPANY TERMS:\n") + terms.join(QLatin1Char('\n')) + QStringLiteral("\n");
    p += QStringLiteral("\nABOUT THE USER (resume, profile and notes they added):\n")
        + (background.isEmpty() ? QStringLiteral("(nothing added)") : Text::prefix(background, 12000));
    p += QStringLiteral("\n") + profile.lessonsBlock();
    if (!prepared.isEmpty())
        p += QStringLiteral("\nWHAT DODUVADIV ALREADY KNOWS (prepared from their work tools and memory, dated; when sources disagree, the newest wins):\n")
            + Text::prefix(prepared, 12000) + QStringLiteral("\n");
    p += QStringLiteral("\n");
    // Interview mode has no parameter of its own: it is switched on by finding this exact sentence
    // in the prepared notes, capitals included. Whatever writes those notes must keep the wording,
    // or the interview instructions drop out. The search covers the full notes, not just the part
    // that fits the prompt.
    if (prepared.contains(QStringLiteral("this is a job interview and the user is the candidate")))
        p += QStringLiteral(
            "JOB INTERVIEW: the user is the candidate and the question is for them. For \"tell me about a time…\", \"why this role / "
            "company\", \"how would you…\", \"what's your approach to…\", \"introduce yourself\" and similar: the opener is the one "
            "example or angle to lead with; points are 2-3 answer points from THEIR background above (a real employer, project or "
            "number from their résumé or notes: situation → what they did → result, in note form) and one link to what this role or "
            "company needs, from the job description or company info. Name where each example is from. Never invent achievements, "
            "numbers or employers. Never use the interviewer's own words as the answer.");
    p += QStringLiteral("\n\n");
    // Without tools the model is not told to search; "complete" set to false in its reply then
    // says that a search would add something important.
    if (withTools)
        p += QStringLiteral(
            "Search their work tools (read-only) for the facts you need: recent status, tickets, decisions, meeting notes. At most 5 "
            "searches. Never send, post or edit anything.");
    p += QStringLiteral("\n");
    // If the earlier cards already cover the question, the model is told to say so in the opener
    // and leave "points" empty, so an answer without points is a valid reply.
    if (!cards.isEmpty())
        p += QStringLiteral("ALREADY ON EARLIER CARDS IN THIS MEETING (the user has read these):\n") + cards.join(QLatin1Char('\n'))
            + QStringLiteral("\nNever repeat one of these, even reworded or as a caveat. If this question is only covered by them, say "
                             "so in a few words in the opener and leave points empty.\n");
    // These rules refer to sections by their headings, such as WHAT WAS JUST SAID. A heading
    // renamed above must be renamed here as well, or the rule points at nothing.
    p += QStringLiteral(
        "\nEvery note must help answer THIS question. Leave out background the room already knows (anything said aloud, on an\n"
        "earlier card, or the meeting's main topic); for a fact they know, add only what is new about it.\n"
        "Fewer notes beat filler: two sharp notes are better than four that pad.\n"
        "Write reminders, not an answer: short notes in note form, never a script or first-person sentences to read\nout.\n"
        "Use only facts from the background, the meeting or what you found, and say what is missing. Never invent numbers, dates, "
        "names or achievements.\n"
        "WHAT WAS JUST SAID is mostly other people: their updates, tickets and plans are theirs, never the user's own work.");
    p += QStringLiteral("\n\nReply with ONLY this JSON:\n");
    p += QStringLiteral(
        "{\"opener\": \"the one fact or reminder that matters most, as a short note\",\n"
        " \"points\": [\"0-3 more reminders that answer this question: facts, figures, names or an example, max 15 words each\"],\n"
        " \"sources\": [\"where the facts came from, e.g. Resume, Jira TEST-90, Slack #channel\"],\n"
        " \"complete\": true if the facts above were enough, false if a search of their work tools would add something important}");
    return p;
}

// Asks for the briefing that the other prompts take as their context pack: title, attendees,
// summary and glossary.
QString Prompts::contextPack(const std::optional<QString> &meetingHint, const UserProfile &profile)
{
    QString p = QStringLiteral("Build a short briefing so an assistant can explain jargon during ");
    // Only a missing hint sends the model to look for the current calendar event; an empty string
    // counts as a given title.
    if (meetingHint)
        p += QStringLiteral("the meeting titled \"") + *meetingHint + QStringLiteral("\"");
    else
        p += QStringLiteral("the Google Calendar event happening right now (or starting within 15 minutes)");
    p += QStringLiteral(".\nThe user is ") + orElse(profile.name, QStringLiteral("the current user"));
    if (!profile.role.isEmpty())
        p += QStringLiteral(", ") + profile.role;
    // The keys mirror the fields that spot() and answer() read from a pack. The limit of 8 calls
    // covers all three steps together, not each of them.
    p += QStringLiteral(
        ".\n\nUse only read-only tools, at most 8 calls in total:\n1. Find the event in Google Calendar: title, attendees, description.\n"
        "2. Search Granola for recent meetings with the same title or attendees.\n3. Search Slack and Notion for the main topic.\n"
        "Never send, post, create or edit anything.\n\nReply with ONLY this JSON, no prose:\n"
        "{\"meetingTitle\":\"...\",\"attendees\":[\"...\"],\"summary\":\"2-3 sentences on what this meeting is about\",\n"
        " \"glossary\":[{\"term\":\"...\",\"meaning\":\"one sentence\",\"source\":\"Slack/Granola/Notion/...\",\"userKnows\":false}],\n"
        " \"builtAt\":\"");
    // The time is filled in here, since a model cannot know it reliably; it only has to copy the
    // value. The text before ends with an opening quote and the text after begins with the closing
    // one, so the date lands inside a JSON string.
    p += JSON::formatDate(Clock::shared()->now());
    p += QStringLiteral(
        "\"}\nGlossary: up to 25 company-specific or specialised terms likely to come up (code names, partners, products,\n"
        "acronyms, internal tools). Set userKnows true when the user themself has written about it or used it.\n"
        "If no event is found, use empty title and attendees and still fill the glossary from the user's recent work.");
    return p;
}

// Asks for feedback on the user's answers after a meeting. Transcript and background go in at full
// length, so keeping them within the model's limit is up to the caller.
QString Prompts::coaching(const QString &title, const QString &transcript, const UserProfile &profile,
                          const std::vector<SuggestedAnswer> &suggested, const QString &background)
{
    QStringList lines;
    // One line for each suggestion: the question, an arrow, the opener and then the points, as in
    // "- When is launch? → In May after the pilot; budget approved".
    for (const SuggestedAnswer &s : suggested)
        lines << QStringLiteral("- ") + s.question + QStringLiteral(" → ") + s.opener + QStringLiteral(" ") + s.points.join(QStringLiteral("; "));
    const QString name = orElse(profile.name, QStringLiteral("the user"));
    QString p = QStringLiteral("You coach ") + name + roleInParentheses(profile);
    // The transcript must mark the user's lines "You" and all others "Call", and carry timestamps:
    // the model finds the user's answers by these labels and takes the "at" value of each review
    // from the times.
    p += QStringLiteral(" on how they answered questions in a meeting.\nMeeting: ") + title;
    p += QStringLiteral("\nThe transcript is on-device speech-to-text with timestamps. \"You\" lines are ") + name
        + QStringLiteral("'s microphone; \"Call\" lines\nare everyone else. Echoes of call audio may appear as \"You\" lines; ignore "
                         "exact repeats.\n\nTRANSCRIPT\n");
    p += transcript + QStringLiteral("\n\n");
    if (!lines.isEmpty())
        p += QStringLiteral("Answers Doduvadiv suggested during the call:\n") + lines.join(QLatin1Char('\n')) + QStringLiteral("\n");
    p += QStringLiteral("\n");
    if (!background.isEmpty())
        p += QStringLiteral("About the user (résumé/notes):\n") + background + QStringLiteral("\n");
    // Unanswered questions stay in the list with the verdict "missed" and weigh on the score. The
    // score bands are spelled out so that the results of different meetings can be compared, and
    // "[check: …]" gives the model a way to mark a gap instead of making up a fact.
    p += QStringLiteral(
        "\nFind each real question or hand-over aimed at the user (status updates, opinions, interview questions,\n"
        "\"over to you\"), up to 6 of the most important.\n"
        "Judge each reply on clarity, directness, accuracy against what was said and whether it answered what was asked;\n"
        "use the verdict \"missed\" when the user did not answer.\n"
        "Be specific and kind; no generic advice.\n"
        "Never invent facts in betterAnswer; say \"[check: …]\" where a fact is needed.\n"
        "Score the answers overall 0-100, as a demanding but fair interviewer or manager would: 90+\n"
        "exceptional, 75-89 strong, 60-74 mixed, below 60 weak. Weigh the most important questions most; a missed or\n"
        "evasive answer to a key question weighs heavily.\n"
        "If it is a job interview with the user as the candidate, set \"isInterview\" true and judge the outlook \"likely\",\n"
        "\"borderline\" or \"unlikely\" from the answers alone.\n"
        "Don't let politeness or small talk lift the score.");
    p += QStringLiteral("\n\nReply with ONLY this JSON, no prose:\n");
    // Forms such as "strong|okay|weak|missed" and 0-100 list the permitted values; the reply holds
    // one of them. "overall" is left out when nobody asked the user anything, and "outlook" is
    // meant for interviews only, so the reader must accept a reply without them.
    p += QStringLiteral(
        "{\"reviews\":[{\"question\":\"the question as asked\",\"at\":\"mm:ss\",\"yourAnswer\":\"one-line paraphrase of what they said\",\n"
        "  \"verdict\":\"strong|okay|weak|missed\",\"wentWell\":[\"1-2 specifics\"],\"improve\":[\"1-3 specific, actionable fixes\"],\n"
        "  \"betterAnswer\":\"2-4 sentences they could have said, in first person\"}],\n"
        " \"overall\":{\"score\":0-100,\"isInterview\":true|false,\"outlook\":\"likely|borderline|unlikely (interviews only)\",\n"
        "  \"summary\":\"1-2 sentences on why, naming the answers that mattered most\",\"focus\":[\"the 1-3 specific things to improve "
        "that would raise the score most\"]}}\n"
        "Empty list and no \"overall\" if no question was aimed at the user.");
    return p;
}

// A piece of a JSON template without outer braces, to be set among the keys of a caller's own
// reply format; deadlineRules() gives the instructions for filling it. The text is built on the
// first call and lives until the program ends, so the reference stays valid.
const QString &Prompts::deadlineField()
{
    static const QString field = QStringLiteral(
        "\"deadlines\":[{\"what\":\"what is due, short\",\"date\":\"YYYY-MM-DD\",\"kind\":\"project, customer or other\",\"who\":\"the "
        "project, team or customer company it's for, or empty\"}]");
    return field;
}

// Uses local time, so the day is the one the user lived through: 23:30 UTC on a Monday is already
// Tuesday two hours further east. The weekday is in English whatever the system language, to match
// the prompts.
QString Prompts::deadlineDate(const QDateTime &date)
{
    const QDateTime local = date.toLocalTime();
    return QLocale(QLocale::English, QLocale::UnitedStates).dayName(local.date().dayOfWeek(), QLocale::LongFormat)
        + QLatin1Char(' ') + local.date().toString(QStringLiteral("yyyy-MM-dd"));
}

// The weekday and date of the meeting let the model count: for a meeting on a Wednesday, "Friday"
// is two days later and "next week" is the Friday nine days later. The rules mention "myTasks", so
// the prompt they are put into has to define that key.
QString Prompts::deadlineRules(const QDateTime &meetingDate)
{
    return QStringLiteral(
               "deadlines: notable dates said in the meeting that people will want to see coming: launches, releases, go-lives, "
               "project milestones, demos, reviews with leadership, and for customers or prospects: renewals, contract or pricing "
               "decisions, trials ending, and things promised to them by a date. The meeting was on ")
        + deadlineDate(meetingDate)
        + QStringLiteral(
               "; turn \"Friday\", \"next week\" or \"end of month\" into a date from that (next week = its Friday, end of month = "
               "the last day). Skip anything without a day you can work out, routine meetings that just repeat (the next "
               "standup), and small personal to-dos already in myTasks. Kind is customer for an outside company, project for the "
               "team's own work. At most 6; empty list if there are none.");
}

// Asks for a document or slides in Markdown. The kind is used twice: as a word in the first
// sentence and, further down, to choose the layout.
QString Prompts::document(const QString &request, const QString &kind, const QString &context, const UserProfile &profile)
{
    QString p = QStringLiteral("Create a ") + kind + QStringLiteral(" for ") + orElse(profile.name, QStringLiteral("the user"));
    p += roleInParentheses(profile);
    p += QStringLiteral(" that they can share or present.\nRequest: ") + request;
    p += QStringLiteral(
        "\n\nUse the meeting records below first, then the user's connected tools (read-only: search and read only; never\n"
        "send, post, create or edit anything). Never invent facts, names, numbers or dates; write \"[TBD]\" where\n"
        "something is missing.\n\n");
    p += context;
    p += QStringLiteral("\n\nWrite it in Markdown. Start with a single \"# Title\" line. ");
    // Only the exact word "presentation" gives slides; any other kind, even "Presentation" with a
    // capital, gets the layout with sections. The line of "---" between slides is a fixed mark at
    // which the text can be split.
    if (kind == QLatin1String("presentation"))
        p += QStringLiteral("Split it into 5-10 slides separated by a line containing only ---. Each slide: a ## heading and 3-5 short bullets.");
    else
        p += QStringLiteral("Use ## section headings, short paragraphs, bullet lists and tables where they help. No preamble or sign-off.");
    return p;
}

// Asks for the user's own open and recent work ahead of a meeting. The name also opens the prompt,
// so without one it begins "the user has a meeting soon".
QString Prompts::myWork(const QString &meeting, const QStringList &attendees, const UserProfile &profile,
                        const std::optional<QString> &email)
{
    const QString name = orElse(profile.name, QStringLiteral("the user"));
    QString p = name;
    if (email)
        p += QStringLiteral(" (") + *email + QStringLiteral(")");
    p += QStringLiteral(" has a meeting soon: ") + meeting;
    // At most the first 8 attendees are named, in the order given; with none the "with" is left
    // out too.
    if (!attendees.isEmpty())
        p += QStringLiteral(" with ") + attendees.mid(0, 8).join(QStringLiteral(", "));
    p += QStringLiteral(".\nThey may be asked for a status update. Find ") + name;
    // Begins with "'s" and so must follow the name directly. The reply is plain bullets and not
    // JSON, with the single word "none" agreed on for an empty result, so the caller can tell it
    // from real findings.
    p += QStringLiteral(
        "'s own current work in their tools:\n- Jira (or Linear, Asana): epics and stories assigned to them that are open, in progress "
        "or done in the last 2 weeks.\n  Search by assignee (in Jira: assignee = currentUser()), not by keywords.\n- Notion (or "
        "Confluence, Docs): project trackers, roadmaps or PRDs where they are the owner, with status and dates.\nPrefer what relates "
        "to this meeting. Read only; never change anything.\n\nReply with plain bullets, at most 15, newest first, one item each:\n"
        "- KEY or page: title, status, due date if any [source]\nThen one line: \"Next: ...\" with what they're likely doing next, "
        "only if a source says so.\nIf nothing is found, reply exactly: none");
    return p;
}

// Asks what was really said where the user marked a wrong passage. The full sentence goes along
// with the selection, since the words around it help decide between names that sound alike.
QString Prompts::fixTranscription(const QString &selection, const QString &sentence, const QString &meetingTitle,
                                  const QStringList &terms)
{
    QString p = QStringLiteral(
                    "On-device speech-to-text misheard something in a meeting transcript. The user selected the wrong part.\nMeeting: ")
        + meetingTitle;
    p += QStringLiteral("\nSentence: \"") + sentence + QStringLiteral("\"\nWrong part: \"") + selection;
    // Only the first 60 terms are passed and they are not sorted here, so the caller should put
    // the most relevant ones first.
    p += QStringLiteral("\"\nKnown terms from the user's work: ") + orElse(terms.mid(0, 60).join(QStringLiteral(", ")), QStringLiteral("none"));
    p += QStringLiteral(
        "\n\nWhat was most likely actually said? Prefer a known term, product, person or acronym that sounds similar.\n"
        "You may search the user's connected tools (read-only) to confirm a name.\n"
        "Reply with ONLY this JSON: {\"correct\":\"the corrected words\",\"alternatives\":[\"up to 3 other likely options\"],\n"
        "\"why\":\"one short reason\"}");
    return p;
}

// The text comes last, after its own heading, so that everything behind the heading is material to
// translate. The reply is the bare translation, which can be used without parsing.
QString Prompts::translate(const QString &text, const QString &language)
{
    return QStringLiteral("Translate the text below into ") + language
        + QStringLiteral(". Keep names, product terms, code and numbers as they are.\nReply with only the translation, no notes.\n\nTEXT\n")
        + text;
}

// Asks for the calendar events between two times. "account" says whose calendar was read, and
// "organizerIsMe" is meant relative to that account. Link and description may be null, so the
// reader has to accept null for both.
QString Prompts::upcomingEvents(const QDateTime &from, const QDateTime &to)
{
    return QStringLiteral("Use the user's Google Calendar tools (read-only) to list their events between ") + JSON::formatDate(from)
        + QStringLiteral(" and\n") + JSON::formatDate(to)
        + QStringLiteral(
               ". Skip all-day events and declined events. Never create, edit or respond to anything.\n\"account\" is the email "
               "address of the Google account whose primary calendar you read.\nReply with ONLY this JSON: "
               "{\"account\":\"...\",\"events\":[{\"title\":\"...\",\"start\":\"ISO 8601 with offset\",\n\"end\":\"ISO 8601 with "
               "offset\",\"attendees\":[\"names\"],\"link\":\"video call link or null\",\n\"organizerIsMe\":true if the account's "
               "owner organizes it (the event's organizer is them), else false,\n\"description\":\"the event's description or "
               "agenda, first 500 characters, or null\"}]}");
}

} // namespace doduvadiv
