/*
 * Builds a tinted notice with an icon, a wrapping text and a delete button, and paints its own
 * rounded background. Colours come from the palette by two paths: restyle pushes them into the
 * child widgets, at construction and again on each palette change, while paintEvent looks up the
 * accent afresh. The button first resets the navigation path, then deletes the sample meeting
 * through the model.
 */
#include "widgets/SampleMeetingBanner.h"

#include "model/AppModel.h"
#include "model/navigation/MainNavigation.h"
#include "model/workspace/WorkspacePlacement.h"
#include "records/SampleMeeting.h"
#include "widgets/HomeColors.h"
#include "widgets/NamedColors.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace doduvadiv::app {

SampleMeetingBanner::SampleMeetingBanner(AppModel &model, MainNavigation &nav, QWidget *parent)
    : QWidget(parent), m_model(&model), m_nav(&nav) {
    setObjectName(QStringLiteral("sampleMeetingBanner"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    m_icon = new QLabel(this);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_text = new QLabel(text, this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFont(TextStyles::callout());
    // Stretch 1 gives the text all spare width; the icon and the button keep their own.
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    m_delete = new QPushButton(tr("Delete Sample"), this);
    m_delete->setObjectName(QStringLiteral("deleteSample"));
    row->addWidget(m_delete, 0, Qt::AlignVCenter);
    connect(m_delete, &QPushButton::clicked, this, [this] {
        // Back to the grid first: the detail must not show a meeting that is gone.
        QPointer<AppModel> model = m_model;
        // Leaving the detail could destroy this banner, and m_model with it. The copy on the stack
        // stays valid, and as a QPointer it also turns null if the model goes away.
        if (m_nav)
            m_nav->setPath({});
        if (model)
            model->placement()->deleteMeeting(SampleMeeting::id);
    });
    // Comes last because it touches all three children; changeEvent only covers later changes.
    restyle();
}

QString SampleMeetingBanner::message() const { return m_text->text(); }

// The icon's colour is baked into its pixmap, so a new palette needs a new pixmap. Each child's
// palette is copied and one role replaced, leaving its other colours alone. The banner's own
// palette is not touched, so this does not set off another restyle.
void SampleMeetingBanner::restyle() {
    const QPalette &p = palette();
    m_icon->setPixmap(Symbols::pixmap(QStringLiteral("sparkles"), 16, HomeColors::color(HomeColor::Accent, p),
                                      devicePixelRatioF()));
    QPalette textPalette = m_text->palette();
    textPalette.setColor(QPalette::WindowText, HomeColors::color(HomeColor::Text, p));
    m_text->setPalette(textPalette);
    // A destructive action reads red.
    QPalette buttonPalette = m_delete->palette();
    buttonPalette.setColor(QPalette::ButtonText, NamedColors::color(NamedColor::Red, p));
    m_delete->setPalette(buttonPalette);
}

void SampleMeetingBanner::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor accent = HomeColors::color(HomeColor::Accent, palette());
    QPainterPath path;
    // Inset by half the pen's width, so the one pixel edge is not cut off at the widget's border.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    QColor fill = accent;
    fill.setAlphaF(0.08f);
    painter.fillPath(path, fill);
    QColor edge = accent;
    edge.setAlphaF(0.25f);
    painter.setPen(QPen(edge, 1));
    // No brush is set, so this strokes the edge without filling over the tint.
    painter.drawPath(path);
}

void SampleMeetingBanner::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

} // namespace doduvadiv::app
