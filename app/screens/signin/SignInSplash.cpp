/*
 * Paints and runs the sign-in splash: a card over moving lines, whose middle part is one of three
 * panels (the choices, the SSO form or the email form). setMode() picks the panel, while
 * refresh(), refreshProblem() and refreshHeading() derive texts and button states from the members
 * and the stored workspaces. A request passes begin(), then a QCoro task, then finish(), with
 * m_working keeping a second one out meanwhile. Both forms share one address, kept in step by
 * setEmail(). The backdrop is a separate widget that must be told when the card moves or the
 * palette changes.
 */
#include "screens/signin/SignInSplash.h"

#include "widgets/SetupParts.h"
#include "screens/signin/SignInArt.h"
#include "screens/signin/SignInProviders.h"
#include "screens/signin/SplashArt.h"
#include "screens/signin/SplashCanvas.h"

#include "base/Settings.h"
#include "model/AppModel.h"
#include "model/workspace/LocalWorkspaces.h"
#include "widgets/Fonts.h"
#include "widgets/NamedColors.h"
#include "widgets/TextStyles.h"
#include "widgets/paint/PixmapCache.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPaintEvent>
#include <algorithm>

namespace doduvadiv::app {

namespace {

constexpr int splashCardWidth = 420;
constexpr qreal splashCardRadius = 26;

// The card: a rounded rectangle of the window's colour, a little translucent.
class SplashCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Repaints from a cached picture, redrawn only when size, pixel ratio or fill changes. The
    // size is compared in device pixels: at ratio 2 the 420 wide card needs a picture 840 wide.
    // The first paint finds an empty image and so draws it.
    void paintEvent(QPaintEvent *event) override {
        QColor fill = palette().color(QPalette::Window);
        fill = NamedColors::isDark(palette()) ? fill.lighter(112) : fill.lighter(104);
        fill.setAlphaF(0.96);
        const qreal ratio = devicePixelRatioF();
        // The lines behind move many times a second: the shape is drawn once and copied.
        if (m_picture.size() != size() * ratio || m_fill != fill || !qFuzzyCompare(m_picture.devicePixelRatio(), ratio)) {
            m_fill = fill;
            m_picture = PixmapCache::drawImage(size(), ratio, Qt::transparent, [&](QPainter &p) {
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(fill);
                p.drawRoundedRect(QRectF(rect()), splashCardRadius, splashCardRadius);
            });
        }
        QPainter painter(this);
        // One rectangle at a time: a copy within a plain rectangle is the raster engine's fast path.
        for (const QRect &r : event->region()) {
            // The whole picture is drawn from the card's origin each time and the clip picks out
            // the part, so no source rectangle has to be worked out for the pixel ratio.
            painter.setClipRect(r);
            painter.drawImage(QPointF(0, 0), m_picture);
        }
    }

private:
    QImage m_picture;
    QColor m_fill;
};

// The application's icon with a soft indigo glow under it.
class SplashIcon : public QWidget {
public:
    // Room for the icon and its glow: the widget is 108 by 100, and the glow's circle of radius 46
    // around (54, 48) spans 8 to 100 across and 2 to 94 down, so its edge isn't cut.
    explicit SplashIcon(QWidget *parent) : QWidget(parent) { setFixedSize(72 + 36, 72 + 28); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF icon(18, 6, 72, 72);
        QRadialGradient glow(icon.center() + QPointF(0, 6), 46);
        // Full strength holds to 0.55 of the radius, about 25, which the 72 wide icon covers; from
        // there it fades to nothing at 46. The icon must be painted after it.
        glow.setColorAt(0.55, SplashArt::color(SplashArt::Tint::Indigo, 0.3));
        glow.setColorAt(1, SplashArt::color(SplashArt::Tint::Indigo, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(icon.center() + QPointF(0, 6), 46, 46);
        QApplication::windowIcon().paint(&painter, icon.toRect());
    }
};

// The form shows no separate label, so the accessible name is what tells a screen reader which
// field this is; the placeholder is only a hint.
QLineEdit *splashField(const QString &label, const QString &placeholder, QWidget *parent) {
    auto *field = new QLineEdit(parent);
    field->setAccessibleName(label);
    field->setPlaceholderText(placeholder);
    field->setMinimumHeight(30);
    field->setFont(TextStyles::body());
    return field;
}

QPushButton *splashProminent(QWidget *parent) {
    auto *button = new QPushButton(parent);
    SetupParts::makeProminent(button);
    button->setDefault(true);
    return button;
}

} // namespace

// Builds the widgets first and fills them last: the refresh methods use the title, both forms and
// the problem line without null checks, so they may only run once all of these exist.
SignInSplash::SignInSplash(AppModel &model, QWidget *parent) : QWidget(parent), m_model(&model) {
    setObjectName(QStringLiteral("signInSplash"));
    // Every pixel is painted (by the backdrop): what lies under it is never drawn for its frames.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The callback reads m_card, which is made further down, so it may only run once the card
    // exists.
    m_waves = makeSplashWaves(this, [this](QPainter &painter, QSize size) { paintBackdrop(painter, size); });

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->addStretch(1);
    m_card = new SplashCard(this);
    m_card->setObjectName(QStringLiteral("card"));
    m_card->setFixedWidth(splashCardWidth);
    outer->addWidget(m_card, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(40, 36 - 6, 40, 36); // the icon's glow takes the 6
    column->setSpacing(18);
    column->addWidget(new SplashIcon(m_card), 0, Qt::AlignHCenter);

    auto *heading = new QVBoxLayout;
    heading->setSpacing(6);
    heading->setContentsMargins(0, 0, 0, 4);
    m_title = new QLabel(m_card);
    m_title->setObjectName(QStringLiteral("title"));
    QFont serif(QStringLiteral("serif"));
    serif.setStyleHint(QFont::Serif);
    serif.setPixelSize(30);
    serif.setWeight(QFont::DemiBold);
    m_title->setFont(serif);
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    heading->addWidget(m_title);
    m_subtitle = new ToneLabel(QString(), TextStyles::callout(), NamedColor::SecondaryLabel, m_card);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    // Rich text because some of the subtitles carry <b> tags; a plain sentence set here has to be
    // escaped, as refreshHeading() does.
    m_subtitle->setTextFormat(Qt::RichText);
    m_subtitle->setAlignment(Qt::AlignHCenter);
    heading->addWidget(m_subtitle);
    column->addLayout(heading);

    // The panel of the mode; only it takes room.
    m_panels = new QWidget(m_card);
    auto *panels = new QVBoxLayout(m_panels);
    panels->setContentsMargins(0, 0, 0, 0);
    m_choices = new QWidget(m_panels);
    m_choices->setObjectName(QStringLiteral("choices"));
    m_choiceRows = new QVBoxLayout(m_choices);
    m_choiceRows->setContentsMargins(0, 10, 0, 0); // room for a badge over the first button
    m_choiceRows->setSpacing(10);
    panels->addWidget(m_choices);
    panels->addWidget(buildSSOForm());
    panels->addWidget(buildEmailForm());
    column->addWidget(m_panels);

    m_problemLine = new ProblemLine(m_card);
    m_problemLine->setObjectName(QStringLiteral("problem"));
    column->addWidget(m_problemLine);

    auto *footer = new QVBoxLayout;
    footer->setSpacing(10);
    footer->setContentsMargins(0, 2, 0, 0);
    m_skip = new QPushButton(tr("Continue without signing in"), m_card);
    m_skip->setObjectName(QStringLiteral("skip"));
    m_skip->setFlat(true);
    m_skip->setCursor(Qt::PointingHandCursor);
    m_skip->setFont(TextStyles::callout());
    m_skip->setToolTip(tr("Doduvadiv works with your own AI key; sign in later under Settings › General"));
    // Only the setting changes here; the splash does not hide itself.
    connect(m_skip, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->settings()->setShowingSignInSplash(false);
    });
    footer->addWidget(m_skip, 0, Qt::AlignHCenter);
    auto *legal = new ToneLabel(QString(), TextStyles::caption(), NamedColor::TertiaryLabel, m_card);
    // Must be set before refreshLinks(), which writes the text through m_legal, and changeEvent()
    // takes it as the sign that the links can be refreshed.
    m_legal = legal;
    legal->setObjectName(QStringLiteral("legal"));
    legal->setTextFormat(Qt::RichText);
    legal->setAlignment(Qt::AlignHCenter);
    refreshLinks();
    // openURL is a replaceable service and may be unset, in which case a click on a link does
    // nothing.
    connect(legal, &QLabel::linkActivated, this, [this](const QString &url) {
        if (m_model && m_model->services().openURL)
            m_model->services().openURL(QUrl(url));
    });
    footer->addWidget(legal);
    column->addLayout(footer);

    // The turning rim lies over the card.
    new TurningEdge(splashCardRadius, m_card);
    // The filter lets the splash hear of the card's moves, resizes and layout requests without a
    // card class of its own for it.
    m_card->installEventFilter(this);
    // Frames redraw the band the lines reach, less the card's body, which (nearly) hides them.
    m_waves->setFrameRegion([this] {
        const int inset = int(splashCardRadius);
        return QRegion(SplashArt::splashWavesBand(QSizeF(size())).toAlignedRect()) -
               QRegion(m_card->geometry().adjusted(inset, inset, -inset, -inset));
    });

    // Each signal refreshes just the part that depends on it; the direct calls below give the
    // first state, since none of these signals need come by itself.
    connect(model.browserSignIn(), &BrowserSignIn::signInProvidersChanged, this, &SignInSplash::buildChoices);
    connect(model.browserSignIn(), &BrowserSignIn::ssoProblemChanged, this, &SignInSplash::refreshProblem);
    connect(model.settings(), &AppSettings::workspaceRevisionChanged, this, &SignInSplash::refreshHeading);
    buildChoices();
    refreshHeading();
    refresh();
    refreshProblem();
    fitCard();
}

// The last row of both forms: Back at the leading edge, the form's own action at the trailing one.
// The caller makes `action` and connects it.
QHBoxLayout *SignInSplash::backRow(QWidget *panel, QPushButton *action) {
    auto *row = new QHBoxLayout;
    auto *back = new QPushButton(tr("Back"), panel);
    back->setObjectName(QStringLiteral("back"));
    connect(back, &QPushButton::clicked, this, [this] {
        // The typed address and code stay; a sent code is forgotten.
        m_problem.reset();
        m_codeSent = false;
        // Comes last because setMode() redraws the button, the code box and the problem line from
        // the two members reset above.
        setMode(Mode::Choose);
    });
    row->addWidget(back);
    row->addStretch(1);
    row->addWidget(action);
    return row;
}

QWidget *SignInSplash::buildSSOForm() {
    auto *panel = new QWidget(m_panels);
    panel->setObjectName(QStringLiteral("ssoForm"));
    // Hidden explicitly, or it would appear together with the card; setMode() is what shows it.
    panel->hide();
    m_ssoForm = panel;
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_ssoEmail = splashField(tr("Work email"), emailPlaceholder, panel);
    m_ssoEmail->setObjectName(QStringLiteral("ssoEmail"));
    connect(m_ssoEmail, &QLineEdit::returnPressed, this, &SignInSplash::startSSO);
    // Wired to setEmail() rather than refresh(), so that typing here also fills the email form's
    // field, from which email() reads.
    connect(m_ssoEmail, &QLineEdit::textChanged, this, &SignInSplash::setEmail);
    column->addWidget(m_ssoEmail);
    m_ssoContinue = splashProminent(panel);
    m_ssoContinue->setObjectName(QStringLiteral("continue"));
    connect(m_ssoContinue, &QPushButton::clicked, this, &SignInSplash::startSSO);
    column->addLayout(backRow(panel, m_ssoContinue));
    return panel;
}

QWidget *SignInSplash::buildEmailForm() {
    auto *panel = new QWidget(m_panels);
    panel->setObjectName(QStringLiteral("emailForm"));
    panel->hide();
    m_emailForm = panel;
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_email = splashField(tr("Email"), emailPlaceholder, panel);
    m_email->setObjectName(QStringLiteral("email"));
    connect(m_email, &QLineEdit::returnPressed, this, &SignInSplash::sendCode);
    connect(m_email, &QLineEdit::textChanged, this, &SignInSplash::setEmail);
    column->addWidget(m_email);
    // Holds the code field and the note under it, so refresh() shows or hides both with one call.
    m_codeBox = new QWidget(panel);
    auto *codeColumn = new QVBoxLayout(m_codeBox);
    codeColumn->setContentsMargins(0, 0, 0, 0);
    codeColumn->setSpacing(6);
    m_code = splashField(tr("Code"), tr("Six-digit code"), m_codeBox);
    m_code->setObjectName(QStringLiteral("code"));
    connect(m_code, &QLineEdit::returnPressed, this, &SignInSplash::verify);
    connect(m_code, &QLineEdit::textChanged, this, &SignInSplash::refresh);
    codeColumn->addWidget(m_code);
    m_sentTo = SetupParts::caption(QString(), m_codeBox);
    m_sentTo->setObjectName(QStringLiteral("sentTo"));
    codeColumn->addWidget(m_sentTo);
    column->addWidget(m_codeBox);
    m_emailAction = splashProminent(panel);
    m_emailAction->setObjectName(QStringLiteral("emailAction"));
    // One button for both steps: m_codeSent decides whether a click asks for a code or checks the
    // typed one. refresh() picks its title by the same member.
    connect(m_emailAction, &QPushButton::clicked, this, [this] {
        if (m_codeSent)
            verify();
        else
            sendCode();
    });
    column->addLayout(backRow(panel, m_emailAction));
    return panel;
}

// Replaces all the choice buttons. Runs at construction, when the offered providers change and on
// each return to the choices, so the badge reflects the method stored by then.
void SignInSplash::buildChoices() {
    if (!m_model)
        return;
    // takeAt() hands over the layout item, and deleting that item does not delete its widget, so
    // both are deleted here.
    while (QLayoutItem *item = m_choiceRows->takeAt(0)) {
        if (QWidget *w = item->widget())
            delete w;
        delete item;
    }
    const QString last = Settings::string(BrowserSignIn::lastMethodKey);
    // `method` names the button and is compared with the stored last method: with "email" stored,
    // the button named "choice:email" gets the badge. `last` is captured by reference, which holds
    // because `add` is only called inside this method; the actions outlive it and so capture by
    // value.
    auto add = [this, &last](const QString &title, std::optional<TeamTools::Provider> provider, const QString &symbol,
                             const QString &method, std::function<void()> action) {
        auto *button = new SplashButton(title, provider, symbol, method == last, m_card, m_choices);
        button->setObjectName(QStringLiteral("choice:") + method);
        connect(button, &QAbstractButton::clicked, this, std::move(action));
        m_choiceRows->addWidget(button);
    };
    const QSet<TeamTools::Provider> &offered = m_model->browserSignIn()->signInProviders();
    // Goes through the fixed list so the buttons keep their order, whatever order the set has.
    for (TeamTools::Provider provider : TeamTools::allProviders) {
        if (!offered.contains(provider))
            continue;
        add(provider == TeamTools::Provider::Google ? tr("Sign in with Google") : tr("Sign in with Microsoft"),
            provider, {}, TeamTools::rawValue(provider), [this, provider] {
                if (m_model)
                    m_model->browserSignIn()->startSignIn(provider);
            });
    }
    // These two don't depend on the server's list, so there is a way to sign in even before it
    // arrives or when it is empty.
    add(tr("Sign in with SSO"), std::nullopt, QStringLiteral("building.2"), QStringLiteral("sso"),
        [this] { setMode(Mode::SSO); });
    add(tr("Email me a code"), std::nullopt, QStringLiteral("envelope"), QStringLiteral("email"),
        [this] { setMode(Mode::Email); });
}

QList<SplashButton *> SignInSplash::choices() const {
    QList<SplashButton *> out;
    for (int i = 0; i < m_choiceRows->count(); ++i)
        if (auto *button = qobject_cast<SplashButton *>(m_choiceRows->itemAt(i)->widget()))
            out.append(button);
    return out;
}

// Shows one panel and brings the rest in line with it. The choices are rebuilt only on the way
// back to them, so a click on a choice, which leads to another mode, does not delete the button
// that is still handling it.
void SignInSplash::setMode(Mode mode) {
    m_mode = mode;
    if (mode == Mode::Choose)
        buildChoices(); // marks the method used last, as stored now
    m_choices->setVisible(mode == Mode::Choose);
    m_ssoForm->setVisible(mode == Mode::SSO);
    m_emailForm->setVisible(mode == Mode::Email);
    refresh();
    refreshProblem();
    QLineEdit *focus = mode == Mode::SSO ? m_ssoEmail : mode == Mode::Email ? m_email : nullptr;
    // Focus is moved only on a visible splash; a mode set before it is shown leaves the focus
    // alone.
    if (focus && isVisible())
        focus->setFocus();
}

// True when there is an active workspace and no address was ever recorded on it. An empty id
// counts as no active workspace.
bool SignInSplash::fresh() const {
    const LocalWorkspace active = LocalWorkspaces::active();
    return !active.id.isEmpty() && !active.email;
}

QString SignInSplash::title() const { return m_title->text(); }
QString SignInSplash::subtitle() const { return m_subtitle->text(); }

// The order of the tests matters: with one workspace that has an address and an active one that
// has none, both fresh() and returning() are true, and the new workspace's heading wins.
void SignInSplash::refreshHeading() {
    if (fresh()) {
        m_title->setText(tr("A new workspace"));
        m_subtitle->setText(
            tr("Sign in with another account. This workspace keeps its own meetings and settings.").toHtmlEscaped());
    } else if (returning()) {
        m_title->setText(tr("Welcome back to Doduvadiv"));
        m_subtitle->setText(tr("Sign in with your <b>work account</b> to pick up where you left off."));
    } else {
        m_title->setText(tr("Welcome to Doduvadiv"));
        m_subtitle->setText(tr("Sign in with your <b>work account</b> to get started."));
    }
}

bool SignInSplash::returning() {
    // A sign-in records its address on the workspace, and a sign-out leaves it there.
    const QList<LocalWorkspace> all = LocalWorkspaces::all();
    return std::any_of(all.cbegin(), all.cend(), [](const LocalWorkspace &w) { return w.email.has_value(); });
}

// Right for the SSO form too, as setEmail() keeps both fields equal.
QString SignInSplash::email() const { return m_email->text(); }

// Typing in one field sets the other, whose textChanged calls this again. The comparisons end that
// round, as both texts are then equal, and they also keep the field being typed in from being
// rewritten, which would move its cursor.
void SignInSplash::setEmail(const QString &text) {
    // One address for both forms.
    if (m_email->text() != text)
        m_email->setText(text);
    if (m_ssoEmail->text() != text)
        m_ssoEmail->setText(text);
    refresh();
}

// The one place that derives titles, enabled states and the code box from m_working, m_codeSent
// and the fields. Call it after changing any of them. For an address it only asks for an "@"; the
// server has the last word.
void SignInSplash::refresh() {
    const bool hasAt = email().contains(u'@');
    m_ssoContinue->setText(m_working ? tr("Checking…") : tr("Continue"));
    m_ssoContinue->setEnabled(!m_working && hasAt);
    m_codeBox->setVisible(m_codeSent);
    m_sentTo->setText(tr("Sent to %1. Check spam if it doesn't arrive in a minute.").arg(email()));
    if (m_codeSent) {
        m_emailAction->setText(m_working ? tr("Checking…") : tr("Sign In"));
        // Counts digits and ignores other characters: "123 456" enables the button, "12345" does
        // not. The text itself is passed on by verify() as typed.
        const int digits = int(std::count_if(m_code->text().cbegin(), m_code->text().cend(),
                                             [](QChar c) { return c.isDigit(); }));
        m_emailAction->setEnabled(!m_working && digits == 6);
    } else {
        m_emailAction->setText(m_working ? tr("Sending…") : tr("Email me a code"));
        m_emailAction->setEnabled(!m_working && hasAt);
    }
}

QString SignInSplash::problemText() const { return m_problemLine->text(); }

// Shows this splash's own problem before the one kept by BrowserSignIn; without a model only the
// first can appear.
void SignInSplash::refreshProblem() {
    showSignInProblem(m_problemLine, m_problem,
                      m_model ? m_model->browserSignIn()->ssoProblem() : std::optional<QString>());
}

// Opens a request, or returns false and changes nothing. The checks repeat those of the buttons
// because Return in a field gets here even while its button is disabled. On true, m_model is set,
// so callers use it at once, and each must end in finish(), or the forms stay disabled.
bool SignInSplash::begin(bool needsAddress) {
    if (m_working || !m_model || (needsAddress && !email().contains(u'@')))
        return false;
    m_working = true;
    m_problem.reset();
    refresh();
    refreshProblem();
    return true;
}

// Closes a request: nullopt means success and leaves the problem line to BrowserSignIn's problem,
// if it has one. The signal goes out last, so a listener finds the new state already shown.
void SignInSplash::finish(std::optional<QString> problem) {
    m_problem = std::move(problem);
    m_working = false;
    refresh();
    refreshProblem();
    Q_EMIT requestFinished();
}

// Asks the server whether the address's domain or company has SSO before any browser is opened;
// only a positive answer goes on to BrowserSignIn.
void SignInSplash::startSSO() {
    if (!begin(true))
        return;
    QString trimmed = email();
    // Spaces and tabs only: a line break stays.
    while (!trimmed.isEmpty() && (trimmed.front() == u' ' || trimmed.front() == u'\t'))
        trimmed.remove(0, 1);
    while (!trimmed.isEmpty() && (trimmed.back() == u' ' || trimmed.back() == u'\t'))
        trimmed.chop(1);
    // The lambda captures nothing and takes the address as a parameter, because parameters are
    // moved into the coroutine's frame, while captures would die with this temporary lambda at the
    // end of the statement.
    QCoro::connect(
        [](QString address) -> QCoro::Task<std::optional<TeamTools::SSOCheck>> {
            try {
                co_return co_await BrowserSignIn::checkSSO(std::move(address));
            } catch (const std::exception &) {
                // An exception becomes an empty result, so the callback below still runs and ends
                // the request.
                co_return std::nullopt;
            }
        }(trimmed),
        this, [this](std::optional<TeamTools::SSOCheck> check) {
            m_working = false;
            // The model is checked again because it may have gone while the check was under way.
            if (check && check->sso && m_model) {
                m_model->browserSignIn()->startSSO(email());
                finish(std::nullopt);
            } else {
                finish(tr("Your company hasn't set up single sign-on for Doduvadiv. Use Google, Microsoft or an "
                          "email code."));
            }
        });
}

// Also runs on Return in the address field once a code was sent, and then asks for another one.
void SignInSplash::sendCode() {
    if (!begin(true))
        return;
    QCoro::connect(m_model->account()->requestSignInCode(email()), this, [this](std::optional<QString> problem) {
        // Set before finish(), whose refresh() then reveals the code box and turns the button into
        // "Sign In". A failure leaves the member as it was, so an earlier code can still be
        // entered.
        if (!problem)
            m_codeSent = true;
        finish(std::move(problem));
    });
}

// Passes false to begin(), as this step does not test the address again.
void SignInSplash::verify() {
    if (!begin(false))
        return;
    QCoro::connect(m_model->account()->signIn(email(), m_code->text()), this, [this](std::optional<QString> problem) {
        // The same string as the method of the email choice in buildChoices(), which is how that
        // button gets its badge next time.
        if (!problem)
            Settings::setValue(BrowserSignIn::lastMethodKey, QStringLiteral("email"));
        finish(std::move(problem));
    });
}

// The link colour is written into a style sheet and into HTML, neither of which follows the
// palette, so both are rebuilt whenever it changes.
void SignInSplash::refreshLinks() {
    const QString linkColor = NamedColors::color(NamedColor::Link, palette()).name();
    m_skip->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; color: %1; }").arg(linkColor));
    m_legal->setText(tr("By continuing, you agree to the %1 and %2.")
                         .arg(QStringLiteral("<a href=\"%1/terms/\" style=\"color:%2\">%3</a>")
                                  .arg(site, linkColor, tr("Terms")),
                              QStringLiteral("<a href=\"%1/privacy/\" style=\"color:%2\">%3</a>")
                                  .arg(site, linkColor, tr("Privacy Policy"))));
}

void SignInSplash::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // A palette change can arrive while the constructor is still running; m_legal is set after
    // m_skip and m_waves, so once it is there all three can be used.
    if (event->type() == QEvent::PaletteChange && m_legal) {
        refreshLinks();
        m_waves->invalidate();
    }
}

