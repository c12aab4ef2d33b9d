/*
 * Fetches the model ids a provider offers and picks a fast and a smart one from them. Only list
 * uses the network; the rest works on the ids it is given. candidates drops ids that isChatModel
 * refuses, groups the others by words in the id and orders them with rank, and choose takes the
 * first of each group or the provider's default. chatModels offers the same filter as one flat,
 * sorted list.
 */
#include "llm/ModelCatalog.h"

#include "llm/AnthropicAPI.h"
#include "llm/GeminiChat.h"
#include "llm/ModelReplies.h"
#include "llm/OpenAIChat.h"
#include "net/HTTPCalls.h"
#include "net/ServiceAddresses.h"
#include "net/TransferError.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>

namespace doduvadiv {

// Built once, on the first call; the returned reference stays valid afterwards.
const QList<CompatiblePreset> &CompatiblePreset::all() {
    static const QList<CompatiblePreset> presets{
        {QStringLiteral("OpenRouter"), QStringLiteral("https://openrouter.ai/api/v1"), true,
         QStringLiteral("https://openrouter.ai/keys")},
        {QStringLiteral("Groq"), QStringLiteral("https://api.groq.com/openai/v1"), true,
         QStringLiteral("https://console.groq.com/keys")},
        {QStringLiteral("Mistral"), QStringLiteral("https://api.mistral.ai/v1"), true,
         QStringLiteral("https://console.mistral.ai/api-keys")},
        {QStringLiteral("xAI (Grok)"), QStringLiteral("https://api.x.ai/v1"), true, QStringLiteral("https://console.x.ai")},
        {QStringLiteral("DeepSeek"), QStringLiteral("https://api.deepseek.com/v1"), true,
         QStringLiteral("https://platform.deepseek.com/api_keys")},
        {QStringLiteral("Together"), QStringLiteral("https://api.together.xyz/v1"), true,
         QStringLiteral("https://api.together.xyz/settings/api-keys")},
        {QStringLiteral("Ollama (on this computer)"), QStringLiteral("http://localhost:11434/v1"), false, std::nullopt},
        {QStringLiteral("LM Studio (on this computer)"), QStringLiteral("http://localhost:1234/v1"), false, std::nullopt},
        {QStringLiteral("Custom"), QString(), false, std::nullopt},
    };
    return presets;
}

// Hashes whether a key page is present as well as its text, so an absent one and an empty one feed
// different values.
size_t qHash(const CompatiblePreset &preset, size_t seed) noexcept {
    return qHashMulti(seed, preset.name, preset.baseURL, preset.needsKey, preset.keyURL.has_value(),
                      preset.keyURL.value_or(QString()));
}

namespace ModelCatalog {

// Errors from the request reach the caller. The two command-line providers give an empty list,
// which candidates answers with the defaults.
QCoro::Task<QStringList> list(AIProvider provider, QString apiKey, QString baseURL) {
    switch (provider.value()) {
    case AIProvider::Anthropic: {
        QUrl url = HTTPCalls::formURL(ServiceAddresses::address(ServiceAddresses::Service::Anthropic) +
                                      QStringLiteral("/v1/models?limit=100"));
        if (!url.isValid())
            throw TransferError::badURL();
        HTTPHeaders headers;
        headers.insert(QStringLiteral("x-api-key"), apiKey);
        headers.insert(QStringLiteral("anthropic-version"), AnthropicAPI::apiVersion);
        auto task = HTTPCalls::getJSON(url, headers, ModelReplies::catalog);
        const QJsonObject reply = co_await std::move(task);
        QStringList ids;
        // Entries without a text id are skipped, and a reply without a "data" array gives an empty
        // list, not an error.
        for (const QJsonValue &entry : reply.value("data").toArray())
            if (entry.toObject().value("id").isString())
                ids.append(entry.toObject().value("id").toString());
        co_return ids;
    }
    case AIProvider::OpenAI: {
        const OpenAIChat chat(OpenAIChat::openAIBase(), apiKey);
        auto task = chat.listModels();
        co_return co_await std::move(task);
    }
    case AIProvider::OpenAICompatible: {
        const OpenAIChat chat(baseURL, apiKey);
        auto task = chat.listModels();
        co_return co_await std::move(task);
    }
    case AIProvider::Gemini: {
        const GeminiChat chat(apiKey);
        auto task = chat.listModels();
        co_return co_await std::move(task);
    }
    // Speaks the same protocol as Gemini, but to the account server's address.
    case AIProvider::Hosted: {
        const GeminiChat chat(apiKey, std::nullopt,
                              ServiceAddresses::address(ServiceAddresses::Service::AccountServer) + QStringLiteral("/v1beta"));
        auto task = chat.listModels();
        co_return co_await std::move(task);
    }
    case AIProvider::ClaudeCode:
    case AIProvider::Cursor:
        break;
    }
    co_return QStringList();
}

// Matches anywhere in the lower-cased id, so "gpt-4o-mini-tts" is refused for its "tts".
bool isChatModel(const QString &id) {
    static const QStringList excluded{"embed",  "image", "tts",   "audio",  "realtime", "transcribe",
                                      "moderation", "search", "vision", "live", "veo",  "imagen",
                                      "aqa",    "learnlm", "gemma", "computer-use", "robotics", "thinking-exp"};
    const QString lower = id.toLower();
    return std::none_of(excluded.begin(), excluded.end(), [&](const QString &w) { return lower.contains(w); });
}

// Higher means preferred. "claude-3-5-haiku-latest" scores 1000 + 30 + 5 = 1035, and
// "gemini-2.5-pro-preview" scores 25 - 3 = 22.
double rank(const QString &id) {
    const QString s = id.toLower();
    double r = (s.endsWith(u"-latest") || s.endsWith(u":latest")) ? 1000 : 0;

    QList<double> numbers;
    // Dashes separate numbers, dots do not. Values of 100 and up are ignored, so in
    // "-4-5-20250929" only 4 and 5 count.
    const auto takeRun = [&](const QString &run) {
        for (const QString &piece : run.split(u'-', Qt::SkipEmptyParts)) {
            bool ok = false;
            const double value = piece.toDouble(&ok);
            if (ok && value < 100)
                numbers.append(value);
        }
    };
    QString run;
    for (const QChar c : s) {
        if (c.isDigit() || c.category() == QChar::Number_Letter || c.category() == QChar::Number_Other || c == u'.' ||
            c == u'-') {
            run += c;
        } else if (!run.isEmpty()) {
            takeRun(run);
            run.clear();
        }
    }
    // Handles an id that ends in a number, such as "gpt-5", where no letter follows to close the
    // run.
    if (!run.isEmpty())
        takeRun(run);
    if (!numbers.isEmpty()) {
        r += 10 * numbers[0];
        // Reads a second number as the minor version only after a whole first one, so "3-5" and
        // "3.5" both score 35.
        if (numbers.size() >= 2 && numbers[0] == std::floor(numbers[0]) && numbers[1] < 10)
            r += numbers[1];
    }
    if (s.contains(u"preview") || s.contains(u"exp"))
        r -= 3;
    // Half a point is less than one minor step: a dated 4-5 scores 44.5, below the undated 45 but
    // above 44 for 4-4.
    static const QRegularExpression fourDigits(QStringLiteral("\\d{4}"), QRegularExpression::UseUnicodePropertiesOption);
    if (fourDigits.match(s).hasMatch())
        r -= 0.5;
    return r;
}

QStringList chatModels(const QStringList &ids) {
    QStringList out;
    for (const QString &id : ids)
        if (isChatModel(id))
            out.append(id);
    // Equal ranks fall back to text order, so the result does not depend on the order of the
    // input.
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) {
        const double ra = rank(a), rb = rank(b);
        if (ra != rb)
            return ra > rb;
        return a < b;
    });
    return out;
}

