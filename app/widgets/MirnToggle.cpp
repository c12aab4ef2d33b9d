/*
 * Shows one of two faces in a column, the install card or the check box, and swaps them in
 * rebuild() when the model's memory reports a change. The check box and the setting are tied in
 * both directions, with a comparison that stops the echo.
 */
#include "widgets/MirnToggle.h"

#include "model/AppModel.h"
#include "widgets/MirnInstallCard.h"
#include "widgets/SetupParts.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace doduvadiv::app {

MirnToggle::MirnToggle(AppModel &model, QWidget *parent) : QWidget(parent), m_model(&model) {
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->addStretch(1);
    connect(model.memory(), &WorkspaceMemory::mirnChanged, this, &MirnToggle::rebuild);
    // Takes over a change of the setting made elsewhere; while the card shows there is no switch
    // to update.
    connect(model.settings(), &AppSettings::useMirnChanged, this, [this] {
        if (m_switch && m_model)
            m_switch->setChecked(m_model->settings()->useMirn());
    });
    rebuild();
}

void MirnToggle::rebuild() {
    if (!m_model)
        return;
    const bool installed = m_model->memory()->mirn().has_value();
    // The face stays while it still fits: the card keeps its state until the tool is there.
    if (m_face && installed == (m_switch != nullptr))
        return;
    // Deleting the face takes the card or the switch with it, so both plain pointers are cleared
    // at once; the setting's handler tests m_switch before using it.
    delete m_face.data();
    m_card = nullptr;
    m_switch = nullptr;
    if (!installed) {
        m_card = new MirnInstallCard(*m_model, this);
        m_face = m_card;
    } else {
        m_face = new QWidget(this);
        auto *column = new QVBoxLayout(m_face);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        m_switch = new QCheckBox(switchTitle, m_face);
        m_switch->setChecked(m_model->settings()->useMirn());
        connect(m_switch, &QCheckBox::toggled, this, [this](bool on) {
            // Writes only a real difference. A change that came from the setting reaches this slot
            // through setChecked() with the same value and ends here.
            if (m_model && m_model->settings()->useMirn() != on)
                m_model->settings()->setUseMirn(on);
        });
        column->addWidget(m_switch);
        column->addWidget(SetupParts::caption(switchHelp, m_face));
    }
    // Index 0 puts the face above the stretch added in the constructor, which keeps it at the top.
    m_column->insertWidget(0, m_face);
    m_face->show();
}

} // namespace doduvadiv::app
