/*
 * Draws a team's single sign-on settings as one form section whose rows depend on the face that a
 * shared state object reports. Typing and clicking write to that state or start one of its
 * coroutines, and changes come back through its changed signal to follow(). A new face leads to
 * build(), which replaces the whole section; an unchanged one leads to sync(), which updates the
 * widgets in place. The typed texts and the "Copied" flags live in the state, so they outlast a
 * rebuild.
 */
#include "screens/teamsettings/SSOSettings.h"

#include "widgets/SettingsForm.h"

#include "model/AppModel.h"
#include "widgets/BusyIndicator.h"
#include "widgets/TeamProblemRow.h"
#include "widgets/TextStyles.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

using TeamSheetRules::SSOFace;

namespace {
// Copies as plain text: addresses are handed over, never opened.
void copyPlain(const QString &text) {
    QClipboard *board = QGuiApplication::clipboard();
    board->clear();
    board->setText(text);
}

// The parent may be null: build() passes none, and labelledRow() then adopts the label. The text
// can be selected by mouse as well as copied with the button beside it.
QLabel *monoText(const QString &text, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(TextStyles::callout().pointSizeF());
    l->setFont(mono);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setWordWrap(true);
    return l;
}

// "Label: value" with the value's own widgets after it.
QWidget *labelledRow(const QString &label, const QList<QWidget *> &values) {
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    QLabel *title = toneText(label, TextStyles::body(), NamedColor::Label, false, w);
    // A shared minimum width lines up the values of rows whose labels are shorter than this.
    title->setMinimumWidth(120);
    h->addWidget(title, 0, Qt::AlignTop);
    for (QWidget *v : values) {
        // The row takes ownership of values that were made without a parent. The first one gets
        // the spare width and the others none, so in {text, Copy} the text stretches and the
        // button keeps its size.
        v->setParent(w);
        h->addWidget(v, v == values.front() ? 1 : 0, Qt::AlignVCenter);
    }
    return w;
}

QLineEdit *formField(const QString &name, const QString &text, const QString &placeholder) {
    auto *f = new QLineEdit(text);
    // The visible label is a separate widget, so the field carries its name itself for screen
    // readers.
    f->setAccessibleName(name);
    f->setPlaceholderText(placeholder);
    return f;
}

QWidget *fieldRow(const QString &label, QLineEdit *field) { return labelledRow(label, {field}); }

// Looks texts up under the exact context "SSOSettings"; a translation filed under another context
// is not found, and the source text is shown.
QString ssoText(const char *text) { return QCoreApplication::translate("SSOSettings", text); }
} // namespace

// The order matters: the signal is connected and the first rows are built before loading starts,
// so a change reported early in the load finds m_face set and widgets to update. The token is read
// once, here, and handed to the state.
SSOSettings::SSOSettings(AppModel &model, const QString &workspace, QWidget *parent)
    : QWidget(parent), m_model(&model),
      m_state(std::make_shared<SSOState>(workspace, sessionToken(model.account()))),
      m_column(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("ssoSettings"));
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(m_state.get(), &SSOState::changed, this, &SSOSettings::follow);
    build();
    QCoro::connect(SSOState::load(m_state), m_state.get(), [] {});
}

// These three pass the shared state to the coroutine, not this widget, so the work does not depend
// on the widget staying alive. The empty callbacks are enough, as results are shown through the
// changed signal.
void SSOSettings::save(bool required) { QCoro::connect(SSOState::save(m_state, required), m_state.get(), [] {}); }
void SSOSettings::verifyDomain() { QCoro::connect(SSOState::verifyDomain(m_state), m_state.get(), [] {}); }
void SSOSettings::remove() { QCoro::connect(SSOState::remove(m_state), m_state.get(), [] {}); }

// Rebuilding would replace the field being typed in and lose its focus and cursor, so it is kept
// for a real change of face.
void SSOSettings::follow() {
    if (m_state->face() != m_face)
        build();
    else
        sync();
}

