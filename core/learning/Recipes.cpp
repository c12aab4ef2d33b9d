/*
 * Holds a fixed list of prompt recipes and hands out selections from it. The list is built on the
 * first call that needs it and then shared, and both lookups scan it from the start and copy what
 * matches into a new vector. Callers that select by id get their own order back, while callers
 * that select by category get the order of the list. A recipe's place in the list therefore
 * decides where it appears within its category, and its id is the key that callers use to ask for
 * it.
 */
#include "learning/Recipes.h"

namespace doduvadiv::Recipes {

namespace {
// Takes its texts by value and moves them into the recipe, so that a temporary passed in is not
// copied on the way. Origin is set here and not by the entries, which keeps a list entry from
// being labelled as anything but built in.
Recipe builtInRecipe(QString id, QString name, QString description, QString prompt, QString symbol,
               Recipe::Category category) {
    // The values are matched to the fields of Recipe by position, so a field added, removed or
    // reordered there has to be followed here. Several neighbouring fields are strings, and
    // swapping two of those would still compile.
    return Recipe{std::move(id), std::move(name), std::move(description), std::move(prompt), std::move(symbol),
                  category, Recipe::Origin::BuiltIn, std::nullopt, false};
}
} // namespace

// Returns a reference to the one shared list, so calls after the first cost no copying. The
// reference stays good until static objects are destroyed at exit.
const std::vector<Recipe> &library() {
    // A function-local static is initialised once even when several threads make the first call
    // together, and being const it can then be read without a lock. The ids are distinct, which
    // the lookup by id relies on to reach each entry. The prompts of customer-health and call-prep
    // contain the literal text {company}; it is returned as written, so the prompt still needs a
    // company name put in before it makes sense to a model.
    static const std::vector<Recipe> recipes{
        builtInRecipe(QStringLiteral("recap-week"), QStringLiteral("Recap my week"),
                QStringLiteral("The week's meetings in a few bullets: decisions, open questions and what's next."),
                QStringLiteral("Recap my meetings from the last 7 days. Group by project or customer. For each: what was decided, what's still open, and the next step with its owner. End with the 3 things I should follow up on first."),
                QStringLiteral("calendar"), Recipe::Category::Week),
        builtInRecipe(QStringLiteral("open-todos"), QStringLiteral("List recent todos"),
                QStringLiteral("Everything you said you'd do in recent meetings, still open."),
                QStringLiteral("List the action items I own from my meetings in the last 14 days that don't look done yet. For each: the task, who I owe it to, the meeting it came from and any deadline mentioned. Most urgent first."),
                QStringLiteral("checklist"), Recipe::Category::Week),
        builtInRecipe(QStringLiteral("suggest-topics"), QStringLiteral("Suggest topics for my next 1:1"),
                QStringLiteral("What to raise next time, from what came up and what's still open."),
                QStringLiteral("Look at my recent 1:1s and the meetings since. Suggest 5 topics for my next 1:1: unresolved questions, decisions that need input, feedback worth giving or asking for, and wins worth mentioning. Say where each came from."),
                QStringLiteral("person.2.wave.2"), Recipe::Category::Coaching),
        builtInRecipe(QStringLiteral("coach-me"), QStringLiteral("Coach me"),
                QStringLiteral("Honest feedback on how you ran your recent meetings."),
                QStringLiteral("Act as an executive coach. Read the transcripts of my last 5 meetings and give me candid feedback: how clearly I communicated, whether I listened and asked good questions, how I handled disagreement, and whether meetings ended with clear decisions. Quote moments, and give me 3 specific things to try next week."),
                QStringLiteral("figure.mind.and.body"), Recipe::Category::Coaching),
        builtInRecipe(QStringLiteral("revenue-review"), QStringLiteral("Weekly revenue review"),
                QStringLiteral("Deal and account risks, plus expansion opportunities, from customer calls."),
                QStringLiteral("From this week's customer and sales calls, prepare a weekly revenue review: deals that moved forward, deals or accounts at risk (with the reason in the customer's own words), expansion opportunities, and asks from customers that need someone on our side. Use a short section per company."),
                QStringLiteral("chart.line.uptrend.xyaxis"), Recipe::Category::Sales),
        builtInRecipe(QStringLiteral("pipeline-prep"), QStringLiteral("Pipeline prep"),
                QStringLiteral("Key deal updates, risks and progress for a pipeline review."),
                QStringLiteral("Prepare me for a pipeline review. For each customer or prospect I met with in the last 30 days: stage, what changed recently, decision makers and their concerns, competitors mentioned, next step and date, and my honest read on the risk."),
                QStringLiteral("chart.bar.doc.horizontal"), Recipe::Category::Sales),
        builtInRecipe(QStringLiteral("product-feedback"), QStringLiteral("Gather product feedback"),
                QStringLiteral("Feature requests, complaints and praise from customer calls, grouped by theme."),
                QStringLiteral("Collect product feedback from my customer calls in the last 30 days: feature requests, bugs and complaints, praise, and workarounds customers described. Group by theme, count how many companies raised each, and quote the customer where you can. Most requested first."),
                QStringLiteral("bubble.left.and.text.bubble.right"), Recipe::Category::Product),
        builtInRecipe(QStringLiteral("customer-health"), QStringLiteral("Customer health check"),
                QStringLiteral("How things stand with a customer: sentiment, open issues and what they're waiting on."),
                QStringLiteral("Give me a health check on {company}: overall sentiment, what's going well, open issues and complaints, what they're waiting on from us, who the key people are, and anything that suggests churn or expansion. Cite the meetings."),
                QStringLiteral("heart.text.square"), Recipe::Category::Customers),
        builtInRecipe(QStringLiteral("call-prep"), QStringLiteral("Prep for my next customer call"),
                QStringLiteral("History, open items and good questions before you talk to them again."),
                QStringLiteral("Prepare me for my next call with {company}: a short history of our conversations, promises made on both sides, open questions, and 5 good questions to ask. Keep it to one page."),
                QStringLiteral("phone.arrow.up.right"), Recipe::Category::Customers),
        builtInRecipe(QStringLiteral("write-prd"), QStringLiteral("Write a PRD"),
                QStringLiteral("A product requirements doc from what was discussed."),
                QStringLiteral("Write a product requirements document from my recent meetings about this feature: problem and who has it, goals and non-goals, user stories, requirements, open questions and risks. Use only what was discussed; mark gaps as open questions."),
                QStringLiteral("doc.richtext"), Recipe::Category::Writing),
        builtInRecipe(QStringLiteral("weekly-update"), QStringLiteral("Write my weekly update"),
                QStringLiteral("A status update for your manager or team, from this week's meetings."),
                QStringLiteral("Write my weekly update from this week's meetings: highlights, progress on what I'm working on, decisions made, blockers and what I need from others, and plans for next week. Short bullets, ready to paste into Slack."),
                QStringLiteral("square.and.pencil"), Recipe::Category::Writing),
    };
    return recipes;
}

// The ids drive the outer loop, which is what gives the result the caller's order. Asking for
// "coach-me", "nope", "recap-week" gives Coach me and then Recap my week, so the result can be
// shorter than the request and its positions need not line up with the ids. An empty request gives
// an empty vector.
std::vector<Recipe> named(const QStringList &ids) {
    std::vector<Recipe> out;
    // A plain nested scan is enough for a list this short, and no index has to be kept in step
    // with it. Ids are compared exactly, including case.
    for (const QString &id : ids)
        for (const Recipe &r : library())
            if (r.id == id) {
                // Copies the recipe, so a caller may change its result without touching the shared
                // list.
                out.push_back(r);
                // Leaves only the inner loop: one requested id yields at most one recipe, and the
                // search goes on with the next id.
                break;
            }
    return out;
}

std::vector<Recipe> quick(Recipe::Category category) {
    std::vector<Recipe> out;
    for (const Recipe &r : library())
        if (r.category == category)
            out.push_back(r);
    // A category with no built-in recipe gives an empty vector, not an error.
    return out;
}

} // namespace doduvadiv::Recipes
