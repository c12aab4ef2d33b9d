/*
 * Keeps the built-in catalog of MCP servers and finds an entry by address or by name. build()
 * creates the list through entry() and the small auth helpers, and all() keeps it for the life of
 * the program. match() and matchName() walk that list in order and return a copy of the first
 * entry that fits, so the order of the entries in build() decides between several candidates.
 * match() makes two passes, first over whole addresses and then over hosts alone.
 */
#include "mcp/CatalogEntry.h"

#include "base/Keywords.h"

#include <QSet>
#include <QUrl>

namespace doduvadiv {

namespace {

using AuthKind = CatalogEntry::Auth::Kind;

// Shared by the three Google entries. build() reads this and openAccess, so the first call of
// all() belongs after this file's static objects have been set up.
const QString googleHelp = QStringLiteral(
    "Google doesn't let new apps sign in to its MCP servers yet. Paste an OAuth access token, or use Google through "
    "Claude Code.");

// Takes the category first so that the list below reads in groups, while the returned entry starts
// with id, name and address. The fields are filled by position and several are strings, so a
// swapped pair would still compile. Without further arguments an entry signs in with OAuth, has no
// scopes and has no setup page.
CatalogEntry entry(const char *category, const char *id, const char *name, const char *blurb, const char *url,
                   CatalogEntry::Auth auth = {AuthKind::OAuth, {}}, QStringList scopes = {},
                   std::optional<QString> setup = std::nullopt) {
    return {QString::fromUtf8(id), QString::fromUtf8(name),     QString::fromUtf8(url),
            QString::fromUtf8(category), QString::fromUtf8(blurb), std::move(auth),
            std::move(scopes), std::move(setup)};
}

// The help text tells the user how to get the token; most entries using this also pass a setup
// page to open.
CatalogEntry::Auth token(const QString &help) { return {AuthKind::Token, help}; }
// For services whose address differs by customer: the entry's own address stays empty and the help
// text says where to find it.
CatalogEntry::Auth ownURL(const QString &help) { return {AuthKind::OwnURL, help}; }
const CatalogEntry::Auth openAccess{AuthKind::Open, {}};

QList<CatalogEntry> build() {
    const char *docs = "Docs & knowledge", *projects = "Projects & tickets", *chat = "Chat & support",
               *sales = "Sales & CRM", *people = "People & HR", *engineering = "Engineering", *design = "Design",
               *business = "Business", *google = "Google", *knowledge = "Public knowledge";
    // Arguments after the address are auth, scopes and setup page, by position, so an entry with a
    // setup page but no scopes passes empty braces between them. Ids must be lower case and stay
    // unique. Apart from "gusto", "deel", "rippling" and "bamboohr", they are also keys of
    // BrandLogos::all, and an id changed here would lose its logo unless that table changes too.
    return {
        entry(docs, "notion", "Notion", "Pages and databases", "https://mcp.notion.com/mcp"),
        entry(docs, "atlassian", "Atlassian", "Jira and Confluence", "https://mcp.atlassian.com/v1/mcp"),
        entry(docs, "granola", "Granola", "Meeting notes", "https://mcp.granola.ai/mcp"),
        entry(docs, "box", "Box", "Files", "https://mcp.box.com", token(QStringLiteral("Create a Box developer token")),
              {}, QStringLiteral("https://app.box.com/developers/console")),
        entry(docs, "dropbox", "Dropbox", "Files", "https://mcp.dropbox.com/mcp"),
        entry(docs, "airtable", "Airtable", "Bases and records", "https://mcp.airtable.com/mcp"),
        entry(docs, "miro", "Miro", "Boards", "https://mcp.miro.com"),
        entry(projects, "linear", "Linear", "Issues and projects", "https://mcp.linear.app/mcp"),
        entry(projects, "clickup", "ClickUp", "Tasks and docs", "https://mcp.clickup.com/mcp"),
        entry(projects, "monday", "Monday.com", "Boards and items", "https://mcp.monday.com/mcp"),
        entry(projects, "asana", "Asana", "Tasks and projects", "https://mcp.asana.com/v2/mcp",
              token(QStringLiteral("Create an Asana personal access token")), {QStringLiteral("default")},
              QStringLiteral("https://app.asana.com/0/my-apps")),
        entry(projects, "todoist", "Todoist", "Tasks", "https://ai.todoist.net/mcp"),
        entry(projects, "github", "GitHub", "Repos, issues and PRs", "https://api.githubcopilot.com/mcp",
              token(QStringLiteral("Create a GitHub personal access token (read-only scopes)")),
              {QStringLiteral("repo"), QStringLiteral("read:org"), QStringLiteral("read:user")},
              QStringLiteral("https://github.com/settings/personal-access-tokens/new")),
        entry(projects, "jam", "Jam", "Bug reports", "https://mcp.jam.dev/mcp"),
        entry(chat, "slack", "Slack", "Messages and channels", "https://mcp.slack.com/mcp",
              token(QStringLiteral("Slack doesn't allow new apps to sign in yet; use a Slack user token, or use Slack "
                                   "through Claude Code or Cursor")),
              {"search:read.public", "search:read.private", "search:read.im", "search:read.mpim", "search:read.files",
               "channels:history", "groups:history", "im:history", "mpim:history", "channels:read", "groups:read",
               "users:read"},
              QStringLiteral("https://api.slack.com/apps")),
        entry(chat, "intercom", "Intercom", "Conversations", "https://mcp.intercom.com/mcp"),
        entry(chat, "pylon", "Pylon", "Support tickets", "https://mcp.usepylon.com/mcp"),
        entry(sales, "salesforce", "Salesforce", "Accounts, opportunities and contacts",
              "https://api.salesforce.com/platform/mcp/v1/platform/sobject-reads",
              token(QStringLiteral("Salesforce needs an app registered by your admin: in Setup, create an External "
                                   "Client App with OAuth and PKCE, and turn on the sobject-reads server in API "
                                   "Catalog \u203a MCP Servers. Then sign in with that app.")),
              {QStringLiteral("mcp_api"), QStringLiteral("refresh_token")},
              QStringLiteral("https://login.salesforce.com/")),
        entry(sales, "hubspot", "HubSpot", "CRM", "https://mcp.hubspot.com",
              token(QStringLiteral("Create a HubSpot private app token")), {},
              QStringLiteral("https://app.hubspot.com/private-apps")),
        entry(sales, "attio", "Attio", "Companies, deals and notes", "https://mcp.attio.com/mcp"),
        entry(sales, "pipedrive", "Pipedrive", "Deals, contacts and activities", "https://mcp.pipedrive.com/mcp"),
        entry(sales, "gong", "Gong",
              "Account and deal insights from past calls (needs a Gong seat; an admin turns on Gong MCP)",
              "https://mcp.gong.io/mcp"),
        entry(people, "gusto", "Gusto", "People, teams and time off", "https://mcp.gusto.com/mcp"),
        entry(people, "deel", "Deel", "People, contracts and org", "https://mcp.deel.com/mcp"),
        entry(people, "rippling", "Rippling", "People, managers and org chart", "",
              ownURL(QStringLiteral("In Rippling, open My IT \u203a MCP connectors, choose Rippling MCP and copy its "
                                    "Remote MCP server URL. Needs Rippling AI."))),
        entry(people, "bamboohr", "BambooHR", "Directory, managers and time off", "",
              ownURL(QStringLiteral("Paste the MCP address from BambooHR's AI connector settings: your company's "
                                    "BambooHR address ending in /api/mcp. An admin may need to turn AI connectors on "
                                    "first."))),
        entry(engineering, "sentry", "Sentry", "Errors and issues", "https://mcp.sentry.dev/mcp"),
        entry(engineering, "incidentio", "incident.io", "Incidents and on-call", "https://mcp.incident.io/mcp"),
        entry(engineering, "datadog", "Datadog", "Monitoring", "https://mcp.datadoghq.com/api/unstable/mcp-server/mcp"),
        entry(engineering, "pagerduty", "PagerDuty", "Incidents", "https://mcp.pagerduty.com/mcp",
              token(QStringLiteral("Create a PagerDuty API token")), {QStringLiteral("read")},
              QStringLiteral("https://support.pagerduty.com/main/docs/api-access-keys")),
        entry(engineering, "posthog", "PostHog", "Product analytics", "https://mcp.posthog.com/mcp"),
        entry(engineering, "vercel", "Vercel", "Deployments", "https://mcp.vercel.com"),
        entry(engineering, "supabase", "Supabase", "Databases", "https://mcp.supabase.com/mcp"),
        entry(engineering, "stripe", "Stripe", "Payments data", "https://mcp.stripe.com"),
        entry(design, "figma", "Figma", "Design files", "https://mcp.figma.com/mcp"),
        entry(design, "canva", "Canva", "Designs", "https://mcp.canva.com/mcp"),
        entry(design, "webflow", "Webflow", "Sites and CMS", "https://mcp.webflow.com/mcp"),
        entry(business, "zapier", "Zapier", "Your Zapier actions", "https://mcp.zapier.com/api/mcp/mcp"),
        entry(business, "paypal", "PayPal", "Payments", "https://mcp.paypal.com/mcp"),
        entry(business, "square", "Square", "Payments and sales", "https://mcp.squareup.com/sse"),
        entry(google, "gcal", "Google Calendar", "Events and attendees", "https://calendarmcp.googleapis.com/mcp/v1",
              token(googleHelp), {QStringLiteral("https://www.googleapis.com/auth/calendar.readonly")},
              QStringLiteral("https://developers.google.com/oauthplayground")),
        entry(google, "gdrive", "Google Drive", "Files", "https://drivemcp.googleapis.com/mcp/v1", token(googleHelp),
              {QStringLiteral("https://www.googleapis.com/auth/drive.readonly")},
              QStringLiteral("https://developers.google.com/oauthplayground")),
        entry(google, "gmail", "Gmail", "Email", "https://gmailmcp.googleapis.com/mcp/v1", token(googleHelp),
              {QStringLiteral("https://www.googleapis.com/auth/gmail.readonly")},
              QStringLiteral("https://developers.google.com/oauthplayground")),
        entry(knowledge, "context7", "Context7", "Library and API docs", "https://mcp.context7.com/mcp", openAccess),
        entry(knowledge, "deepwiki", "DeepWiki", "Docs for GitHub repos", "https://mcp.deepwiki.com/mcp", openAccess),
        entry(knowledge, "huggingface", "Hugging Face", "Models and papers", "https://huggingface.co/mcp", openAccess),
        entry(knowledge, "cloudflare-docs", "Cloudflare Docs", "Cloudflare documentation",
              "https://docs.mcp.cloudflare.com/mcp", openAccess),
    };
}

QString normalized(const QString &url) {
    QString text = url.toLower();
    qsizetype start = 0, end = text.size();
    while (start < end && text.at(start) == u'/')
        ++start;
    while (end > start && text.at(end - 1) == u'/')
        --end;
    return text.mid(start, end - start);
}

} // namespace

// Callers get a reference to the one list, which stays valid until the program ends; nothing
// changes it after construction.
const QList<CatalogEntry> &CatalogEntry::all() {
    static const QList<CatalogEntry> entries = build(); // thread-safe once-only construction
    return entries;
}

std::optional<CatalogEntry> CatalogEntry::match(const QString &url) {
    const QString wanted = normalized(url);
    // The whole list is checked for an equal address before hosts are compared; in a single loop,
    // an earlier entry on the same host could win over a later exact match.
    for (const CatalogEntry &e : all())
        if (normalized(e.url) == wanted)
            return e;
    // Text without a scheme, such as "mcp.notion.com", parses as a path and has no host, so it
    // ends here without a result.
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return std::nullopt;
    const QString host = parsed.host().toLower();
    for (const CatalogEntry &e : all()) {
        // Entries for which the user supplies the address have no host to compare. The wanted host
        // is known to be non-empty here, so they could not match anyway.
        if (e.url.isEmpty())
            continue;
        // Compares the full host, so a different subdomain of the same service does not match.
        if (QUrl(e.url).host().toLower() == host)
            return e;
    }
    return std::nullopt;
}

// Compares whole words, not substrings, so "inbox" does not find Box. The id is compared as
// written and the display name in lower case.
std::optional<CatalogEntry> CatalogEntry::matchName(const QString &name) {
    const QSet<QString> words = Keywords::words(name, {.minCharacters = 1, .stopWords = false});
    // Catalog order decides, not the order of words in the name: where both "linear" and "notion"
    // occur, Notion is returned because its entry comes first.
    for (const CatalogEntry &e : all())
        if (words.contains(e.id) || words.contains(e.name.toLower()))
            return e;
    return std::nullopt;
}

} // namespace doduvadiv
