#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

namespace doduvadiv {

// One term the spotting model proposes for the live transcript.
struct TermCandidate {
    QString term;
    qint64 unfamiliarity = 50; // 0-100
    QString reason;
    QString explanation;
    bool needsWorkspaceLookup = false;
    std::optional<QString> source; // "glossary" or "general" as asked
    std::optional<QString> heard;  // the transcribed words when they differ

    TermCandidate() = default;
    TermCandidate(QString term, qint64 unfamiliarity, QString reason, QString explanation, bool needsWorkspaceLookup,
                  std::optional<QString> source)
        : term(std::move(term)), unfamiliarity(unfamiliarity), reason(std::move(reason)),
          explanation(std::move(explanation)), needsWorkspaceLookup(needsWorkspaceLookup), source(std::move(source)) {}

    // Lenient: only a missing or non-text "term" throws DecodeError.
    static TermCandidate fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const TermCandidate &) const = default;
};

} // namespace doduvadiv
