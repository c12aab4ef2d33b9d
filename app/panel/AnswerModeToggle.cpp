/*
 * Keeps a checkbox in step with the answer mode held in the model's settings, with a caption under
 * it. A click is written to the settings, and a change made elsewhere comes back through
 * answerModeChanged. The caption carries its own palette colour, so palette events send it through
 * tintCaption() again.
 */
#include "panel/AnswerModeToggle.h"

#include "model/AppModel.h"
#include "widgets/CardParts.h"
#include "widgets/TextStyles.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace doduvadiv::app {

// The model must not be null here; the handlers check m_model because the model may be destroyed
// before this widget.
AnswerModeToggle::AnswerModeToggle(AppModel *model, QWidget *parent)
    : QWidget(parent), m_model(model),
      m_toggle(new QCheckBox(QStringLiteral("Bring up context when someone asks you a question"), this)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(m_toggle);
    m_caption = CardParts::text(QStringLiteral("Facts and reminders from your meetings, connected sources and what "
                                               "you've told Ask, so you can answer in your own words. Never a script."),
                                TextStyles::caption(), NamedColors::color(NamedColor::SecondaryLabel, palette()), true, this);
    column->addWidget(m_caption);
    m_toggle->setChecked(model->settings()->answerMode());
    // The comparison ends the round trip: a settings change that flips the checkbox arrives here
    // with its value already stored.
    connect(m_toggle, &QCheckBox::toggled, this, [this](bool on) {
        if (m_model && m_model->settings()->answerMode() != on)
            m_model->settings()->setAnswerMode(on);
    });
    connect(model->settings(), &AppSettings::answerModeChanged, this, [this] {
        if (m_model)
            m_toggle->setChecked(m_model->settings()->answerMode());
    });
}

void AnswerModeToggle::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        tintCaption();
}

// The caption's colour follows the appearance (light or dark).
void AnswerModeToggle::tintCaption() {
    const QColor wanted = NamedColors::color(NamedColor::SecondaryLabel, palette());
    // Repeated palette events stop here when the colour already matches.
    if (m_caption->palette().color(QPalette::WindowText) == wanted)
        return;
    QPalette p = m_caption->palette();
    p.setColor(QPalette::WindowText, wanted);
    m_caption->setPalette(p);
}

} // namespace doduvadiv::app
