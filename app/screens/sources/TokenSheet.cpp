/*
 * Provides two forms for connecting a server: a dialog for one catalog entry and a collapsible
 * form for a custom server. What the user types goes into MCPSourcesState through editSheet or
 * editCustom, and the state's change signals call follow, which shows the stored values again. The
 * buttons also just call the state, so the dialog ends when follow finds a sheet without an entry.
 * User input is taken from signals that programmatic changes do not emit, which keeps this circle
 * from feeding itself.
 */
#include "screens/sources/TokenSheet.h"

#include "model/sources/MCPSourcesState.h"
#include "widgets/SettingsForm.h"
#include "widgets/CardParts.h"
#include "widgets/LinkOpener.h"
#include "widgets/LogoView.h"
#include "widgets/TextStyles.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
// The placeholder is also the accessible name, because the field has no label beside it. A secret
// field masks what is typed.
QLineEdit *field(const QString &placeholder, bool secret, QWidget *parent) {
    auto *edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    edit->setAccessibleName(placeholder);
    if (secret)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// Writes the field's text into the state as typed (blanks count).
void bindText(QLineEdit *edit, QPointer<MCPSourcesState> state, QString MCPSourcesState::Sheet::*member) {
    // textEdited fires for user input but not for setText, so text shown by follow is not written
    // back. The field is the context object, so the connection ends with it; the state may be
    // destroyed first, hence the test.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [state, member](const QString &text) {
        if (state)
            state->editSheet([&](MCPSourcesState::Sheet &sheet) { sheet.*member = text; });
    });
}

// Leaves a field alone when its text already matches. setText moves the cursor to the end, so
// without the test a user typing in the middle of a word could lose their place when the state
// reports that same edit.
void showText(QLineEdit *edit, const QString &text) {
    if (edit->text() != text) {
        const QSignalBlocker quiet(edit);
        edit->setText(text);
    }
}
} // namespace

