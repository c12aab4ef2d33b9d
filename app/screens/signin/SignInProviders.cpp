/*
 * Builds the provider part of the sign-in form: an animated banner, a button for each provider
 * offered and a divider, all inside one block widget. The set of offered providers lives in the
 * model's BrowserSignIn; showing the widget asks for it while it is empty, and the change signal
 * runs rebuild(), which replaces the buttons and shows or hides the whole widget. A click hands
 * its provider to BrowserSignIn. The model is held weakly, so the handlers check it before use.
 */
#include "screens/signin/SignInProviders.h"

#include "widgets/SetupParts.h"
#include "screens/signin/SignInArt.h"
#include "screens/signin/SplashArt.h"
#include "screens/signin/SplashCanvas.h"

#include "model/AppModel.h"
#include "widgets/NamedColors.h"
#include "widgets/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace doduvadiv::app {

namespace {

// A thin rule in the quaternary colour, taking what width is left.
class SignInRule : public QWidget {
public:
    explicit SignInRule(QWidget *parent) : QWidget(parent) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), NamedColors::color(NamedColor::QuaternaryLabel, palette()));
    }
};

// The lambda keeps `parent` as a plain pointer and reads its palette at each paint, so the title
// follows a theme change; `parent` must outlive the canvas.
SplashCanvas *signInBanner(QWidget *parent) {
    auto *view = new SplashCanvas(
        30,
        [parent](QPainter &painter, QSizeF size, double t) {
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath clip;
            clip.addRoundedRect(QRectF(QPointF(0, 0), size), 14, 14);
            painter.setClipPath(clip);
            SplashArt::paintSoundWave(painter, size, t);
            // The rounded clip is for the wave only; the title is drawn unclipped, 14 in from the
            // sides and ending 9 above the bottom, at 55 of the 64.
            painter.setClipping(false);
            painter.setFont(TextStyles::headline());
            painter.setPen(NamedColors::color(NamedColor::Label, parent->palette()));
            painter.drawText(QRectF(14, 0, size.width() - 28, size.height() - 9), Qt::AlignLeft | Qt::AlignBottom,
                             SignInProviders::tr("Sign in with your work account"));
        },
        parent);
    view->setObjectName(QStringLiteral("banner"));
    view->setFixedHeight(64);
    return view;
}

} // namespace

SignInProviders::SignInProviders(AppModel &model, QWidget *parent) : QWidget(parent), m_model(&model) {
    setObjectName(QStringLiteral("signInProviders"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_block = new QWidget(this);
    auto *column = new QVBoxLayout(m_block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(signInBanner(m_block));
    m_buttons = new QVBoxLayout;
    m_buttons->setSpacing(10);
    column->addLayout(m_buttons);
    auto *divider = new QHBoxLayout;
    divider->setContentsMargins(0, 4, 0, 0);
    divider->setSpacing(10);
    divider->addWidget(new SignInRule(m_block), 1, Qt::AlignVCenter);
    // Unwrapped and of fixed width, so the two rules, with equal stretch, share what is left and
    // keep the caption centred.
    auto *caption = new ToneLabel(tr("or use your email"), TextStyles::caption(), NamedColor::SecondaryLabel, m_block);
    caption->setObjectName(QStringLiteral("divider"));
    caption->setWordWrap(false);
    caption->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    divider->addWidget(caption);
    divider->addWidget(new SignInRule(m_block), 1, Qt::AlignVCenter);
    column->addLayout(divider);
    outer->addWidget(m_block);

    // The signal covers later answers; the direct call after it covers a list that was already
    // known.
    connect(model.browserSignIn(), &BrowserSignIn::signInProvidersChanged, this, &SignInProviders::rebuild);
    rebuild();
}

QList<ProviderButton *> SignInProviders::buttons() const { return m_block->findChildren<ProviderButton *>(); }

// The result is not read here: the callback is empty, and a new list reaches the widgets through
// signInProvidersChanged.
void SignInProviders::ask(AppModel &model) {
    // Once per model; an empty answer is asked again at the next showing.
    if (model.browserSignIn()->signInProviders().isEmpty())
        QCoro::connect(model.browserSignIn()->loadProviders(), model.browserSignIn(), [] {});
}

void SignInProviders::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_model)
        ask(*m_model);
}

void SignInProviders::rebuild() {
    if (!m_model)
        return;
    // Deleted at once, not later, so that buttons() never returns old ones beside the new; each
    // leaves the layout as it dies.
    for (ProviderButton *button : buttons())
        delete button;
    const QSet<TeamTools::Provider> &offered = m_model->browserSignIn()->signInProviders();
    // Walks the fixed list, not the set, because a QSet has no stable order.
    for (TeamTools::Provider provider : TeamTools::allProviders) {
        if (!offered.contains(provider))
            continue;
        auto *button = new ProviderButton(provider, m_block);
        connect(button, &QAbstractButton::clicked, this, [this, provider] {
            if (m_model)
                m_model->browserSignIn()->startSignIn(provider);
        });
        m_buttons->addWidget(button);
    }
    // Nothing offered: no room taken either (the host asks again when it shows).
    setVisible(!offered.isEmpty());
}

} // namespace doduvadiv::app
