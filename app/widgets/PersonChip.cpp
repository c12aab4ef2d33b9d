/*
 * Shows an attendee as a capsule, and makes it a button when the text matches a known person. A
 * click builds a popup card with empty labels, which refreshCard() then fills from the person,
 * their note and the organisation chart. While the card is open, the model's signals call
 * refreshCard() again; when it is destroyed, the pointers to its parts are cleared. The card's
 * buttons either move on to the People page or start a look-up, whose result comes back through
 * those signals.
 */
#include "widgets/PersonChip.h"

#include "model/AppModel.h"
#include "model/people/PeopleNotes.h"
#include "model/memory/WorkspaceMemory.h"
#include "model/people/PeopleRules.h"
#include "model/settings/ProviderSettings.h"
#include "widgets/GlossaryParts.h"
#include "widgets/PeopleNavigation.h"
#include "widgets/PersonAvatar.h"
#include "widgets/CardParts.h"
#include "widgets/NamedColors.h"
#include "widgets/TextStyles.h"

#include "base/DateStyle.h"
#include "base/Text.h"
#include "memory/PeopleIndex.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

PersonChip::PersonChip(AppModel &model, const QString &attendee, QWidget *parent)
    : QWidget(parent), m_model(&model), m_attendee(attendee) {
    // A capsule holds one short line, whatever the attendee text carries.
    m_name = Text::prefix(PeopleIndex::parse(attendee).name.replace(QLatin1Char('\n'), QLatin1Char(' ')), 200);
    // The match is made once, when the chip is built; a person added later doesn't turn this chip
    // into a button.
    m_person = PeopleIndex::find(attendee, model.people()->people());
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const QColor secondary = NamedColors::color(NamedColor::SecondaryLabel, palette());
    // Only a match gets the clickable capsule, so open() normally has a person to show; an unknown
    // attendee gets a plain one without tooltip or hand cursor.
    if (m_person) {
        auto *chip = new ChipButton(m_name, secondary, QStringLiteral("person"), this);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setToolTip(tr("Who is %1?").arg(m_person->firstName()));
        connect(chip, &ChipButton::clicked, this, &PersonChip::open);
        m_chip = chip;
    } else {
        m_chip = new Chip(m_name, secondary, QStringLiteral("person"), this);
    }
    layout->addWidget(m_chip);
}

void PersonChip::changeEvent(QEvent *event) {
    // The capsule's tint is a colour of the palette it was made in.
    if (event->type() == QEvent::PaletteChange)
        m_chip->set(m_name, NamedColors::color(NamedColor::SecondaryLabel, palette()));
    QWidget::changeEvent(event);
}

// A card can still be open when the chip goes, for example when the list around it is rebuilt.
PersonChip::~PersonChip() {
    if (m_card) {
        // A card that is still our child goes with us: its end must not write into this chip.
        disconnect(m_card, nullptr, this, nullptr);
        m_card->deleteLater();
    }
}

QSize PersonChip::sizeHint() const { return m_chip->sizeHint(); }

