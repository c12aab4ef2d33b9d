#pragma once

#include "llm/AIProvider.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace doduvadiv {

// A ready-made OpenAI-compatible service for the provider picker.
struct CompatiblePreset {
    QString name;    // display name and identity
    QString baseURL; // empty for the custom entry
    bool needsKey = false;
    std::optional<QString> keyURL;

    QString id() const { return name; }
    static const QList<CompatiblePreset> &all();

    friend bool operator==(const CompatiblePreset &, const CompatiblePreset &) = default;
};

size_t qHash(const CompatiblePreset &preset, size_t seed = 0) noexcept;

// Which models a provider offers, which of them can chat, and which to use.
namespace ModelCatalog {

struct Candidates {
    QStringList fast;
    QStringList smart;
};

// The model ids the provider lists, in its order. Errors of the HTTP calls
// pass through; command-line providers give an empty list without a request.
QCoro::Task<QStringList> list(AIProvider provider, QString apiKey, QString baseURL);

bool isChatModel(const QString &id);
// Higher means newer or preferred, from the id alone.
double rank(const QString &id);
// The chat models, highest rank first, equal ranks by id.
QStringList chatModels(const QStringList &ids);
Candidates candidates(AIProvider provider, const QStringList &ids);
AIProvider::Models choose(AIProvider provider, const QStringList &ids);

} // namespace ModelCatalog

} // namespace doduvadiv
