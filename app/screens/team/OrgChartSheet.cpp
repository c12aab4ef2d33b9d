/*
 * Shows who reports to whom in a dialog whose list displays either a tree opened level by level or
 * flat search results, with a page of plain team members when there is no chart. followChart()
 * takes the chart from the model, hands it to the row models and picks the page, then
 * followSearch() picks which row model the list shows. The list makes and fills its widgets
 * through a delegate, so a line or node holds only what it was last given. Rows carry positions
 * into m_chart, which bindLine() turns into texts.
 */
#include "screens/team/OrgChartSheet.h"

#include "widgets/ClampedText.h"
#include "widgets/HomeLook.h"
#include "widgets/PeopleNavigation.h"
#include "widgets/TeamParts.h"

#include "model/AppModel.h"
#include "model/people/PeopleNotes.h"
#include "widgets/Fonts.h"
#include "widgets/HomeHairline.h"
#include "widgets/Initials.h"
#include "widgets/LazyRows.h"
#include "widgets/NamedColors.h"
#include "widgets/Spring.h"
#include "widgets/TextStyles.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
constexpr int orgIndent = 22;
constexpr int orgPadding = 20;
// The kind tells the delegate which widget a row needs: an OrgNode with a chevron for the tree, a
// bare OrgLine for a search result.
constexpr int treeKind = 0;
constexpr int searchKind = 1;

// "Doduvadiv" on an indigo-to-teal capsule: this person is on the user's team.
class OrgTeamBadge : public QWidget {
public:
    explicit OrgTeamBadge(QWidget *parent) : QWidget(parent) {
        setFont(TextStyles::caption2(QFont::DemiBold));
        setToolTip(QCoreApplication::translate("OrgChartSheet", "On your Doduvadiv team"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // The text plus 12 across and 2 down leaves 6 pixels at each end and 1 above and below. With
    // the fixed size policy the layout can neither stretch nor squeeze it.
    QSize sizeHint() const override {
        const QFontMetrics m(font());
        return {m.horizontalAdvance(label()) + 12, m.height() + 2};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, QColor(88, 86, 214));
        g.setColorAt(1, QColor(48, 176, 199));
        // Half the height as the corner radius makes the ends full half circles, whatever the
        // font's height.
        const qreal r = height() / 2.0;
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(rect()), r, r);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, label());
    }

private:
    static QString label() { return QStringLiteral("Doduvadiv"); }
};

// Names the translation context outright, because the line and the chevron would otherwise look
// their texts up under their own class names.
QString orgText(const char *text) { return QCoreApplication::translate("OrgChartSheet", text); }
} // namespace

// ---- line ----

OrgLine::OrgLine(QWidget *parent)
    : QWidget(parent), m_avatar(new Initials(QString(), this)),
      m_name(HomeLook::text(TextStyles::callout(QFont::Medium), 1, {}, this)), m_badge(new OrgTeamBadge(this)),
      m_subtitle(HomeLook::text(TextStyles::caption(), 1, HomeLook::ink(HomeColor::Muted), this)),
      m_reports(new MutedLabel(QString(), TextStyles::caption(), this)),
      m_open(new TeamLink(orgText("Open"), this)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 3, 0, 3);
    row->setSpacing(10);
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    first->addWidget(m_name, 0);
    first->addWidget(m_badge, 0, Qt::AlignVCenter);
    first->addStretch(1);
    texts->addLayout(first);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    row->addWidget(m_reports, 0, Qt::AlignVCenter);
    row->addWidget(m_open, 0, Qt::AlignVCenter);
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The click carries the person bound last, not one captured here, since the same line can be
    // given another member later.
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (m_person)
            Q_EMIT openRequested(*m_person);
    });
}

// Sets every part on each call, the hidden ones too, so nothing of the member shown before can
// remain.
void OrgLine::setMember(const OrgChart::Member &member, bool onTeam, qsizetype reports,
                        const std::optional<QString> &manager, const std::optional<QString> &personID) {
    m_avatar->setText(member.name);
    m_name->setText(member.name);
    // The name takes what it needs before the badge; the row's space goes after it.
    m_name->setMinimumWidth(std::min(QFontMetrics(m_name->font()).horizontalAdvance(member.name) + 4, 320));
    // Hiding the badge also takes it out of the layout, so a name without one is followed directly
    // by the free space.
    m_badge->setVisible(onTeam);
    m_subtitle->setText(TeamSheetRules::orgSubtitle(member, manager));
    // With no reports the label is emptied and hidden, so a leaf shows no count of zero.
    m_reports->setText(reports > 0 ? TeamSheetRules::reportsLabel(reports) : QString());
    m_reports->setVisible(reports > 0);
    m_person = personID;
    // "Open" is there only with a person ID, which is also what the click handler checks before it
    // emits.
    m_open->setVisible(personID.has_value());
}

