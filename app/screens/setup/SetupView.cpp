#include "screens/setup/SetupView.h"

#include "model/AppModel.h"
#include "model/devmodes/Replays.h"
#include "screens/setup/AIStep.h"
#include "screens/setup/MemoryStep.h"
#include "screens/setup/PermissionsStep.h"
#include "screens/setup/ProfileStep.h"
#include "widgets/SetupParts.h"
#include "screens/setup/SourcesStep.h"
#include "screens/setup/WelcomeStep.h"
#include "widgets/TextStyles.h"

#include "base/Settings.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace doduvadiv::app {

StepProgress::StepProgress(int count, QWidget *parent) : QWidget(parent), m_count(count) {
    setFixedHeight(capsuleHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StepProgress::setCurrent(int index) {
    m_current = index;
    update();
}

void StepProgress::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = (qreal(this->width()) - gap * (m_count - 1)) / m_count;
    QColor pale = NamedColors::color(NamedColor::SecondaryLabel, palette());
    pale.setAlphaF(0.25);
    const QColor orange = NamedColors::color(NamedColor::Orange, palette());
    for (int i = 0; i < m_count; ++i) {
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(i * (width + gap), 0, width, capsuleHeight), capsuleHeight / 2.0,
                               capsuleHeight / 2.0);
        painter.fillPath(capsule, lit(i) ? orange : pale);
    }
}

Divider::Divider(QWidget *parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), NamedColors::color(NamedColor::QuaternaryLabel, palette()));
}

SetupView::Step SetupView::stepFrom(const QVariant &stored) {
    const std::optional<qint64> raw = AppSettings::integerOf(stored);
    if (!raw || *raw < 0 || *raw >= stepCount)
        return Step::Welcome;
    return Step(*raw);
}

QString SetupView::name(Step step) {
    switch (step) {
    case Step::Welcome:
        return QStringLiteral("welcome");
    case Step::AI:
        return QStringLiteral("ai");
    case Step::Sources:
        return QStringLiteral("sources");
    case Step::Memory:
        return QStringLiteral("memory");
    case Step::Profile:
        return QStringLiteral("profile");
    case Step::Permissions:
        break;
    }
    return QStringLiteral("permissions");
}

namespace {
// A scroll area whose vertical bar is there exactly while its widget does not
// fit, from the first frame. The stock one hides a bar whose range went to
// nothing only when the event loop next runs, so a short step showed an empty
// bar (its range had been measured before the area was laid out).
class FittingScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    bool event(QEvent *event) override {
        const bool done = QScrollArea::event(event);
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::StyleChange)
            fitBar();
        return done;
    }
    void resizeEvent(QResizeEvent *event) override {
        QScrollArea::resizeEvent(event);
        fitBar();
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        const bool done = QScrollArea::eventFilter(watched, event);
        if (watched == widget() && event->type() == QEvent::Resize)
            fitBar();
        return done;
    }

private:
    // A changed policy lays the area out again at once, which sizes the widget to the new width.
    void fitBar() {
        const QScrollBar *bar = verticalScrollBar();
        const Qt::ScrollBarPolicy wanted = bar->maximum() > bar->minimum() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
        if (wanted != verticalScrollBarPolicy())
            setVerticalScrollBarPolicy(wanted);
    }
};
} // namespace

SetupView::SetupView(AppModel &model, const ScreenTable &screens, std::function<void()> onDone, QWidget *parent)
    : QWidget(parent), m_model(&model), m_screens(screens), m_onDone(std::move(onDone)),
      m_step(stepFrom(Settings::value(stepKey))), m_progress(new StepProgress(stepCount, this)),
      m_scroll(new FittingScrollArea(this)), m_back(new QPushButton(QStringLiteral("Back"), this)),
      m_hint(SetupParts::caption(QString(), this)), m_forward(new QPushButton(this)),
      m_trySample(new QPushButton(trySampleText, this)) {
    setObjectName(QStringLiteral("setupView"));
    setFixedSize(viewSize);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *progressRow = new QHBoxLayout;
    progressRow->setContentsMargins(40, 16, 40, 0);
    progressRow->addWidget(m_progress);
    column->addLayout(progressRow);

    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *area = new QWidget(m_scroll);
    area->setObjectName(QStringLiteral("stepArea"));
    m_stepColumn = new QVBoxLayout(area);
    m_stepColumn->setContentsMargins(40, 24, 40, 24);
    m_stepColumn->addStretch(1);
    m_scroll->setWidget(area);
    column->addWidget(m_scroll, 1);

    column->addWidget(new Divider(this));

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(24, 14, 24, 14);
    footer->setSpacing(8);
    m_hint->setWordWrap(false);
    SetupParts::makeProminent(m_forward);
    footer->addWidget(m_back);
    footer->addStretch(1);
    footer->addWidget(m_hint);
    footer->addWidget(m_trySample);
    footer->addWidget(m_forward);
    column->addLayout(footer);

    connect(m_back, &QPushButton::clicked, this, &SetupView::goBack);
    connect(m_trySample, &QPushButton::clicked, this, &SetupView::finishAndTrySample);
    connect(m_forward, &QPushButton::clicked, this, [this] {
        if (m_step == Step::Permissions)
            finish();
        else
            goForward();
    });
    // What the footer follows: a back end becoming usable, the memory tool installing or arriving.
    ProviderSettings *providers = model.providers();
    for (auto changed : {&ProviderSettings::providerChanged, &ProviderSettings::claudeCodeReadyChanged,
                         &ProviderSettings::cursorReadyChanged, &ProviderSettings::modelRevisionChanged,
                         &ProviderSettings::compatibleBaseURLChanged, &ProviderSettings::availableModelsChanged,
                         &ProviderSettings::keyPresenceChanged})
        connect(providers, changed, this, &SetupView::updateFooter);
    connect(model.memory(), &WorkspaceMemory::installingMirnChanged, this, &SetupView::updateFooter);
    connect(model.memory(), &WorkspaceMemory::mirnChanged, this, &SetupView::updateFooter);
    showStep(m_step);
}