namespace {
// Unlike chatModels, keeps equally ranked ids in the order the provider listed them.
QStringList rankedStable(QStringList ids) {
    std::stable_sort(ids.begin(), ids.end(), [](const QString &a, const QString &b) { return rank(a) > rank(b); });
    return ids;
}
} // namespace

Candidates candidates(AIProvider provider, const QStringList &ids) {
    const AIProvider::Models defaults = provider.defaultModels();
    if (ids.isEmpty() || provider == AIProvider::ClaudeCode || provider == AIProvider::Cursor ||
        provider == AIProvider::Hosted)
        return {{defaults.fast}, {defaults.smart}};
    Candidates out;
    // No family words are assumed for these services: both lists hold the same chat models in the
    // service's own order, unranked.
    if (provider == AIProvider::OpenAICompatible) {
        for (const QString &id : ids)
            if (isChatModel(id))
                out.fast.append(id);
        out.smart = out.fast;
        return out;
    }
    for (const QString &id : ids) {
        if (!isChatModel(id))
            continue;
        // An id may land in neither list: "gpt-5-mini" is fast and "gpt-5" smart, but "gpt-5-nano"
        // is dropped. These tests are case-sensitive, unlike isChatModel.
        bool fast = false, smart = false;
        switch (provider.value()) {
        case AIProvider::Anthropic:
            fast = id.contains(u"haiku");
            smart = id.contains(u"sonnet");
            break;
        case AIProvider::OpenAI:
            fast = id.startsWith(u"gpt") && id.contains(u"mini");
            smart = id.startsWith(u"gpt") && !id.contains(u"mini") && !id.contains(u"nano");
            break;
        case AIProvider::Gemini:
            fast = id.contains(u"flash") && !id.contains(u"lite");
            smart = id.contains(u"pro");
            break;
        default:
            break;
        }
        if (fast)
            out.fast.append(id);
        if (smart)
            out.smart.append(id);
    }
    out.fast = rankedStable(out.fast);
    out.smart = rankedStable(out.smart);
    return out;
}

// Each side falls back by itself: if only haiku models are listed, fast comes from the list and
// smart from the defaults.
AIProvider::Models choose(AIProvider provider, const QStringList &ids) {
    const Candidates c = candidates(provider, ids);
    const AIProvider::Models defaults = provider.defaultModels();
    return {c.fast.isEmpty() ? defaults.fast : c.fast.first(), c.smart.isEmpty() ? defaults.smart : c.smart.first()};
}

} // namespace ModelCatalog

} // namespace doduvadiv
