#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

namespace doduvadiv {

class ProviderSettings;
class Runners;

// Translates a text for the text views' translate menu through the hints
// runner, without the reply-language wrapper. Main thread.
class Translator : public QObject {
    Q_OBJECT

public:
    static inline const QString noAIForTranslation = QStringLiteral("Connect an AI first (Profile & Settings › AI).");
    static inline const QString emptyTranslation = QStringLiteral("The AI returned no translation. Try again.");

    Translator(ProviderSettings *providers, const Runners *runners, QObject *parent = nullptr);

    // The text in another language (as named in the translate menu), trimmed.
    // Throws an Error whose description is the text to show.
    QCoro::Task<QString> translation(QString text, QString language) const;

private:
    ProviderSettings *m_providers;
    const Runners *m_runners;
};

} // namespace doduvadiv
