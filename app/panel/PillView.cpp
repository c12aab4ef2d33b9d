/*
 * Turns the state of the meeting, its hints and its answers into a PillGlyph and paints it. Model
 * signals lead to refresh(), which sets the tooltip and accessible name and decides whether the
 * frame timer runs; the timer only asks for repaints, and each repaint builds a new glyph from the
 * model. refresh() and paintEvent() share the record of when talking last flipped, from which
 * glyph() works out the swell. The model may go away before the pill, so methods test it before
 * use.
 */
#include "panel/PillView.h"

#include "panel/ClickOrDrag.h"
#include "panel/HintPanelController.h"

#include "model/AppModel.h"
#include "model/live/AnswerListModel.h"
#include "model/live/HintListModel.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QTimer>

namespace doduvadiv::app {

// A button to assistive tools: pressing it is the click.
class PillAccessible : public QAccessibleWidget {
public:
    explicit PillAccessible(PillView *pill) : QAccessibleWidget(pill, QAccessible::Button) {}
    QStringList actionNames() const override { return {pressAction()}; }
    // The cast holds because the factory below creates this interface for a PillView alone.
    // PillView names this class a friend so that it can reach showPanel().
    void doAction(const QString &name) override {
        if (name == pressAction())
            static_cast<PillView *>(widget())->showPanel();
    }
};

namespace {
const QDateTime &reference() {
    static const QDateTime t(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return t;
}
// Returning null for any other object lets Qt try its remaining factories.
QAccessibleInterface *pillAccessible(const QString &, QObject *object) {
    if (auto *pill = qobject_cast<PillView *>(object))
        return new PillAccessible(pill);
    return nullptr;
}

// Expects t from 0 to 1, which glyph() ensures by clamping. Slow at both ends: 0.25 gives 0.125,
// 0.5 gives 0.5 and 0.75 gives 0.875.
double easeInOut(double t) { return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2; }
} // namespace

// The model must not be null here, as its live meeting supplies both list models. The last-heard
// time starts in year 1, so talking() is false until a caption arrives.
PillView::PillView(AppModel *model, HintPanelController *controller, QWidget *parent)
    : QWidget(parent), m_model(model), m_controller(controller), m_hints(model->live()->hintModel()),
      m_answers(model->live()->answerModel()), m_surface(new ClickOrDrag(this)),
      m_frameTimer(new QTimer(this)), m_style(PillStyles::stored()),
      m_heardAt(QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC)) {
    // A static initialiser runs once per process, so further pills do not install the factory
    // again.
    static const bool accessible = [] {
        QAccessible::installFactory(pillAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    setAttribute(Qt::WA_TranslucentBackground);
    m_frameTimer->setInterval(frameInterval);
    connect(m_frameTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_surface->setOnClick([this] { showPanel(); });
    m_surface->setMenu([this] {
        QList<ClickOrDrag::Entry> entries{{QStringLiteral("Show hints panel"), [this] { showPanel(); }}};
        // The stop entry is offered during a meeting only. Its action tests the model again, since
        // the model may be gone by the time the entry is picked.
        if (m_model && m_model->isActive())
            entries.append({QStringLiteral("Stop listening and save"), [this] {
                                if (m_model)
                                    m_model->stop(QStringLiteral("Stopped manually"), false, true);
                            }});
        return entries;
    });
    LiveMeeting *live = model->live();
    // The time is stamped before refresh(), so that talking() already counts this caption.
    connect(live, &LiveMeeting::captionChanged, this, [this] {
        if (m_model)
            m_heardAt = m_model->now();
        refresh();
    });
    connect(live, &LiveMeeting::currentChanged, this, &PillView::refresh);
    // A question for the user may arrive, change its addressee or leave; new hints show on the next frame.
    connect(m_answers, &QAbstractItemModel::rowsInserted, this, &PillView::refresh);
    connect(m_answers, &QAbstractItemModel::rowsRemoved, this, &PillView::refresh);
    connect(m_answers, &QAbstractItemModel::dataChanged, this, &PillView::refresh);
    connect(m_answers, &QAbstractItemModel::modelReset, this, &PillView::refresh);
    // Hints affect the drawing but not the tooltip, the name or the timer, so a repaint is enough.
    connect(m_hints, &QAbstractItemModel::modelReset, this, qOverload<>(&QWidget::update));
    connect(m_hints, &QAbstractItemModel::rowsInserted, this, qOverload<>(&QWidget::update));
    connect(m_hints, &QAbstractItemModel::rowsRemoved, this, qOverload<>(&QWidget::update));
    connect(model, &AppModel::answersAtMinimizeChanged, this, &PillView::refresh);
    refresh();
}

double PillView::referenceTime(const QDateTime &t) { return double(reference().msecsTo(t)) / 1000.0; }

// Answers already present when the panel was minimized do not count, so the pill signals just
// those that came later.
bool PillView::questionForYou() const {
    if (!m_model)
        return false;
    const QSet<QString> &seen = m_model->answersAtMinimize();
    // Read in place: this runs every frame.
    for (int row = 0; row < m_answers->rowCount(); ++row)
        if (m_answers->answer(row).forYou() && !seen.contains(m_answers->idAt(row)))
            return true;
    return false;
}

// Measured on the model's clock: a caption 2.4 s ago still counts as talking, one 2.5 s ago does
// not.
bool PillView::talking() const {
    if (!m_model || !m_model->isActive())
        return false;
    return double(m_heardAt.msecsTo(m_model->now())) / 1000.0 < talkingFor;
}

bool PillView::animating() const { return m_frameTimer->isActive(); }

// Without a model the glyph carries the style and its default values.
PillGlyph PillView::glyph() const {
    PillGlyph g;
    g.style = m_style;
    if (!m_model)
        return g;
    const QDateTime now = m_model->now();
    g.talking = talking();
    g.question = questionForYou();
    g.time = referenceTime(now);
    g.hints = m_hints->rowCount();
    // The newest hint: the list is newest first.
    if (g.hints > 0)
        g.lastHint = m_hints->hint(0);
    g.active = m_model->isActive();
    // The swell eases towards its new look over 0.6 s (0.5 s for the surface line).
    const double span = m_style == PillStyle::Surface ? 0.5 : 0.6;
    // Before any flip the change counts as complete, so the swell is already 1 or 0. Otherwise,
    // 0.15 s into a span of 0.6 s, t eases to 0.125: the swell is 0.125 if talking began and 0.875
    // if it ended.
    const double since = m_talkingChangedAt.isValid() ? double(m_talkingChangedAt.msecsTo(now)) / 1000.0 : span;
    const double t = easeInOut(std::clamp(since / span, 0.0, 1.0));
    g.swell = g.talking ? t : 1 - t;
    return g;
}

void PillView::refresh() {
    if (!m_model)
        return;
    const bool active = m_model->isActive();
    const bool question = questionForYou();
    const bool talkingNow = talking();
    // Only a flip restarts the easing; captions during ongoing talk leave its start time alone.
    if (talkingNow != m_lastTalking) {
        m_lastTalking = talkingNow;
        m_talkingChangedAt = m_model->now();
    }
    setToolTip(active ? QStringLiteral("Doduvadiv is listening. Click to show hints, or drag to move.")
                      : QStringLiteral("Doduvadiv. Click to show the panel."));
    setAccessibleName(question ? QStringLiteral("Doduvadiv: a question for you")
                               : active ? QStringLiteral("Doduvadiv is listening") : QStringLiteral("Doduvadiv"));
    // The surface covers the whole pill, so it carries the same tooltip.
    m_surface->setToolTip(toolTip());
    const bool run = (active || question) && isVisible();
    // Starting a running QTimer would restart its interval, and frequent captions could then keep
    // putting off the next frame.
    if (run && !m_frameTimer->isActive())
        m_frameTimer->start();
    else if (!run)
        m_frameTimer->stop();
    update();
}

// Takes effect with the next repaint; the widget's size is not changed here.
void PillView::restyle() {
    const PillStyle style = PillStyles::stored();
    if (style == m_style)
        return;
    m_style = style;
    update();
}

// The click, the menu entry and the accessible press all end here.
void PillView::showPanel() {
    if (m_controller)
        m_controller->restore();
}

void PillView::paintEvent(QPaintEvent *) {
    ++m_frames;
    QPainter p(this);
    const PillGlyph g = glyph();
    // Talking ends by itself: notice it on the frame that sees it.
    if (m_model && g.talking != m_lastTalking) {
        // Updates the same pair of fields as refresh(), so that refresh() does not stamp this flip
        // a second time.
        m_lastTalking = g.talking;
        m_talkingChangedAt = m_model->now();
    }
    g.paint(p, QRectF(rect()), palette());
}

void PillView::resizeEvent(QResizeEvent *) { m_surface->setGeometry(rect()); }
// Starts the frames if a meeting or question calls for them, since refresh() leaves the timer
// stopped while the pill is hidden.
void PillView::showEvent(QShowEvent *) { refresh(); }
void PillView::hideEvent(QHideEvent *) { m_frameTimer->stop(); }

} // namespace doduvadiv::app