// The state must be non-null and its sheet must already have an entry, since the title, the texts
// and the link are built once from it. The dialog serves that one entry; follow later updates only
// the mode, the fields and the Connect button.
TokenSheet::TokenSheet(MCPSourcesState *state, QWidget *parent) : QDialog(parent), m_state(state) {
    setWindowModality(Qt::WindowModal);
    const CatalogEntry entry = *state->sheet().entry;
    setWindowTitle(QStringLiteral("Connect %1").arg(entry.name));
    setFixedWidth(480);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);

    auto *title = new QHBoxLayout;
    title->setSpacing(10);
    title->addWidget(new LogoView(entry.id, entry.name, 32, this));
    title->addWidget(CardParts::text(QStringLiteral("Connect %1").arg(entry.name), Fonts::system(17, QFont::DemiBold),
                                     NamedColors::color(NamedColor::Label, palette()), false, this));
    title->addStretch(1);
    column->addLayout(title);

    // The note is added only when the state finds a Claude connector for this entry, and it tells
    // the user that a token is not needed.
    if (const std::optional<MCPSource> connector = state->claudeConnector(entry)) {
        const QColor green = NamedColors::color(NamedColor::Green, palette());
        auto *note = new QHBoxLayout;
        note->setSpacing(6);
        note->addWidget(CardParts::symbol(QStringLiteral("checkmark.circle.fill"), 14, green, this), 0, Qt::AlignTop);
        note->addWidget(CardParts::text(
                            QStringLiteral("%1 is already connected in Claude, so hints can use it with no token.")
                                .arg(connector->displayName()),
                            TextStyles::callout(), green, true, this),
                        1);
        column->addLayout(note);
    }

    auto *modes = new QHBoxLayout;
    modes->setSpacing(0);
    m_mode = new QButtonGroup(this);
    // Button ids match the page indexes of m_pages: 0 is the access token and 1 the user's own
    // app. The click handler, modeButton and follow depend on this order.
    int id = 0;
    for (const QString &text : {QStringLiteral("Access token"), QStringLiteral("Sign in with your own app")}) {
        auto *button = new QPushButton(text, this);
        button->setCheckable(true);
        m_mode->addButton(button, id++);
        modes->addWidget(button);
    }
    modes->addStretch(1);
    column->addLayout(modes);

    m_pages = new QStackedWidget(this);
    auto *tokenPage = new QWidget(m_pages);
    auto *tokenColumn = new QVBoxLayout(tokenPage);
    tokenColumn->setContentsMargins(0, 0, 0, 0);
    tokenColumn->setSpacing(8);
    // Help text is shown only for entries whose auth kind is Token; for the others the page has
    // just the field.
    if (entry.auth.kind == CatalogEntry::Auth::Kind::Token)
        tokenColumn->addWidget(toneText(entry.auth.help, TextStyles::callout(), NamedColor::SecondaryLabel, true, tokenPage));
    m_token = field(QStringLiteral("Access token"), true, tokenPage);
    tokenColumn->addWidget(m_token);
    tokenColumn->addStretch(1);
    m_pages->addWidget(tokenPage);

    auto *appPage = new QWidget(m_pages);
    auto *appColumn = new QVBoxLayout(appPage);
    appColumn->setContentsMargins(0, 0, 0, 0);
    appColumn->setSpacing(8);
    appColumn->addWidget(toneText(
        QStringLiteral("%1 only allows sign-in through apps registered with it. Register one once (an admin can share "
                       "it with the team), add the redirect URL http://127.0.0.1 (any port), then paste its client ID "
                       "and secret.")
            .arg(entry.name),
        TextStyles::callout(), NamedColor::SecondaryLabel, true, appPage));
    if (entry.appSetupURL) {
        const QUrl setup(*entry.appSetupURL, QUrl::StrictMode);
        // The link needs an absolute URL. An address such as "example.com/apps" parses as a valid
        // relative URL with no scheme, so no button is made for it.
        if (setup.isValid() && !setup.scheme().isEmpty()) {
            auto *link = new QPushButton(QStringLiteral("Register an app with %1").arg(entry.name), appPage);
            link->setFlat(true);
            link->setCursor(Qt::PointingHandCursor);
            // A flat button draws its caption in the ButtonText role, so that role is changed to
            // make it look like a link.
            QPalette linkColors = link->palette();
            linkColors.setColor(QPalette::ButtonText, NamedColors::color(NamedColor::Link, linkColors));
            link->setPalette(linkColors);
            connect(link, &QPushButton::clicked, this, [setup] { LinkOpener::open(setup); });
            appColumn->addWidget(link, 0, Qt::AlignLeft);
        }
    }
    m_clientID = field(QStringLiteral("Client ID"), false, appPage);
    m_clientSecret = field(QStringLiteral("Client secret (if the service gives one)"), true, appPage);
    appColumn->addWidget(m_clientID);
    appColumn->addWidget(m_clientSecret);
    if (!entry.scopes.isEmpty())
        appColumn->addWidget(toneText(QStringLiteral("Read-only permissions requested: %1").arg(entry.scopes.join(", ")),
                                      TextStyles::caption(), NamedColor::SecondaryLabel, true, appPage));
    m_pages->addWidget(appPage);
    column->addWidget(m_pages);

    column->addWidget(toneText(storedOnly, TextStyles::caption(), NamedColor::SecondaryLabel, true, this));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_connect = new QPushButton(this);
    // Return in a text field presses this button, and does nothing while follow has it disabled.
    m_connect->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_connect);
    column->addLayout(buttons);

    QPointer<MCPSourcesState> guarded(state);
    bindText(m_token, guarded, &MCPSourcesState::Sheet::token);
    bindText(m_clientID, guarded, &MCPSourcesState::Sheet::clientID);
    bindText(m_clientSecret, guarded, &MCPSourcesState::Sheet::clientSecret);
    // idClicked comes from user clicks only, so the setChecked call in follow does not write the
    // mode back to the state.
    connect(m_mode, &QButtonGroup::idClicked, this, [this](int mode) {
        if (m_state)
            m_state->editSheet([&](MCPSourcesState::Sheet &sheet) { sheet.useOwnApp = mode == 1; });
    });
    // Cancel does not close the dialog itself: the state clears the sheet, and follow then ends
    // the dialog.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->closeTokenSheet();
    });
    connect(m_connect, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->connectSheet();
    });
    // Closing the window is Cancel.
    connect(this, &QDialog::rejected, this, [this] {
        // Escape and the window's close button arrive here as rejected. The entry test skips a
        // sheet that the state has already closed.
        if (m_state && m_state->sheet().entry)
            m_state->closeTokenSheet();
    });
    connect(state, &MCPSourcesState::sheetChanged, this, &TokenSheet::follow);
    // The first call selects the mode and its page and gives the Connect button its caption, which
    // it was created without.
    follow();
}

// The cast holds because the constructor puts only QPushButtons into the group.
QPushButton *TokenSheet::modeButton(bool ownApp) const { return static_cast<QPushButton *>(m_mode->button(ownApp ? 1 : 0)); }

// Lists the labels first and then the buttons, not in screen order. isVisibleTo leaves out the
// stacked page that is not current, yet works before the dialog itself has been shown.
QStringList TokenSheet::shownTexts() const {
    QStringList texts;
    for (const QLabel *label : findChildren<QLabel *>())
        if (label->isVisibleTo(this) && !label->text().isEmpty())
            texts.append(label->text());
    for (const QPushButton *button : findChildren<QPushButton *>())
        if (button->isVisibleTo(this))
            texts.append(button->text());
    return texts;
}

