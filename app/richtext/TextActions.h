#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace doduvadiv::app {

// One extra context-menu item a screen attaches to a text (for example on a chat message).
struct MessageAction {
    QString title;
    std::function<void()> run;
};

// The shared state behind the text context menus: the pending request to fix a
// misheard word, the pending translation request, and a weak reference to the
// current app model. One instance for the process; main thread only.
class TextActions : public QObject {
    Q_OBJECT
public:
    enum class Origin { Main, Panel };

    struct Fix {
        QUuid id;
        QString selection;
        QString sentence;
        std::optional<QUuid> meetingID;
        QString meetingTitle;
        Origin origin = Origin::Main;
        bool operator==(const Fix &other) const = default;
    };

    struct Translation {
        QUuid id;
        QString text;
        QString language;
        Origin origin = Origin::Main;
        bool operator==(const Translation &other) const = default;
    };

    static const QStringList &languages();
    static TextActions &shared();

    const std::optional<Fix> &fix() const { return m_fix; }
    void setFix(std::optional<Fix> fix);
    const std::optional<Translation> &translation() const { return m_translation; }
    void setTranslation(std::optional<Translation> translation);

    // The AI's guess at what misheard words were.
    struct Suggestion {
        QString correct;
        QStringList alternatives;
        QString why;
        bool operator==(const Suggestion &other) const = default;
    };

    // What the text views use of the app model, which this library cannot see.
    struct ModelAccess {
        // Throws an Error whose description is the text to show.
        std::function<QCoro::Task<QString>(QString text, QString language)> translation;
        // The connected AI's name, empty when none is chosen.
        std::function<QString()> providerName;
        // None when no AI answers or its reply holds no suggestion; never throws.
        std::function<QCoro::Task<std::optional<Suggestion>>(QString heard, QString sentence, QString meetingTitle)>
            suggestCorrection;
        // Fixes the meeting (none: the live one) and remembers the pair when asked.
        std::function<void(QString heard, QString correct, std::optional<QString> meetingID, bool remember)>
            applyCorrection;
        // A fresh Ask chat about the meeting (or none), asked the question in the main window.
        std::function<void(QString question, std::optional<QString> meetingID)> ask;
    };

    // A translation through the model, or the text of its failure.
    struct TranslationOutcome {
        std::optional<QString> translation;
        QString error;
    };
    static QCoro::Task<TranslationOutcome> settledTranslation(QString text, QString language);

    // The app model, held weakly: none once that model is gone.
    QObject *model() const { return m_model.data(); }
    const ModelAccess &access() const { return m_access; }
    void setModel(QObject *model, ModelAccess access = {}) {
        m_model = model;
        m_access = std::move(access);
    }

Q_SIGNALS:
    void fixChanged();
    void translationChanged();

private:
    TextActions() = default;
    std::optional<Fix> m_fix;
    std::optional<Translation> m_translation;
    QPointer<QObject> m_model;
    ModelAccess m_access;
};

// What a text view knows about the text it shows; decides its context menu.
struct TextSource {
    std::optional<QUuid> meetingID;
    QString meetingTitle;
    bool correctable = false;
    TextActions::Origin origin = TextActions::Origin::Main;
    QList<MessageAction> messageActions;
};

// The target language to preselect: the stored "translateLanguage" when it is
// one of the languages, else one picked from the application's language.
class TranslateDefaults {
public:
    static QString language();
    static QString language(const QString &appLanguageCode);
};

} // namespace doduvadiv::app
