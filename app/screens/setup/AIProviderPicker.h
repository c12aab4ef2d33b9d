#pragma once

#include "widgets/ScreenTable.h"
#include "llm/AIProvider.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace doduvadiv {
class AppModel;
class ProviderSettings;
}

namespace doduvadiv::app {

class ProviderCard;

// Where the user chooses the language-model back end and makes it usable:
// the key, the compatible service and its address, the two models and a
// real check of the back end. The same view is the setup's AI step and the
// settings' provider area. Everything it changes is the provider settings';
// the view keeps only what is typed and the last check's result. Main thread.
class AIProviderPicker : public QWidget {
    Q_OBJECT

public:
    static inline const QString readyText = QStringLiteral("Ready");
    static inline const QString connectedText = QStringLiteral("Connected.");
    static inline const QString keySavedPlaceholder = QStringLiteral("Key saved. Paste a new one to replace it");

    AIProviderPicker(AppModel &model, const ScreenTable &screens, QWidget *parent = nullptr);
    ~AIProviderPicker() override;

    // The card's action: chooses the provider (also when it is chosen already),
    // forgets the typed key and the message, fills an empty compatible address.
    void select(AIProvider provider);
    // The service menu's action: the preset's name, and its address when it has one.
    void applyPreset(const QString &name);

    // The page behind "Get an API key" for a provider; absent when it has none.
    std::optional<QString> keyURL(AIProvider provider) const;

    // View state, for the screens' tests.
    bool checking() const { return m_checking; }
    std::optional<QString> message() const { return m_message; }
    bool ok() const { return m_ok; }
    QString key() const { return m_key; }
    // The status line's text ("" when it shows nothing).
    QString statusText() const;

Q_SIGNALS:
    // A check started here has ended (its result is in message() and ok()).
    void checkFinished();

protected:
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    using Work = std::function<QCoro::Task<std::optional<QString>>()>;

    ProviderSettings *providers() const;
    void buildDetails();
    QWidget *keyRow(AIProvider provider, const QString &placeholder);
    QWidget *modelFields();
    QLabel *linkLabel(const QString &text, const QString &url);
    void refreshCards();
    void refreshModelFields();
    void refreshKeyRow();
    void refreshBaseURLProblem();
    void refreshStatus();
    void refreshButtons();
    void loadModels(bool force);
    void setModel(const QString &tier, const QString &id);
    void run(Work work);
    void verify();
    void checkClaudeCode();
    void checkCursor();
    // Stores a typed base URL that waits for its pause.
    void flushBaseURL();
    void storeBaseURL();
    void setKey(const QString &key);

    QPointer<AppModel> m_model;
    const ScreenTable &m_screens;
    QString m_key;
    bool m_checking = false;
    std::optional<QString> m_message;
    bool m_ok = false;

    QList<ProviderCard *> m_cards;
    QWidget *m_details = nullptr;
    QVBoxLayout *m_detailsLayout = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_statusIcon = nullptr;
    QWidget *m_statusRow = nullptr;
    // Parts of the details box (absent when the chosen provider has none).
    QPointer<QLineEdit> m_keyField;
    QPointer<QPushButton> m_checkButton;
    QPointer<QComboBox> m_service;
    QPointer<QLineEdit> m_baseURL;
    QPointer<QLabel> m_baseURLProblem;
    QPointer<QLabel> m_keyElsewhere;
    QPointer<QLabel> m_keyLink;
    struct ModelField {
        QPointer<QComboBox> menu;
        QPointer<QLineEdit> text;
    };
    ModelField m_fast;
    ModelField m_smart;
    QTimer *m_baseURLPause = nullptr;
};

} // namespace doduvadiv::app