void SSOSettings::build() {
    m_face = m_state->face();
    // Edit and Cancel change the face from their own click: the old rows go later.
    if (m_section) {
        m_column->removeWidget(m_section);
        m_section->hide();
        m_section->deleteLater();
    }
    // The old widgets are about to be deleted, and sync() tests these pointers to learn what the
    // present face has. A widget pointer added to this class needs the same reset, unless, like
    // m_problem, it is set anew for every face.
    m_issuer = m_client = m_secret = nullptr;
    m_save = m_cancel = m_check = m_edit = m_remove = m_copy = nullptr;
    m_require = nullptr;
    m_status = nullptr;
    m_section = new FormSection(tr("Single sign-on"), this);
    m_section->setObjectName(QStringLiteral("section:Single sign-on"));
    m_column->addWidget(m_section);
    SSOState &s = *m_state;
    const std::optional<TeamTools::SSOSetup> &setup = s.setup();
    const auto add = [this](QWidget *row) {
        m_section->addRow(row);
        row->show();
    };

    if (m_face == SSOFace::Loading) {
        add(new BusyIndicator(12));
    } else if (m_face == SSOFace::NewForm || m_face == SSOFace::EditForm) {
        // Both form faces read the setup without a test, so the state may report them only once a
        // setup is there. The provider inside it may be missing, as for a team that has none
        // saved.
        const bool saved = setup->sso.has_value();
        add(toneText(ssoText("Let people at %1 sign in with your company's identity provider (Okta, Microsoft Entra, "
                             "Google Workspace or any OpenID Connect provider). They join this team on their first "
                             "sign-in.")
                         .arg(setup->domain),
                     TextStyles::callout(), NamedColor::Label, true));
        m_copy = new QPushButton(s.copied ? tr("Copied") : tr("Copy"));
        // A copy for the click handler, since a later reply may replace the setup it came from.
        const QString redirect = setup->redirectURI;
        connect(m_copy, &QPushButton::clicked, this, [this, redirect] {
            copyPlain(redirect);
            // Kept in the state so that a rebuilt form still says "Copied"; the button is changed
            // directly because setting the flag emits nothing here.
            m_state->copied = true;
            m_copy->setText(tr("Copied"));
        });
        add(labelledRow(tr("Redirect URI"), {monoText(redirect, nullptr), m_copy}));
        add(helpText(tr("Register Doduvadiv as a web app in your identity provider with this redirect URI, then paste "
                        "what it gives you.")));
        m_issuer = formField(tr("Issuer URL"), s.issuer, QStringLiteral("https://acme.okta.com"));
        m_client = formField(tr("Client ID"), s.clientID, QString());
        m_secret = formField(tr("Client secret"), s.secret, saved ? tr("Leave blank to keep the saved one") : QString());
        m_secret->setEchoMode(QLineEdit::Password);
        // textEdited fires for the user's typing but not for setText(), so sync() can fill the
        // fields without writing back into the state. Each of the three handlers stores its text
        // first and then calls sync(), which judges the Save button from the new value.
        connect(m_issuer, &QLineEdit::textEdited, this, [this](const QString &t) {
            m_state->issuer = t;
            sync();
        });
        connect(m_client, &QLineEdit::textEdited, this, [this](const QString &t) {
            m_state->clientID = t;
            sync();
        });
        connect(m_secret, &QLineEdit::textEdited, this, [this](const QString &t) {
            m_state->secret = t;
            sync();
        });
        add(fieldRow(tr("Issuer URL"), m_issuer));
        add(fieldRow(tr("Client ID"), m_client));
        add(fieldRow(tr("Client secret"), m_secret));
        auto *buttons = new QWidget;
        auto *h = new QHBoxLayout(buttons);
        h->setContentsMargins(0, 0, 0, 0);
        if (m_face == SSOFace::EditForm) {
            m_cancel = new QPushButton(tr("Cancel"), buttons);
            connect(m_cancel, &QPushButton::clicked, this, [this] { m_state->cancelEdit(); });
            h->addWidget(m_cancel);
        }
        h->addStretch(1);
        // Made without a caption; sync() at the end of build() sets it, as it does for the DNS
        // check button.
        m_save = new QPushButton(buttons);
        m_save->setDefault(true);
        connect(m_save, &QPushButton::clicked, this, [this] { save(false); });
        h->addWidget(m_save);
        add(buttons);
    } else if (m_face != SSOFace::LoadFailed) {
        // The faces left here read the saved provider without a test, so the state may report them
        // only when both the setup and its provider exist.
        const TeamTools::SSOSetup::Provider &p = *setup->sso;
        add(labelledRow(tr("Identity provider"), {toneText(p.issuer, TextStyles::body(), NamedColor::Label, true)}));
        add(labelledRow(tr("Domain"), {toneText(p.domain, TextStyles::body(), NamedColor::Label, true)}));
        if (m_face == SSOFace::ProveDomain) {
            add(toneText(ssoText("Prove you control %1: add this TXT record to its DNS, then check it. Nobody can sign "
                                 "in with SSO until then.")
                             .arg(p.domain),
                         TextStyles::callout(), NamedColor::Label, true));
            // This has its own flag: having copied the redirect URI does not mark the TXT record
            // as copied.
            m_copy = new QPushButton(s.copiedRecord ? tr("Copied") : tr("Copy"));
            const QString record = p.dnsRecord;
            connect(m_copy, &QPushButton::clicked, this, [this, record] {
                copyPlain(record);
                m_state->copiedRecord = true;
                m_copy->setText(tr("Copied"));
            });
            add(labelledRow(tr("TXT record"), {monoText(record, nullptr), m_copy}));
            m_check = new QPushButton;
            connect(m_check, &QPushButton::clicked, this, &SSOSettings::verifyDomain);
            auto *row = new QWidget;
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(m_check);
            h->addStretch(1);
            add(row);
        } else {
            const bool working = m_face == SSOFace::Working;
            m_status = toneText(working ? tr("\u2714 Working: someone has signed in with it.")
                                        : tr("\u23F1 Sign in with SSO once (Settings \u203A Account) to check it works."),
                                TextStyles::callout(), working ? NamedColor::Green : NamedColor::SecondaryLabel, true);
            add(m_status);
        }
        m_require = new QCheckBox(ssoText("Require SSO for everyone at %1").arg(p.domain));
        connect(m_require, &QCheckBox::toggled, this, [this](bool on) {
            // The saved value stays until the server's reply says otherwise.
            {
                // Without the blocker, putting the tick back would emit toggled again and send a
                // second save with the opposite value.
                const QSignalBlocker quiet(m_require);
                m_require->setChecked(!on);
            }
            // Ticking an empty box arrives as true: the box goes back to unticked, true is sent,
            // and the tick appears once sync() reads it from the state.
            save(on);
        });
        add(m_require);
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        m_edit = new QPushButton(tr("Edit"), row);
        m_remove = new QPushButton(tr("Remove"), row);
        m_remove->setObjectName(QStringLiteral("destructive"));
        connect(m_edit, &QPushButton::clicked, this, [this] { m_state->edit(); });
        connect(m_remove, &QPushButton::clicked, this, &SSOSettings::remove);
        h->addWidget(m_edit);
        h->addWidget(m_remove);
        h->addStretch(1);
        add(row);
    }
    // Added for every face and before sync(), which uses it without a test. After a failed load it
    // is the section's only row.
    m_problem = new TeamProblemRow(QString());
    add(m_problem);
    m_section->show();
    sync();
}