QLabel *SetupView::footerHint() const { return m_hint; }

void SetupView::fitHeight(int most) {
    setFixedSize(viewSize.width(), std::clamp(most, minimumFitHeight, viewSize.height()));
}

void SetupView::showStep(Step step) {
    m_step = step;
    delete m_stepView.data();
    AppModel &model = *m_model;
    QWidget *area = m_scroll->widget();
    switch (step) {
    case Step::Welcome:
        m_stepView = new WelcomeStep(model, area);
        break;
    case Step::AI:
        m_stepView = new AIStep(model, m_screens, area);
        break;
    case Step::Sources:
        m_stepView = new SourcesStep(model, m_screens, area);
        break;
    case Step::Memory:
        m_stepView = new MemoryStep(model, area);
        break;
    case Step::Profile:
        m_stepView = new ProfileStep(model, m_screens, area);
        break;
    case Step::Permissions:
        m_stepView = new PermissionsStep(model, area);
        break;
    }
    m_stepView->setObjectName(name(step) + QStringLiteral("Step"));
    m_stepColumn->insertWidget(0, m_stepView);
    m_stepView->show(); // at once, not when the event loop next runs: the step is in view from here
    m_progress->setCurrent(int(step));
    m_scroll->verticalScrollBar()->setValue(0);
    updateFooter();
    // The keyboard starts on the step's forward button, so Return moves on.
    m_forward->setFocus(Qt::OtherFocusReason);
    Q_EMIT stepChanged();
}

void SetupView::updateFooter() {
    if (!m_model)
        return;
    const bool configured = m_model->providers()->isConfigured();
    const bool installing = m_model->memory()->installingMirn();
    m_back->setVisible(m_step != Step::Welcome);
    QString hint;
    if (m_step == Step::Sources)
        hint = sourcesHint;
    else if (m_step == Step::Memory && !m_model->memory()->mirn())
        hint = memoryHint;
    m_trySample->setVisible(m_step == Step::Permissions && configured);
    if (m_step == Step::Permissions) {
        m_forward->setText(QStringLiteral("Finish"));
        m_forward->setEnabled(true);
    } else {
        m_forward->setText(m_step == Step::Welcome ? QStringLiteral("Get started") : QStringLiteral("Continue"));
        m_forward->setEnabled(!installing && (m_step != Step::AI || configured));
    }
    // A held-back button says why beside it, in place of the step's hint.
    const QString reason = m_forward->isEnabled() ? QString() : waitReason();
    if (!reason.isEmpty())
        hint = reason;
    m_hint->setText(hint);
    m_hint->setVisible(!hint.isEmpty());
    m_hint->setToolTip(reason);
    m_forward->setToolTip(reason);
}

QString SetupView::waitReason() const {
    if (m_model->memory()->installingMirn())
        return installingReason;
    const ProviderSettings *p = m_model->providers();
    const std::optional<AIProvider> chosen = p->provider();
    if (!chosen)
        return tr("Choose an AI to continue.");
    switch (chosen->value()) {
    case AIProvider::Hosted:
        return tr("Sign in with your email above to use Doduvadiv AI.");
    case AIProvider::ClaudeCode:
        return tr("Press Check Claude Code to continue.");
    case AIProvider::Cursor:
        return tr("Press Check Cursor to continue.");
    case AIProvider::OpenAICompatible:
        if (ProviderSettings::baseURLProblem(p->compatibleBaseURL()))
            return tr("Enter the service's base URL to continue.");
        return tr("Press Verify & save to pick the models.");
    case AIProvider::OpenAI:
    case AIProvider::Gemini:
    case AIProvider::Anthropic:
        break;
    }
    return p->hasKey(*chosen) ? tr("Press Verify & save to pick the models.")
                              : tr("Paste your API key, then press Verify & save.");
}

void SetupView::goForward() {
    if (!m_model || m_step == Step::Permissions || !m_forward->isEnabled())
        return;
    m_model->telemetry().event(QStringLiteral("setup_step_completed"), {{QStringLiteral("step"), name(m_step)}});
    showStep(Step(int(m_step) + 1));
}

void SetupView::goBack() {
    if (m_step == Step::Welcome)
        return;
    showStep(Step(int(m_step) - 1));
}

void SetupView::finish() {
    if (!m_model)
        return;
    m_model->finishSetup();
    if (m_onDone)
        m_onDone();
}

void SetupView::finishAndTrySample() {
    QPointer<AppModel> model = m_model;
    finish(); // may close and delete this view
    if (model)
        model->replays()->playSample();
}

void SetupView::keyPressEvent(QKeyEvent *event) {
    // Return presses the step's forward button, as a dialog's default button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_forward->isEnabled()) {
        m_forward->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace doduvadiv::app