// Copies the sheet into the widgets, or ends the dialog once the entry is gone. It ends with
// Accepted even after Cancel, so that rejected is not emitted and its handler does not ask the
// state to close again; callers cannot read success from the result.
void TokenSheet::follow() {
    if (!m_state)
        return;
    const MCPSourcesState::Sheet &sheet = m_state->sheet();
    if (!sheet.entry) {
        // Closed and cleared by the state: the window goes.
        done(QDialog::Accepted);
        return;
    }
    m_mode->button(sheet.useOwnApp ? 1 : 0)->setChecked(true);
    m_pages->setCurrentIndex(sheet.useOwnApp ? 1 : 0);
    showText(m_token, sheet.token);
    showText(m_clientID, sheet.clientID);
    showText(m_clientSecret, sheet.clientSecret);
    m_connect->setText(sheet.useOwnApp ? QStringLiteral("Sign in") : QStringLiteral("Connect"));
    m_connect->setEnabled(sheet.canConnect());
}

// Works like the dialog but stays on the screen, so the state also holds whether it is open.
// follow runs once at the end to show whatever the state already has, such as text typed earlier.
CustomServerForm::CustomServerForm(MCPSourcesState *state, QWidget *parent) : QWidget(parent), m_state(state) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_disclosure = new QPushButton(QStringLiteral("Add a custom server"), this);
    m_disclosure->setFlat(true);
    m_disclosure->setCheckable(true);
    m_disclosure->setStyleSheet(QStringLiteral("text-align: left;"));
    column->addWidget(m_disclosure, 0, Qt::AlignLeft);
    m_body = new QWidget(this);
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 6, 0, 0);
    body->setSpacing(8);
    m_hint = toneText(QString(), TextStyles::callout(), NamedColor::SecondaryLabel, true, m_body);
    body->addWidget(m_hint);
    m_name = field(QStringLiteral("Name"), false, m_body);
    m_address = field(addressPrompt, false, m_body);
    m_token = field(QStringLiteral("Access token (optional)"), true, m_body);
    body->addWidget(m_name);
    body->addWidget(m_address);
    body->addWidget(m_token);
    auto *row = new QHBoxLayout;
    m_connect = new QPushButton(QStringLiteral("Connect"), m_body);
    row->addWidget(m_connect);
    row->addWidget(toneText(QStringLiteral("Servers that support it open a browser sign-in automatically."),
                            TextStyles::caption(), NamedColor::SecondaryLabel, false, m_body));
    row->addStretch(1);
    body->addLayout(row);
    column->addWidget(m_body);

    // Does for the Custom struct what bindText does for Sheet: the member pointer says which
    // string an edit goes to.
    auto bind = [this](QLineEdit *edit, QString MCPSourcesState::Custom::*member) {
        connect(edit, &QLineEdit::textEdited, this, [this, member](const QString &text) {
            if (m_state)
                m_state->editCustom([&](MCPSourcesState::Custom &custom) { custom.*member = text; });
        });
    };
    bind(m_name, &MCPSourcesState::Custom::name);
    bind(m_address, &MCPSourcesState::Custom::address);
    bind(m_token, &MCPSourcesState::Custom::token);
    // clicked passes the new checked state and is not emitted by setChecked, so follow can set the
    // button without another write to the state.
    connect(m_disclosure, &QPushButton::clicked, this, [this](bool open) {
        if (m_state)
            m_state->editCustom([&](MCPSourcesState::Custom &custom) { custom.expanded = open; });
    });
    connect(m_connect, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->addCustom();
    });
    connect(state, &MCPSourcesState::customChanged, this, &CustomServerForm::follow);
    follow();
}

// isHidden reports the body's own flag, so the answer is right even while the window around it is
// not shown; isVisible would then be false.
bool CustomServerForm::expanded() const { return !m_body->isHidden(); }

// Sets each widget from the state, including the arrow in the caption, so the button and the body
// agree on whether the form is open.
void CustomServerForm::follow() {
    if (!m_state)
        return;
    const MCPSourcesState::Custom &custom = m_state->custom();
    m_disclosure->setChecked(custom.expanded);
    m_disclosure->setText((custom.expanded ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) +
                          QStringLiteral("Add a custom server"));
    m_body->setVisible(custom.expanded);
    // Without a hint the label is hidden as well as emptied, so it takes no space above the
    // fields.
    m_hint->setVisible(custom.hint.has_value());
    m_hint->setText(custom.hint.value_or(QString()));
    showText(m_name, custom.name);
    showText(m_address, custom.address);
    showText(m_token, custom.token);
    m_connect->setText(custom.adding ? QStringLiteral("Connecting…") : QStringLiteral("Connect"));
    // Only the address is required; name and token may be blank. The button is also off while
    // adding is set, which prevents a second request for the same server.
    m_connect->setEnabled(!custom.address.isEmpty() && !custom.adding);
}

} // namespace doduvadiv::app
