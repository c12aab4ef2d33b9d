/*
 * Gets a meeting's context pack from a model reply and keeps it in a cache file for reuse. Nothing
 * in build() looks for a usable cached pack, so a caller that wants to save a request asks
 * cached() first. build() decodes the reply, stamps it with the current time and saves it through
 * encode(); cached() reads that text back and judges its age by the same stamp. A failed save is
 * only logged, and the pack is still returned.
 */
#include "hints/ContextPackBuilder.h"

#include "base/Clock.h"
#include "base/EventLog.h"
#include "base/JSON.h"
#include "llm/JSONExtract.h"
#include "llm/Prompts.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace doduvadiv {

namespace {
// Cuts the brackets off the compact array, so ["a"] becomes "a" with its quotes kept.
QByteArray quoted(const QString &text) {
    // A one-element array is the simplest way to get Qt's string escaping.
    const QByteArray a = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return a.mid(1, a.size() - 2);
}

// `indent` is that of the line holding the key: items go four spaces deeper and the closing
// bracket lines up with the key.
QByteArray stringArray(const QStringList &items, const QByteArray &indent) {
    if (items.isEmpty())
        return "[]";
    QByteArray out = "[\n";
    for (qsizetype i = 0; i < items.size(); ++i) {
        out += indent + "    " + quoted(items.at(i));
        // JSON allows no comma after the last item, so only the items before it get one.
        out += i + 1 < items.size() ? ",\n" : "\n";
    }
    return out + indent + "]";
}
} // namespace

QByteArray ContextPackBuilder::encode(const ContextPack &pack) {
    QByteArray out = "{\n";
    out += "    \"meetingTitle\": " + quoted(pack.meetingTitle) + ",\n";
    out += "    \"attendees\": " + stringArray(pack.attendees, "    ") + ",\n";
    out += "    \"summary\": " + quoted(pack.summary) + ",\n";
    out += "    \"glossary\": ";
    if (pack.glossary.empty()) {
        out += "[]";
    } else {
        out += "[\n";
        for (size_t i = 0; i < pack.glossary.size(); ++i) {
            const GlossaryEntry &e = pack.glossary[i];
            out += "        {\n";
            out += "            \"term\": " + quoted(e.term) + ",\n";
            out += "            \"meaning\": " + quoted(e.meaning) + ",\n";
            // An entry without a source leaves the key out. The comma is still right, because
            // userKnows follows in both cases.
            if (e.source)
                out += "            \"source\": " + quoted(*e.source) + ",\n";
            out += QByteArray("            \"userKnows\": ") + (e.userKnows ? "true" : "false") + "\n";
            out += i + 1 < pack.glossary.size() ? "        },\n" : "        }\n";
        }
        out += "    ]";
    }
    out += ",\n";
    // cached() parses this date strictly and ignores the whole file if that fails, so the format
    // must stay one that parseDate accepts.
    out += "    \"builtAt\": " + quoted(JSON::formatDate(pack.builtAt)) + "\n";
    out += "}\n";
    return out;
}

std::optional<ContextPack> ContextPackBuilder::cached() const {
    const JSON::FileRead read = JSON::readFile(cacheURL);
    // A file that can't be read or holds no object counts as no cache, not as an error.
    if (read.status != JSON::ReadStatus::Ok || !read.document.isObject())
        return std::nullopt;
    const QJsonObject object = read.document.object();
    // The reader falls back to "now" for a missing or odd date; a cache
    // without a real build time is not trusted.
    const auto builtAt = JSON::parseDate(object.value(QStringLiteral("builtAt")).toString(), JSON::DateForm::Strict);
    if (!builtAt)
        return std::nullopt;
    ContextPack pack;
    try {
        pack = ContextPack::fromJson(object);
    } catch (const Error &) {
        return std::nullopt;
    }
    pack.builtAt = *builtAt;
    // With maxAge 600, a pack built 599.5 s ago is returned and one built exactly 600 s ago is
    // not. A build time in the future gives a negative age and passes.
    const double age = double(builtAt->msecsTo(Clock::shared()->now())) / 1000.0;
    if (age < maxAge)
        return pack;
    return std::nullopt;
}

QCoro::Task<ContextPack> ContextPackBuilder::build(std::optional<QString> meetingHint, UserProfile profile,
                                                   CancelToken cancel) const {
    // Copies kept in the coroutine: after the co_await nothing reads the builder's members, so it
    // may be gone by then.
    const LLMRunnerPtr runner = llm;
    const QString cache = cacheURL;
    // Built in its own statement: GCC 12 mishandles temporaries across a co_await.
    auto call = runner->run(Prompts::contextPack(meetingHint, profile), LLMMode::Workspace, cancel);
    const QString reply = co_await std::move(call);
    ContextPack pack = JSONExtract::decode<ContextPack>(reply, QStringLiteral("ContextPack"),
                                                        [](const QJsonValue &value) {
                                                            if (!value.isObject())
                                                                throw DecodeError(QStringLiteral("not an object"));
                                                            return ContextPack::fromJson(value);
                                                        });
    // Overrides any build time in the reply; the age counts from the reply's arrival, not from the
    // request.
    pack.builtAt = Clock::shared()->now();
    if (!JSON::beforeSave(cache, JSON::readFile(cache).status == JSON::ReadStatus::Unreadable))
        co_return pack;
    if (auto problem = JSON::writeBytes(cache, encode(pack)))
        EventLog::writeShared(
            QStringLiteral("error: couldn't save %1: %2").arg(QFileInfo(cache).fileName(), *problem));
    co_return pack;
}

} // namespace doduvadiv