QString OrgLine::nameText() const { return m_name->text(); }
QString OrgLine::subtitleText() const { return m_subtitle->text(); }
// isVisibleTo() asks whether the label would show if the line did, so the answer holds even while
// the line itself is not on screen.
QString OrgLine::reportsText() const { return m_reports->isVisibleTo(this) ? m_reports->text() : QString(); }
bool OrgLine::badgeShown() const { return m_badge->isVisibleTo(this); }
QPushButton *OrgLine::openButton() const { return m_open; }

// ---- node ----

OrgDisclosure::OrgDisclosure(QWidget *parent)
    : QAbstractButton(parent), m_turn(new SpringAnimation(Spring{.response = 0.2, .damping = 0.85}, this)) {
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The angle runs from where the turn began to the target of m_expanded. From 30 degrees to 90,
    // a progress of 0.5 gives 30 + 60 * 0.5 = 60.
    connect(m_turn, &SpringAnimation::progressed, this, [this](double v) {
        m_angle = m_turnFrom + ((m_expanded ? 90.0 : 0.0) - m_turnFrom) * v;
        update();
    });
}

// Being disabled is what marks a leaf: it takes no click and paintEvent() draws nothing for it.
// The accessible name says what a click would do, so an open node reads "Collapse".
void OrgDisclosure::setState(bool leaf, bool expanded) {
    setEnabled(!leaf);
    setAccessibleName(leaf ? QString() : expanded ? orgText("Collapse") : orgText("Expand"));
    // Leaves a running turn alone only if it already heads for this state. In every other case the
    // turn stops and the chevron jumps to 0 or 90 degrees.
    if (expanded != m_expanded || m_turn->state() != QAbstractAnimation::Running) {
        m_turn->stop();
        m_expanded = expanded;
        m_angle = expanded ? 90 : 0;
    }
    update();
}

// The angle stays where it was; the setState() that follows finds no turn running and so sets the
// final angle at once.
void OrgDisclosure::settle() { m_turn->stop(); }

void OrgDisclosure::turnTo(bool expanded) {
    m_expanded = expanded;
    m_turn->stop();
    // Starting from the present angle keeps a second toggle smooth: turned back at 40 degrees, the
    // chevron goes from 40 to 0 and does not jump to 90 first.
    m_turnFrom = m_angle;
    m_turn->start();
}

