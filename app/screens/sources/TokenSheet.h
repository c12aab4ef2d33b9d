#pragma once

#include <QDialog>
#include <QPointer>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace doduvadiv {
class MCPSourcesState;
}

namespace doduvadiv::app {

// Connects one catalog service with a pasted access token or through the
// user's own OAuth app. Window-modal over the screen; its fields live in the
// screen's state, which it closes and clears before anything connects. Main thread.
class TokenSheet : public QDialog {
    Q_OBJECT
public:
    static inline const QString storedOnly =
        QStringLiteral("Stored only in your computer's keyring. Doduvadiv only calls read-only tools.");

    TokenSheet(MCPSourcesState *state, QWidget *parent = nullptr);

    QLineEdit *tokenField() const { return m_token; }
    QLineEdit *clientIDField() const { return m_clientID; }
    QLineEdit *clientSecretField() const { return m_clientSecret; }
    QPushButton *connectButton() const { return m_connect; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *modeButton(bool ownApp) const;
    // The texts shown, for tests.
    QStringList shownTexts() const;

private:
    void follow();

    QPointer<MCPSourcesState> m_state;
    QButtonGroup *m_mode;
    QStackedWidget *m_pages;
    QLineEdit *m_token;
    QLineEdit *m_clientID;
    QLineEdit *m_clientSecret;
    QPushButton *m_connect;
    QPushButton *m_cancel;
};

// "Add a custom server": by address or by a local command line, with an
// optional token; a hint above it when a catalog service needs the company's
// own address. Its fields live in the screen's state. Main thread.
class CustomServerForm : public QWidget {
    Q_OBJECT
public:
    static inline const QString addressPrompt =
        QStringLiteral("URL (https://…/mcp) or a local command (npx -y some-mcp-server)");

    CustomServerForm(MCPSourcesState *state, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *addressField() const { return m_address; }
    QLineEdit *tokenField() const { return m_token; }
    QPushButton *connectButton() const { return m_connect; }
    QPushButton *disclosure() const { return m_disclosure; }
    QLabel *hint() const { return m_hint; }
    bool expanded() const;

private:
    void follow();

    QPointer<MCPSourcesState> m_state;
    QPushButton *m_disclosure;
    QWidget *m_body;
    QLabel *m_hint;
    QLineEdit *m_name;
    QLineEdit *m_address;
    QLineEdit *m_token;
    QPushButton *m_connect;
};

} // namespace doduvadiv::app
