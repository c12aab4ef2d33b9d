/*
 * Holds the table of brand artwork and finds the brand that a free-form server or source name
 * refers to. LogoKey::server() tries the server's catalog id, its name and finally the host of its
 * address; the last two go through LogoKey::name(), which strips known prefixes, looks for alias
 * phrases and then checks the words one by one against the table. The table is the only shared
 * state, built on first use and constant afterwards.
 */
#include "mcp/BrandLogos.h"

#include "mcp/MCPServer.h"

#include <QUrl>

#include <array>

namespace doduvadiv {

const QHash<QString, BrandLogos::Logo> &BrandLogos::all() {
    // A function-local static: initialised once, thread-safely.
    static const QHash<QString, Logo> table = [] {
        // Keys must be lower case, because names are lowered before the look-up. The sizes are
        // written out: too small fails to compile, too large leaves null entries that would be
        // inserted under an empty key.
        static constexpr std::array<std::pair<const char *, const char *>, 51> glyphs{{
            {"airtable", "18BFFF"}, {"anthropic", "191919"}, {"asana", "F06A6A"},   {"atlassian", "0052CC"},
            {"bigquery", "669DF6"}, {"box", "0061D5"},       {"claude", "D97757"},  {"clickup", "7B68EE"},
            {"cloudflare-docs", "F38020"}, {"confluence", "172B4D"}, {"cursor", "000000"}, {"datadog", "632CA6"},
            {"deepseek", "5786FE"}, {"dropbox", "0061FF"},   {"excalidraw", "6965DB"}, {"figma", "F24E1E"},
            {"gcal", "4285F4"},     {"gcp", "4285F4"},       {"gdocs", "4285F4"},   {"gdrive", "4285F4"},
            {"gemini", "8E75B2"},   {"github", "181717"},    {"gmail", "EA4335"},   {"gsheets", "34A853"},
            {"gslides", "FBBC04"},  {"hubspot", "FF7A59"},   {"huggingface", "FFD21E"}, {"intercom", "6AFDEF"},
            {"jira", "0052CC"},     {"linear", "5E6AD2"},    {"lmstudio", "000000"}, {"miro", "050038"},
            {"mistral", "FA520F"},  {"notion", "000000"},    {"ollama", "000000"},  {"openrouter", "94A3B8"},
            {"pagerduty", "06AC38"}, {"paypal", "002991"},   {"posthog", "000000"}, {"quickbooks", "2CA01C"},
            {"sentry", "362D59"},   {"square", "3E4348"},    {"stripe", "635BFF"},  {"supabase", "3FCF8E"},
            {"todoist", "E44332"},  {"unity", "FFFFFF"},     {"vercel", "000000"},  {"webflow", "146EF5"},
            {"windsurf", "0B100F"}, {"xai", "000000"},       {"zapier", "FF4F00"},
        }};
        static constexpr std::array<const char *, 20> fullColour{
            "alltrails", "attio", "aws",      "canva",   "context7",   "deepwiki", "gong",
            "granola",   "groq",  "incidentio", "jam",   "monday",     "openai",   "pipedrive",
            "pubmed",    "pylon", "salesforce", "slack", "together",   "vscode"};
        QHash<QString, Logo> out;
        out.reserve(int(glyphs.size() + fullColour.size()));
        for (const auto &[key, hex] : glyphs)
            out.insert(QString::fromLatin1(key), Logo{true, QString::fromLatin1(hex)});
        for (const char *key : fullColour)
            out.insert(QString::fromLatin1(key), Logo{false, std::nullopt});
        return out;
    }();
    return table;
}

namespace {

// Both views point at string literals, which live as long as the program. The needle must be lower
// case and the key must exist in the table above.
struct Alias {
    QStringView needle;
    QStringView key;
};
// Searched in order as plain substrings, first hit wins, so specific needles stand before general
// ones: "calendarmcp.googleapis.com" must reach "calendarmcp" before "googleapis". Aliases also
// cover what the word scan cannot find, such as names of two words or the hyphenated key
// "cloudflare-docs".
constexpr std::array<Alias, 23> aliases{{
    {u"google calendar", u"gcal"}, {u"calendarmcp", u"gcal"},   {u"google drive", u"gdrive"},
    {u"drivemcp", u"gdrive"},      {u"gmail", u"gmail"},        {u"google docs", u"gdocs"},
    {u"google sheets", u"gsheets"}, {u"google slides", u"gslides"}, {u"bigquery", u"bigquery"},
    {u"gcp", u"gcp"},              {u"googleapis", u"gcp"},     {u"incident", u"incidentio"},
    {u"hugging", u"huggingface"},  {u"cloudflare", u"cloudflare-docs"}, {u"quickbooks", u"quickbooks"},
    {u"lm studio", u"lmstudio"},   {u"xai", u"xai"},            {u"grok", u"xai"},
    {u"together", u"together"},    {u"aws", u"aws"},            {u"visual studio", u"vscode"},
    {u"vs code", u"vscode"},       {u"monday", u"monday"},
}};

// Words that say nothing about the brand. Of these only "claude" is a table key as well; skipping
// it lets "claude linear" resolve to "linear".
bool ignoredWord(QStringView word) {
    static constexpr std::array<QStringView, 8> ignored{u"claude", u"ai",          u"mcp",  u"server",
                                                        u"plugin", u"engineering", u"data", u"app"};
    return std::find(ignored.begin(), ignored.end(), word) != ignored.end();
}

void dropPrefix(QString &text, QStringView prefix) {
    if (text.startsWith(prefix))
        text.remove(0, prefix.size());
}

} // namespace

std::optional<QString> LogoKey::name(const QString &name) {
    QString text = name.toLower();
    // Each prefix is dropped at most once, in this order. The longer plugin prefixes come before
    // "plugin:", which would otherwise take just the first part of them.
    dropPrefix(text, u"claude.ai ");
    dropPrefix(text, u"plugin:engineering:");
    dropPrefix(text, u"plugin:data:");
    dropPrefix(text, u"plugin:");
    // Needs the whole text to match, because the word scan below passes over "claude".
    if (text == u"claude" || text == u"claude code")
        return QStringLiteral("claude");
    for (const Alias &alias : aliases)
        if (text.contains(alias.needle))
            return alias.key.toString();
    const QHash<QString, BrandLogos::Logo> &table = BrandLogos::all();
    // Words are runs of letters and numbers; the first one that is a brand key wins.
    const qsizetype size = text.size();
    qsizetype start = -1;
    // Runs one step past the end, so that a word reaching the last character is closed as well. In
    // "my-linear" the word from 3 is looked up at i = 9.
    for (qsizetype i = 0; i <= size; ++i) {
        const bool inWord = i < size && text[i].isLetterOrNumber();
        if (inWord && start < 0)
            start = i;
        if (inWord || start < 0)
            continue;
        const QStringView word = QStringView(text).mid(start, i - start);
        start = -1;
        if (ignoredWord(word))
            continue;
        const auto found = table.constFind(word.toString());
        if (found != table.constEnd())
            return found.key();
    }
    return std::nullopt;
}

// The most reliable source goes first. A catalog id without artwork does not end the search; the
// name is tried next.
std::optional<QString> LogoKey::server(const MCPServer &server) {
    if (server.catalogID && BrandLogos::all().contains(*server.catalogID))
        return *server.catalogID;
    if (std::optional<QString> key = name(server.name))
        return key;
    // Other kinds of transport stop here; the address is read for this kind alone.
    if (server.transport.kind != MCPServer::Transport::Kind::URL)
        return std::nullopt;
    const QUrl url(server.transport.url, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    // The host is treated like a name: in "mcp.linear.app" the word "mcp" is ignored and "linear"
    // is found.
    return name(url.host());
}

} // namespace doduvadiv