void OrgDisclosure::paintEvent(QPaintEvent *) {
    if (!isEnabled())
        return; // a leaf keeps its place, drawn as nothing
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The origin moves to the middle first, so the chevron turns about its own centre. It points
    // right at 0 degrees and down at 90.
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(m_angle);
    QPainterPath chevron;
    chevron.moveTo(-2, -4);
    chevron.lineTo(2, 0);
    chevron.lineTo(-2, 4);
    p.setPen(QPen(NamedColors::color(NamedColor::SecondaryLabel, palette()), 1.8, Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    p.drawPath(chevron);
}

OrgNode::OrgNode(QWidget *parent) : QWidget(parent), m_disclosure(new OrgDisclosure(this)), m_line(new OrgLine(this)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(m_disclosure, 0, Qt::AlignVCenter);
    row->addWidget(m_line, 1);
}

// The indent is the row's left margin, so chevron and line move together: depth 0 starts at the
// edge, depth 2 at 44 pixels.
void OrgNode::setDepth(int depth) { layout()->setContentsMargins(depth * orgIndent, 0, 0, 0); }

// ---- sheet ----

OrgChartSheet::OrgChartSheet(AppModel &model, std::vector<Teams::Member> members, QWidget *parent)
    : QDialog(parent), m_model(&model), m_members(std::move(members)),
      m_onTeam(TeamSheetRules::teamEmails(m_members)), m_search(new QLineEdit(this)),
      m_done(new QPushButton(tr("Done"), this)), m_stack(new QStackedWidget(this)), m_tree(new OrgTreeRows(this)),
      m_all(new OrgMemberRows(this)), m_found(new OrgSearchFilter(m_all, this)) {
    setObjectName(QStringLiteral("orgChartSheet"));
    setWindowTitle(tr("Org chart"));
    setFixedSize(sheetWidth, sheetHeight);
    auto *c = new QVBoxLayout(this);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(orgPadding, orgPadding, orgPadding, orgPadding);
    auto *title = new QLabel(tr("Org chart"), this);
    title->setFont(Fonts::system(17, QFont::DemiBold));
    header->addWidget(title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    m_search->setPlaceholderText(tr("Search people"));
    m_search->setFixedWidth(220);
    m_search->setClearButtonEnabled(true);
    header->addWidget(m_search, 0, Qt::AlignVCenter);
    header->addWidget(m_done, 0, Qt::AlignVCenter);
    // Return stays in the search; Escape is Done (the dialog's reject).
    m_done->setAutoDefault(false);
    connect(m_done, &QPushButton::clicked, this, &QDialog::reject);
    c->addLayout(header);
    c->addWidget(new HomeHairline(this));
    c->addWidget(m_stack, 1);

    // One line's height, measured once: every row of the chart has it.
    {
        OrgLine sample;
        OrgChart::Member m;
        m.name = QStringLiteral("Mg");
        m.title = QStringLiteral("Mg");
        // The sample has the badge, a report count and a person ID, so all the parts that can be
        // hidden are shown and count towards the height.
        sample.setMember(m, true, 1, std::nullopt, QStringLiteral("x"));
        m_lineHeight = sample.sizeHint().height();
    }
    LazyRows::Delegate delegate;
    delegate.create = [this](int kind, QWidget *parent) -> QWidget * {
        OrgLine *line = nullptr;
        QWidget *w = nullptr;
        if (kind == treeKind) {
            auto *node = new OrgNode(parent);
            connect(node->disclosure(), &QAbstractButton::clicked, this, [this, node] {
                // The row is read at the time of the click, as the node may have been bound to
                // another one since it was made; -1 means it was never bound.
                if (node->row < 0)
                    return;
                const bool expand = !node->disclosure()->expanded();
                // The turn starts before the tree changes. If that change makes the list bind this
                // row again, setState() finds the chevron already turning to the same state and
                // lets it finish.
                node->disclosure()->turnTo(expand);
                m_tree->setExpanded(node->row, expand);
            });
            line = node->line();
            w = node;
        } else {
            line = new OrgLine(parent);
            w = line;
        }
        connect(line, &OrgLine::openRequested, this, &OrgChartSheet::openPerson);
        return w;
    };
    // The list shows one model at a time, so the index's own model tells a tree row from a search
    // result. bind uses the same test, which is what makes its static casts match the widgets made
    // here.
    delegate.kind = [this](const QModelIndex &index) { return index.model() == m_tree ? treeKind : searchKind; };
    delegate.rowHeight = [this](int) { return m_lineHeight; };
    delegate.bind = [this](QWidget *w, const QModelIndex &index) {
        const qsizetype member = index.data(OrgRowRole::Member).toLongLong();
        const qsizetype reports = index.data(OrgRowRole::Reports).toLongLong();
        if (index.model() == m_tree) {
            auto *node = static_cast<OrgNode *>(w);
            node->row = index.row();
            node->setDepth(index.data(OrgRowRole::Depth).toInt());
            const QString id = index.data(OrgRowRole::Id).toString();
            // A node passed on to another member must not finish the old member's turn. This has
            // to come before setState(), which would keep a turn that heads for the same state.
            if (id != node->id) {
                node->id = id;
                node->disclosure()->settle();
            }
            // A member without reports is a leaf, so its chevron is disabled and left blank.
            node->disclosure()->setState(reports == 0, index.data(OrgRowRole::Expanded).toBool());
            // In the tree the place of a row already shows its manager; a search result stands
            // alone, so there the manager is named.
            bindLine(node->line(), member, reports, false);
        } else {
            bindLine(static_cast<OrgLine *>(w), member, reports, true);
        }
    };
    m_rows = new LazyRows(std::move(delegate), m_stack);
    m_rows->setIdRole(OrgRowRole::Id);
    m_rows->setRowSpacing(2);
    m_rows->setMargins(QMargins(orgPadding, orgPadding, orgPadding, orgPadding));
    m_rows->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_stack->addWidget(m_rows);

    auto *scroll = new QScrollArea(m_stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_fallback = new QWidget(scroll);
    auto *f = new QVBoxLayout(m_fallback);
    f->setContentsMargins(orgPadding, orgPadding, orgPadding, orgPadding);
    f->setSpacing(0);
    m_note = HomeLook::text(TextStyles::body(), 0, HomeLook::ink(HomeColor::Muted), m_fallback);
    m_note->setText(tr("No org chart imported yet. Import your HR export under People to see who reports to whom."));
    f->addWidget(m_note);
    f->addSpacing(12);
    m_memberRows = new QVBoxLayout;
    m_memberRows->setSpacing(0);
    f->addLayout(m_memberRows);
    f->addStretch(1);
    scroll->setWidget(m_fallback);
    m_stack->addWidget(scroll);

    // Must exist before followChart(), because giving the list a model can bind rows, and
    // bindLine() asks this lookup for each person ID.
    m_people = std::make_unique<TeamSheetRules::PersonLookup>(model.people()->people());
    connect(m_search, &QLineEdit::textChanged, this, &OrgChartSheet::followSearch);
    connect(model.people(), &PeopleNotes::orgChartChanged, this, &OrgChartSheet::followChart);
    // Sets the first page and model by the same path that later chart changes take.
    followChart();
    m_search->setFocus();
}

// Needs m_chart and a position inside its members; that holds because rows come only from models
// given this same chart. A member at the top has no manager, so none is passed on.
void OrgChartSheet::bindLine(OrgLine *line, qsizetype member, qsizetype reports, bool withManager) {
    const OrgChart::Member &m = m_chart->chart.members[size_t(member)];
    std::optional<QString> manager;
    if (withManager)
        if (const std::optional<qsizetype> boss = m_chart->index.manager(member))
            manager = m_chart->chart.members[size_t(*boss)].name;
    line->setMember(m, TeamSheetRules::onTeam(m, m_onTeam), reports, manager, m_people->personID(m));
}

void OrgChartSheet::followChart() {
    if (!m_model)
        return;
    const std::optional<OrgChart> &chart = m_model->people()->orgChart();
    // A chart without members counts as no chart, and the note with the team's members is shown
    // instead.
    const bool held = chart && !chart->members.empty();
    m_chart = held ? std::make_shared<const IndexedOrgChart>(*chart) : nullptr;
    // The list lets go of its model before the row models take the new chart, so it does not
    // follow them halfway through the change. followSearch() attaches one again.
    m_rows->setModel(nullptr);
    m_tree->setChart(m_chart);
    m_all->setChart(m_chart);
    m_found->invalidate();
    // Page 0 is the chart's list and page 1 the note with the members, in the order the
    // constructor added them; noteShown() relies on it.
    m_stack->setCurrentIndex(held ? 0 : 1);
    followSearch();
}

void OrgChartSheet::followSearch() {
    const QString text = m_search->text();
    if (!m_chart) {
        refillMembers();
        return;
    }
    m_found->setSearch(text);
    // The cast gives both branches one type, as the tree and the filter are different model
    // classes.
    QAbstractItemModel *shown = text.isEmpty() ? static_cast<QAbstractItemModel *>(m_tree) : m_found;
    // While the search text only changes from one word to another, the filter stays attached and
    // the list is not reset at each key.
    if (m_rows->model() != shown)
        m_rows->setModel(shown);
}

void OrgChartSheet::refillMembers() {
    // Deleting a layout item does not delete its widget, so the widget goes first and the item
    // after it.
    while (QLayoutItem *item = m_memberRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_memberTexts.clear();
    for (const Teams::Member &member : TeamSheetRules::matchingMembers(m_members, m_search->text())) {
        auto *row = new QWidget(m_fallback);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 3, 0, 3);
        h->setSpacing(10);
        h->addWidget(new Initials(member.displayName(), row), 0, Qt::AlignVCenter);
        ClampedText *name = HomeLook::text(TextStyles::callout(), 1, {}, row);
        name->setText(member.displayName());
        h->addWidget(name, 1, Qt::AlignVCenter);
        h->addWidget(new MutedLabel(Teams::title(member.role), TextStyles::caption(), row), 0, Qt::AlignVCenter);
        m_memberRows->addWidget(row);
        // A child made under a parent that is already visible starts hidden, so a row added while
        // the user types must be shown explicitly.
        row->show();
        m_memberTexts << member.displayName() + u'|' + Teams::title(member.role);
    }
}

bool OrgChartSheet::noteShown() const { return m_stack->currentIndex() == 1; }
QStringList OrgChartSheet::memberRows() const { return noteShown() ? m_memberTexts : QStringList(); }

QList<OrgLine *> OrgChartSheet::lines() const {
    QList<QWidget *> live = m_rows->liveWidgets();
    // Sorted by position, so the result does not depend on the order in which the list keeps its
    // widgets. A tree node is then unwrapped to the line inside it.
    std::sort(live.begin(), live.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    QList<OrgLine *> out;
    for (QWidget *w : live)
        if (auto *node = qobject_cast<OrgNode *>(w))
            out << node->line();
        else if (auto *line = qobject_cast<OrgLine *>(w))
            out << line;
    return out;
}

// The sheet closes first and the person opens after it. The model pointer is copied before
// reject() so that the check afterwards reads a local, and nothing opens if the model is gone. The
// free function needs app:: because this method's name hides it.
void OrgChartSheet::openPerson(const QString &personID) {
    QPointer<AppModel> model = m_model;
    reject();
    if (model)
        app::openPerson(*model, personID);
}

} // namespace doduvadiv::app
