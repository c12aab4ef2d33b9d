/*
 * Builds a tinted panel with up to three rows about one member of an org chart, leaving out a row
 * that would have nothing to say. For each value the constructor adds widgets to the grid and the
 * same words to m_rowTexts, so the two stay in step. Names go through name(), which makes a link
 * when the member matches a known person and plain text otherwise. A click and a call to
 * openName() take the same path: label to person id, then openPerson(). The chart's source is no
 * widget but is painted in the bottom corner.
 */
#include "screens/people/OrgRows.h"

#include "model/AppModel.h"
#include "model/people/PeopleNotes.h"
#include "model/people/PeopleRules.h"
#include "widgets/PeopleNavigation.h"
#include "widgets/CardParts.h"
#include "widgets/NamedColors.h"
#include "widgets/TextStyles.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
// A name that opens its person's page, in the link colour, on one line: cut
// short with an ellipsis when its row is narrow, the whole name then its tooltip.
class NameLink : public QPushButton {
public:
    // The fixed height and preferred width let a layout squeeze the link sideways, down to
    // minimumSizeHint(), but not in height.
    NameLink(const QString &text, QWidget *parent) : QPushButton(text, parent) {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setFont(TextStyles::callout());
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // One pixel wider than the text measures, so a link given its full hint has room to spare
    // before shown() would cut it.
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(text()) + 1, fontMetrics().height()};
    }
    // As narrow as the ellipsis alone. The button's usual minimum follows its whole text and would
    // keep a long name from being cut.
    QSize minimumSizeHint() const override {
        return {fontMetrics().horizontalAdvance(QStringLiteral("\u2026")), fontMetrics().height()};
    }

protected:
    // The text is set once at construction, so the width alone decides whether it is cut, and a
    // resize is the time to set or clear the tooltip.
    void resizeEvent(QResizeEvent *event) override {
        QPushButton::resizeEvent(event);
        setToolTip(shown() == text() ? QString() : text());
    }
    // Replaces the button's own drawing whole, since that would neither elide the text nor use the
    // link colour.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setPen(NamedColors::color(NamedColor::Link, palette()));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown());
    }

private:
    QString shown() const { return fontMetrics().elidedText(text(), Qt::ElideRight, width()); }
};
} // namespace

// Chart and member are read during construction and not kept; what is needed later, the source and
// the linked ids, is copied.
OrgRows::OrgRows(const OrgChart &chart, const OrgChart::Member &member, AppModel &model, QWidget *parent)
    : TintedPanel(NamedColor::Label, 0.04, parent), m_model(&model), m_source(chart.source) {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(14, 14, 14, 14);
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(14);
    m_grid->setVerticalSpacing(8);
    m_grid->setColumnStretch(1, 1);
    outer->addLayout(m_grid);
    // Keeps a strip free under the rows for the source that paintEvent() draws, which the layout
    // knows nothing of. The sum is cut to whole pixels: a 10.5-point font gives 14.
    outer->addSpacing(TextStyles::caption2().pointSizeF() + 4);

    const QColor label = NamedColors::color(NamedColor::Label, palette());
    if (const QString team = PeopleRules::teamText(member); !team.isEmpty()) {
        row(tr("Team"), CardParts::text(team, TextStyles::callout(), label, true, this));
        m_rowTexts << tr("Team") + QStringLiteral(": ") + team;
    }
    if (const auto manager = chart.manager(member)) {
        row(tr("Reports to"), name(*manager, this));
        m_rowTexts << tr("Reports to") + QStringLiteral(": ") + PeopleRules::memberLabel(*manager);
    }
    if (const std::vector<OrgChart::Member> reports = chart.reports(member); !reports.empty()) {
        // One under the other: each name may be cut to the row's width.
        auto *box = new QWidget(this);
        auto *list = new QVBoxLayout(box);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(4);
        QStringList names;
        for (const OrgChart::Member &r : reports) {
            list->addWidget(name(r, box));
            names << PeopleRules::memberLabel(r);
        }
        row(tr("Direct reports"), box);
        m_rowTexts << tr("Direct reports") + QStringLiteral(": ") + names.join(QStringLiteral(", "));
    }
}

void OrgRows::row(const QString &label, QWidget *value) {
    // An empty QGridLayout already counts one row, so the first label and value land in grid row
    // 1, the next in 2; row 0 stays empty.
    const int r = m_grid->rowCount();
    auto *l = CardParts::text(label, TextStyles::callout(), NamedColors::color(NamedColor::SecondaryLabel, palette()),
                              false, this);
    l->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_grid->addWidget(l, r, 0, Qt::AlignRight | Qt::AlignTop);
    m_grid->addWidget(value, r, 1);
}

// The match is made once, while building: someone who becomes known later turns into a link when
// the panel is built anew. Without a model the name is plain text.
QWidget *OrgRows::name(const OrgChart::Member &member, QWidget *parent) {
    const QString label = PeopleRules::memberLabel(member);
    const std::optional<Person> person = m_model ? PeopleRules::personFor(member, m_model->people()->everyone())
                                                 : std::nullopt;
    if (!person)
        return CardParts::line(label, TextStyles::callout(), NamedColors::color(NamedColor::Label, palette()), parent);
    auto *link = new NameLink(label, parent);
    const QString id = person->id;
    m_links.insert(label, id);
    m_linked << label;
    // The click looks its id up by label in m_links, so the entry must be made under this very
    // label.
    connect(link, &QPushButton::clicked, this, [this, label] { openName(label); });
    return link;
}

bool OrgRows::openName(const QString &label) {
    // Also false once the model is gone, as m_model empties itself then.
    if (!m_model || !m_links.contains(label))
        return false;
    openPerson(*m_model, m_links.value(label));
    return true;
}

void OrgRows::paintEvent(QPaintEvent *event) {
    // The panel's tint goes first; drawn after the text it would lie over it.
    TintedPanel::paintEvent(event);
    QPainter p(this);
    p.setFont(TextStyles::caption2());
    p.setPen(NamedColors::color(NamedColor::TertiaryLabel, palette()));
    p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignRight | Qt::AlignBottom, m_source);
}

} // namespace doduvadiv::app