// Brings the present widgets in line with the state and may run at any time after build(). Fields
// are written only when their text differs, because setText() moves the cursor to the end and
// would disturb typing in the middle.
void SSOSettings::sync() {
    const SSOState &s = *m_state;
    if (m_save) {
        m_save->setText(s.working() ? tr("Checking…") : tr("Save"));
        m_save->setEnabled(s.saveEnabled());
    }
    if (m_check) {
        m_check->setText(s.working() ? tr("Checking…") : tr("Check DNS record"));
        m_check->setEnabled(!s.working());
    }
    if (m_require && s.setup() && s.setup()->sso) {
        // Setting the box from the state must not look like a click, or each update that flips it
        // would start a save.
        const QSignalBlocker quiet(m_require);
        m_require->setChecked(s.setup()->sso->required);
        m_require->setEnabled(TeamSheetRules::ssoRequireEnabled(*s.setup()->sso, s.working()));
    }
    // A reply while the form is open: the fields show what the state holds.
    for (auto [field, text] : {std::pair{m_issuer, s.issuer}, std::pair{m_client, s.clientID}, std::pair{m_secret, s.secret}})
        if (field && field->text() != text)
            field->setText(text);
    m_problem->setProblem(s.problem().value_or(QString()));
    m_problem->setVisible(s.problem().has_value());
}

// Empty unless the face has a status line, which build() adds only for a saved provider that is
// past the domain proof.
QString SSOSettings::statusText() const { return m_status ? m_status->text() : QString(); }
QString SSOSettings::problemText() const { return m_state->problem().value_or(QString()); }

} // namespace doduvadiv::app
