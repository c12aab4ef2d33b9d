/*
 * Takes a model reply apart into text to show, facts to remember and changes to a task, and words
 * the prompt passages that ask for those blocks. RememberBlock::split runs TaskUpdate::strip
 * before looking for its own block, so its visible text lacks both. TaskUpdate::parse needs the
 * raw reply, because strip and split cut away the block it reads. Nothing is kept between calls: a
 * reply that has grown is read again from its start.
 */
#include "agent/ReplyBlocks.h"

#include "base/Text.h"

#include <QRegularExpression>
#include <QSet>

namespace doduvadiv {

namespace {
const QString kRememberOpen = QStringLiteral("<remember>");
const QString kRememberClose = QStringLiteral("</remember>");
const QString kTaskOpen = QStringLiteral("<task-update>");
const QString kTaskClose = QStringLiteral("</task-update>");

// Drops the longest ending of `text` that begins `tag`, trying lengths from
// min(text length, longest) down to shortest. Tags are ASCII, so code units
// are characters here.
QString withoutTagStart(const QString &text, const QString &tag, qsizetype longest, qsizetype shortest) {
    // Longest first, so the whole partial tag goes: "Hi <rem" against "<remember>" starts at n = 7
    // and matches at n = 4, leaving "Hi ".
    for (qsizetype n = std::min(text.size(), longest); n >= shortest; --n)
        if (text.endsWith(QStringView(tag).left(n)))
            return text.left(text.size() - n);
    return text;
}

// Empty lines are dropped here, but lines of blanks come through and are left to the callers' own
// checks.
QStringList lines(QStringView body) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    return body.toString().split(breaks, Qt::SkipEmptyParts);
}

// The blank belongs to the set so that a marker and the space after it go together, as in "-
// fact".
const QString kBullets = QStringLiteral("-\u2022* ");
} // namespace

namespace RememberBlock {

// The tags and the limit of 5 are spelled out in this text, so they must change together with
// kRememberOpen, kRememberClose and the cap in split.
const QString instruction = QStringLiteral(
    "MEMORY: If the user's QUESTION above (or a file attached to it) tells you durable facts about them, their work, "
    "people, projects, decisions or preferences, end your reply with a block like this:\n"
    "<remember>\n"
    "- one fact per line, written to stand alone (names, dates, what it refers to)\n"
    "</remember>\n"
    "Only facts the user just stated in that message or its files: never facts from the meetings, notes or earlier "
    "conversation, and nothing already in the notes. At most 5. Leave the block out when there's nothing new. Never "
    "include passwords, keys, tokens, pay or health details. A company, role or interview the user is preparing for "
    "is worth keeping (who, which role, when, with whom).");

Split split(const QString &reply) {
    // The task block goes first; left in, its lines could be shown to the user or be taken for
    // facts.
    const QString text = TaskUpdate::strip(reply);
    Split out;
    const qsizetype open = Text::find(text, kRememberOpen);
    if (open < 0) {
        // 9 is one less than the length of "<remember>", which was just not found whole. Down to
        // 1, so even a lone "<" at the end is held back until more text arrives.
        out.visible = Text::trimmed(withoutTagStart(text, kRememberOpen, 9, 1));
        return out;
    }
    // Whatever follows the opening tag is hidden, text after the closing tag included.
    out.visible = Text::trimmed(text.left(open));
    const qsizetype bodyStart = open + kRememberOpen.size();
    const qsizetype close = Text::find(text, kRememberClose, bodyStart);
    // A length of -1 means up to the end, so a block that was never closed still yields its facts.
    const QStringView body = QStringView(text).mid(bodyStart, close < 0 ? -1 : close - bodyStart);
    for (const QString &line : lines(body)) {
        const QString fact = Text::trimmedOf(Text::trimmedBlanks(line), kBullets);
        // Drops leftovers too short to be a fact: "- ok" becomes "ok", 2 characters, and is
        // skipped without counting towards the five.
        if (Text::characterCount(fact) <= 3)
            continue;
        out.facts << fact;
        if (out.facts.size() == 5)
            break;
    }
    return out;
}

QStringList newFacts(const QStringList &facts, const QString &known) {
    const QString knownLower = known.toLower();
    QStringList kept;
    // A plain substring test without regard to case: "Ana leads sales." is dropped when the known
    // text has "ana leads sales" anywhere. Facts are not compared with each other, so one given
    // twice is kept twice.
    for (const QString &fact : facts)
        if (!knownLower.contains(Text::trimmedOf(fact.toLower(), QStringLiteral(". "))))
            kept << fact;
    return kept;
}

} // namespace RememberBlock

