/*
 * Shows one button whose text follows the updater: restart for a ready update, install for an
 * available one, and nothing visible otherwise. State changes run refresh(), and a click runs
 * act().
 */
#include "screens/settings/UpdateButton.h"

#include "telemetry/AppUpdater.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace doduvadiv::app {

UpdateButton::UpdateButton(AppUpdater &updater, std::function<void()> check, QWidget *parent)
    : QWidget(parent), m_updater(&updater), m_check(std::move(check)), m_button(new QPushButton(this)) {
    setObjectName(QStringLiteral("updateButton"));
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(m_button);
    m_button->setDefault(true); // the prominent style
    connect(m_button, &QPushButton::clicked, this, &UpdateButton::act);
    connect(&updater.state(), &AppUpdater::State::changed, this, &UpdateButton::refresh);
    refresh();
}

// A ready update outranks an available one. With neither, or with the updater gone, the widget
// hides and its last text stays behind unseen.
void UpdateButton::refresh() {
    const AppUpdater::State *state = m_updater ? &m_updater->state() : nullptr;
    if (state && state->ready())
        m_button->setText(tr("Restart to Update (%1)").arg(*state->ready()));
    else if (state && state->available())
        m_button->setText(tr("Install Update (%1)…").arg(*state->available()));
    setVisible(state && (state->ready() || state->available()));
}

// Runs the install function only when an update is ready and that function is set. In other cases,
// a ready update without the function included, the click falls back to the check.
void UpdateButton::act() {
    if (m_updater && m_updater->state().ready() && m_updater->state().installNow()) {
        m_updater->state().installNow()();
        return;
    }
    if (m_check)
        m_check();
}

} // namespace doduvadiv::app