void SignInSplash::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Asks at each showing while the list is empty; the answer comes back through
    // signInProvidersChanged to buildChoices().
    if (m_model)
        SignInProviders::ask(*m_model);
}

void SignInSplash::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The backdrop is not in the layout, so it is sized by hand to fill the splash and kept under
    // the card.
    m_waves->setGeometry(rect());
    m_waves->lower();
}

// Only watches: the events always go on to the base class, and the card handles them as usual.
bool SignInSplash::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_card) {
        // The backdrop's shadow follows the card's place and size.
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            m_waves->invalidate();
        // Its wrapping texts decide its height at its fixed width.
        if (event->type() == QEvent::LayoutRequest)
            fitCard();
    }
    return QWidget::eventFilter(watched, event);
}

// Fixes the card's height to what its layout needs at 420 wide. The height is set only when it
// differs, as setting it can cause another layout request, which would bring us back here without
// end.
void SignInSplash::fitCard() {
    const int height = m_card->layout()->heightForWidth(splashCardWidth);
    if (height > 0 && m_card->height() != height)
        m_card->setFixedHeight(height);
}

void SignInSplash::paintBackdrop(QPainter &painter, QSize size) {
    // Fills the whole area first, which the opaque-paint attribute set in the constructor relies
    // on.
    painter.fillRect(QRect(QPoint(), size), palette().color(QPalette::Window));
    // The card's shadow: black at 0.35, 40 soft, 18 down.
    const QSize cardSize = m_card->size();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPointF origin = QPointF(m_card->geometry().topLeft()) + QPointF(0, 18);
    // A soft edge from 20 stacked rounded rectangles. Layer i reaches i beyond the card's outline
    // on each side, so a point 15 out is covered by layers 15 to 20 and one close in by nearly
    // all. With the offset of 18 the largest ends 2 above the card's top and 38 below its bottom.
    constexpr int steps = 20;
    for (int i = steps; i >= 1; --i) {
        const qreal spread = 40.0 * i / steps;
        // Each layer is faint, int(255 * 0.35 / 20 * 1.6) = 7 of 255; the darkness comes from
        // their overlap. With more steps this rounds down further, and at 0 the shadow would
        // vanish.
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.35 / steps * 1.6)));
        painter.drawRoundedRect(QRectF(origin.x() - spread / 2, origin.y() - spread / 2, cardSize.width() + spread,
                                       cardSize.height() + spread),
                                splashCardRadius + spread / 2, splashCardRadius + spread / 2);
    }
}

} // namespace doduvadiv::app