QString TaskUpdate::instruction(const WorkItem &task) {
    QString text = QStringLiteral("TASK: This conversation is about the user's task \"") + task.title + QLatin1Char('"');
    if (!task.context.isEmpty())
        text += QStringLiteral(" (") + task.context + QLatin1Char(')');
    if (task.due)
        text += QStringLiteral(", due ") + *task.due;
    text += QStringLiteral(
        ". If the user's QUESTION corrects or adds to the task itself (who it's for, where or how to send it, a link, a "
        "deadline), end your reply with:\n"
        "<task-update>\n"
        "title: the task's title rewritten to include it, short, starting with a verb\n"
        "details: one sentence of context\n"
        "due: only if the user gave a deadline\n"
        "</task-update>\n"
        "Only from what the user just said; leave the block out when the task didn't change.");
    return text;
}

QString TaskUpdate::strip(const QString &reply) {
    const qsizetype open = Text::find(reply, kTaskOpen);
    // No whole opening tag, so only a partial one of 12 down to 2 characters is cut. A lone "<"
    // stays, as it may be ordinary text; split removes it afterwards.
    if (open < 0)
        return withoutTagStart(reply, kTaskOpen, 12, 2);
    const qsizetype close = Text::find(reply, kTaskClose, open + kTaskOpen.size());
    // The block is still arriving or was never closed: hide everything from its tag on.
    if (close < 0)
        return reply.left(open);
    // Unlike the remember block, text after the closing tag is kept and joined to what came
    // before.
    return reply.left(open) + reply.mid(close + kTaskClose.size());
}

std::optional<TaskUpdate> TaskUpdate::parse(const QString &reply) {
    const qsizetype open = reply.indexOf(kTaskOpen);
    if (open < 0)
        return std::nullopt;
    const qsizetype bodyStart = open + kTaskOpen.size();
    const qsizetype close = reply.indexOf(kTaskClose, bodyStart);
    TaskUpdate update;
    for (const QString &line : lines(QStringView(reply).mid(bodyStart, close < 0 ? -1 : close - bodyStart))) {
        // Leading colons make empty pieces, which are dropped: ":title: x" reads as a title.
        qsizetype start = 0;
        while (start < line.size() && line.at(start) == QLatin1Char(':'))
            ++start;
        // The first colon after the key divides the line, so later ones stay in the value: "due:
        // Friday 5:30" gives "due" and "Friday 5:30".
        const qsizetype colon = line.indexOf(QLatin1Char(':'), start);
        if (colon < 0)
            continue;
        const QString key = Text::trimmedOf(Text::trimmedBlanks(line.mid(start, colon - start)).toLower(), kBullets);
        const QString value = Text::trimmedBlanks(line.mid(colon + 1));
        // An empty value counts as not given, so a block can replace a field but not clear it.
        if (value.isEmpty())
            continue;
        // A key that comes again overwrites the earlier value; unknown keys are ignored.
        if (key == QLatin1String("title"))
            update.title = value;
        else if (key == QLatin1String("details") || key == QLatin1String("context"))
            update.details = value;
        else if (key == QLatin1String("due"))
            update.due = value;
    }
    if (!update.title && !update.details && !update.due)
        return std::nullopt;
    return update;
}

// Works on a copy and replaces only the fields the update holds; details go into the task's
// context.
WorkItem TaskUpdate::applied(const WorkItem &task) const {
    WorkItem out = task;
    if (title)
        out.title = *title;
    if (details)
        out.context = *details;
    if (due)
        out.due = *due;
    return out;
}

} // namespace doduvadiv
