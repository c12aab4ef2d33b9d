#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace doduvadiv {

// What the agent found out about one person ("people.json", through
// JSONListStore<PersonNote>), and the reading of its Markdown back into the
// labelled sections the person screens show. Plain value; any thread.
struct PersonNote {
    struct Section {
        QString label;     // "Role", "Works on" or "With you"
        QStringList items; // never empty
        bool operator==(const Section &) const = default;
    };

    QString id;    // the person key: lower-cased e-mail, or normalised name
    QString name;  // display name when gathered
    QString about; // the agent's Markdown reply, trimmed
    QDateTime gatheredAt;

    PersonNote() = default;
    PersonNote(QString id, QString name, QString about, QDateTime gatheredAt)
        : id(std::move(id)), name(std::move(name)), about(std::move(about)), gatheredAt(std::move(gatheredAt)) {}

    // The labelled parts of `about`, in text order; text before the first label is ignored.
    std::vector<Section> sections() const;
    // The first Role item without its bracketed sources; absent when empty.
    std::optional<QString> role() const;

    // A section body as points: its lines when there are two or more, else
    // the prose cut after each source and at sentence ends.
    static QStringList points(const QString &body);
    // One line without surrounding space and leading bullet characters.
    static QString clean(const QString &line);

    // Strict: all four keys required; throws DecodeError.
    static PersonNote fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const PersonNote &) const = default;
};

} // namespace doduvadiv