void PersonChip::open() {
    // An open card is kept and not built a second time, since the m_role, m_count and button
    // pointers can serve only one.
    if (!m_person || !m_model || m_card)
        return;
    // As a popup the card is a window of its own, though a child of the chip, and a press outside
    // closes it.
    auto *card = new QFrame(this, Qt::Popup);
    // Closing deletes the card, and that leads to the destroyed handler below.
    card->setAttribute(Qt::WA_DeleteOnClose);
    card->setFrameShape(QFrame::StyledPanel);
    card->setFixedWidth(300);
    card->setObjectName(QStringLiteral("personCard"));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new PersonAvatar(*m_person, 38, card));
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(CardParts::text(m_person->name, TextStyles::headline(),
                                     NamedColors::color(NamedColor::Label, palette()), true, card));
    // This label and the two below start out empty; refreshCard() gives them their text and hides
    // those for the role and the debts when there is none.
    m_role = CardParts::text(QString(), TextStyles::callout(), NamedColors::color(NamedColor::SecondaryLabel, palette()),
                             true, card);
    names->addWidget(m_role);
    head->addLayout(names, 1);
    head->setAlignment(names, Qt::AlignVCenter);
    col->addLayout(head);
    m_count = CardParts::text(QString(), TextStyles::caption(), NamedColors::color(NamedColor::SecondaryLabel, palette()),
                              true, card);
    col->addWidget(m_count);
    m_owed = CardParts::text(QString(), TextStyles::caption(), NamedColors::color(NamedColor::Orange, palette()), true,
                             card);
    col->addWidget(m_owed);
    auto *buttons = new QHBoxLayout;
    m_open = GlossaryParts::smallButton(tr("Open in People"), QString(), card);
    connect(m_open, &QPushButton::clicked, this, [this] {
        // The id and the model are copied first, because after close() the handler no longer
        // relies on the chip, which the change of page may take away. The QPointer becomes null if
        // the model goes in the meantime.
        const QString id = m_person->id;
        QPointer<AppModel> model = m_model;
        close();
        if (model)
            openPerson(*model, id);
    });
    buttons->addWidget(m_open);
    m_lookUp = GlossaryParts::smallButton(tr("Look up"), QString(), card);
    connect(m_lookUp, &QPushButton::clicked, this, [this] {
        // Repeats the conditions that enable the button in refreshCard(), so a click can't start a
        // second look-up for the same person or one without a configured provider.
        if (m_model && m_model->providers()->isConfigured() && !m_model->people()->lookingUp().contains(m_person->id))
            m_model->people()->lookUp(*m_person);
    });
    buttons->addWidget(m_lookUp);
    buttons->addStretch(1);
    col->addLayout(buttons);
    m_card = card;
    // The labels and buttons go with the card, so their pointers must not outlive it.
    connect(card, &QObject::destroyed, this, [this] {
        m_role = m_count = m_owed = nullptr;
        m_open = m_lookUp = nullptr;
    });
    PeopleNotes *people = m_model->people();
    // The card is the context of these connections, so they end with it and no refresh runs for a
    // card that is gone.
    connect(people, &PeopleNotes::lookingUpChanged, card, [this] { refreshCard(); });
    connect(people, &PeopleNotes::orgChartChanged, card, [this] { refreshCard(); });
    connect(m_model->memory(), &WorkspaceMemory::personNotesChanged, card, [this] { refreshCard(); });
    connect(m_model->providers(), &ProviderSettings::providerChanged, card, [this] { refreshCard(); });
    // Texts come first, then the size, then the position, so the card appears in its final shape.
    refreshCard();
    card->adjustSize();
    // Places the card's top left corner 4 px under the chip's lower edge: for a chip 22 high that
    // is y 26 in the chip's own coordinates, turned into screen coordinates because the card is a
    // window.
    card->move(mapToGlobal(QPoint(0, height() + 4)));
    card->show();
}

void PersonChip::close() {
    if (m_card)
        m_card->close();
}

// Reads everything afresh from the model on each call, so the signals needn't say what has
// changed.
void PersonChip::refreshCard() {
    if (!m_card || !m_model || !m_person)
        return;
    const std::optional<PersonNote> note = m_model->people()->note(*m_person);
    // Stays empty when there is no chart; the role line is then made from the note alone.
    std::optional<OrgChart::Member> member;
    if (const auto &chart = m_model->people()->orgChart())
        member = chart->member(m_person->email, m_person->name);
    const std::optional<QString> role = PeopleRules::roleLine(note, member);
    CardParts::setShown(m_role, role.has_value());
    m_role->setText(role.value_or(QString()));
    m_count->setText(PeopleRules::countLine(*m_person, DateStyle::relativeNamed(m_person->lastMet, m_model->now())));
    const QString owed = PeopleRules::owedLine(*m_person);
    CardParts::setShown(m_owed, !owed.isEmpty());
    m_owed->setText(owed);
    // The look-up is offered only until there is a note. During a look-up the button stays in view
    // but can't be pressed.
    CardParts::setShown(m_lookUp, !note.has_value());
    m_lookUp->setEnabled(m_model->providers()->isConfigured() && !m_model->people()->lookingUp().contains(m_person->id));
    // Lines that appear or vanish change the height, while the width stays at the fixed 300.
    m_card->adjustSize();
}

// Gathers the texts of the card's labels at any depth. The initials on the avatar are painted, not
// a label, so they aren't among them.
QStringList PersonChip::cardTexts() const {
    QStringList out;
    if (!m_card)
        return out;
    for (QLabel *l : m_card->findChildren<QLabel *>())
        if (!l->isHidden() && !l->text().isEmpty())
            out << l->text();
    return out;
}

} // namespace doduvadiv::app
