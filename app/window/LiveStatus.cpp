/*
 * Lays out the switcher, the status row and the version line, and keeps the row in step with the
 * live meeting. The meeting's signals and the button's click both end in refresh(), which reads
 * the state from the model again and sets the dot, the label and the button together. The model is
 * held by a QPointer, so each use checks it first, and without one the widget shows the idle
 * state. A palette change recolours the version line through changeEvent(), while the dot looks up
 * its colour at each paint.
 */
#include "window/LiveStatus.h"

#include "window/WorkspaceSwitcher.h"

#include "model/AppModel.h"
#include "model/settings/AppVersion.h"

#include "widgets/Fonts.h"
#include "widgets/NamedColors.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
// The 7-point status dot: green while listening.
class Dot : public QWidget {
public:
    explicit Dot(QWidget *parent) : QWidget(parent) { setFixedSize(7, 7); }
    bool active = false;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = active ? NamedColors::color(NamedColor::Green, palette())
                             : NamedColors::color(NamedColor::SecondaryLabel, palette());
        // Halves the colour's own alpha instead of setting a fixed one: 0.5 becomes 0.25.
        if (!active)
            fill.setAlphaF(fill.alphaF() * 0.5);
        // An outline would reach past the 7 by 7 box and be cut at its edges.
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(rect());
    }
};
} // namespace

LiveStatus::LiveStatus(AppModel *model, MainNavigation *nav, QWidget *parent) : QWidget(parent), m_model(model) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    m_switcher = new WorkspaceSwitcher(model, nav, this);
    column->addWidget(m_switcher);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_dot = new Dot(this);
    row->addWidget(m_dot);
    m_state = new QLabel(this);
    m_state->setFont(Fonts::system(11, QFont::Medium));
    row->addWidget(m_state);
    // Takes the spare width, which keeps the button at the far end of the row.
    row->addStretch(1);
    m_button = new QPushButton(this);
    m_button->setFont(Fonts::system(11));
    m_button->setCursor(Qt::PointingHandCursor);
    connect(m_button, &QPushButton::clicked, this, &LiveStatus::toggle);
    row->addWidget(m_button);
    column->addLayout(row);

    const bool demo = m_model && m_model->services().demo;
    m_version = new QLabel(AppVersion::label(demo), this);
    m_version->setFont(Fonts::system(10));
    // Needs m_version to exist, so it comes after the label is made.
    paintVersionLine();
    m_version->setToolTip(AppVersion::outsideFolder(demo));
    column->addWidget(m_version);

    if (m_model) {
        connect(m_model->live(), &LiveMeeting::statusChanged, this, &LiveStatus::refresh);
        connect(m_model->live(), &LiveMeeting::currentChanged, this, &LiveStatus::refresh);
    }
    // Sets the first texts, as no signal has come yet.
    refresh();
}

void LiveStatus::paintVersionLine() {
    // Starts from this widget's palette, not the label's, so the other roles follow a new
    // appearance too.
    QPalette versionPalette = palette();
    versionPalette.setColor(QPalette::WindowText, NamedColors::color(NamedColor::TertiaryLabel, palette()));
    m_version->setPalette(versionPalette);
}

// m_version is tested because a change event can arrive before the constructor has made the label.
void LiveStatus::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // The tertiary colour follows the appearance.
    if (event->type() == QEvent::PaletteChange && m_version)
        paintVersionLine();
}

void LiveStatus::refresh() {
    m_active = m_model && m_model->live()->isActive();
    // The cast holds because the constructor puts only a Dot in m_dot. Its flag is a plain field,
    // so the repaint has to be asked for.
    static_cast<Dot *>(m_dot)->active = m_active;
    m_dot->update();
    m_state->setText(m_active ? QStringLiteral("Listening") : QStringLiteral("Idle"));
    m_button->setText(m_active ? QStringLiteral("Stop") : QStringLiteral("Listen"));
}

void LiveStatus::toggle() {
    if (!m_model)
        return;
    // Read again: the meeting may have ended since the label was drawn.
    if (m_model->live()->isActive())
        m_model->live()->stop(stoppedManually, false, true);
    else
        m_model->live()->startLive(QStringLiteral("manual"));
    // Called directly, so the row is right even if starting or stopping has sent no signal yet.
    refresh();
}

} // namespace doduvadiv::app
