/*
 * Shows how a team's weeks went: five number tiles, a chart per week and a table of people, in a
 * dialog that shows a spinner or a problem text until there is a report. Choosing a period starts
 * load(), and the model's signals then lead to refresh(), which reads the report from the model
 * and fills every part. Choosing a metric only redraws the chart from the report already there.
 * face() alone decides which of the three stacked pages is seen, and their order in the stack must
 * match the numbers in refresh().
 */
#include "screens/team/TeamAnalyticsView.h"

#include "widgets/ClampedText.h"
#include "widgets/HomeLook.h"
#include "widgets/TeamParts.h"

#include "model/AppModel.h"
#include "model/team/AnalyticsPeopleRows.h"
#include "model/team/TeamInsightsState.h"
#include "model/team/TeamPageRules.h"
#include "widgets/BusyIndicator.h"
#include "widgets/Fonts.h"
#include "widgets/HomeColors.h"
#include "widgets/HomeHairline.h"
#include "widgets/Initials.h"
#include "widgets/NamedColors.h"
#include "widgets/TextStyles.h"
#include "widgets/WeekChart.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
constexpr int sheetPadding = 20;
// Used twice, as the table's row size and in the sum for its fixed height in refresh(), so both
// change together.
constexpr int rowHeight = 40;
constexpr int chartHeight = 200;

// A rounded box in the recessed colour: the tiles and the chart panel.
class RecessedPanel : public QWidget {
public:
    explicit RecessedPanel(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(HomeColors::color(HomeColor::Recessed, palette()));
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

// Plain text keeps Qt from reading a string that looks like markup as rich text.
QLabel *plainLabel(const QString &text, const QFont &font, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    return l;
}

// Replaces only the text colour and works it out from the label's present palette, so it has to
// run again when light and dark change.
void tint(QLabel *label, NamedColor colour) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, NamedColors::color(colour, label->palette()));
    label->setPalette(pal);
}

// Digits of one width, where the font offers them.
QFont digits(QFont font) {
    font.setStyleHint(font.styleHint(), QFont::PreferMatch);
    return font;
}

// The name column: avatar, then the name over the role.
class PersonCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws the name column by hand and leaves the other columns to the base class, with the focus
    // state removed so no cell gets a focus frame.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        if (index.column() != AnalyticsPeopleRows::Name) {
            QStyleOptionViewItem o = option;
            o.state &= ~QStyle::State_HasFocus;
            QStyledItemDelegate::paint(p, o, index);
            return;
        }
        const QRect r = option.rect;
        const QString name = index.data(Qt::DisplayRole).toString();
        const int side = Initials::side;
        // Centred in the row's height: a side of 28, say, in a row of 40 would start 6 pixels
        // below its top.
        const QRect avatar(r.left() + 4, r.top() + (r.height() - side) / 2, side, side);
        // The painter is shared with the cells drawn next, so the pen, brush, font and
        // antialiasing set here are put back at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QColor accent = NamedColors::color(NamedColor::Accent, option.palette);
        QColor fill = accent;
        fill.setAlphaF(0.15);
        p->setPen(Qt::NoPen);
        p->setBrush(fill);
        p->drawEllipse(avatar);
        p->setPen(accent);
        p->setFont(Fonts::system(10, QFont::DemiBold));
        p->drawText(avatar, Qt::AlignCenter, TeamPageRules::initials(name));
        // right() is the last pixel inside the avatar, so adding 9 leaves 8 free pixels before the
        // text.
        const int x = avatar.right() + 9;
        const QRect text(x, r.top(), r.right() - x, r.height());
        const QFont body = TextStyles::callout();
        const QFont caption = TextStyles::caption();
        const int h1 = QFontMetrics(body).height(), h2 = QFontMetrics(caption).height();
        // The two lines are centred as one block. With heights of 18 and 14 in a row of 40, the
        // name starts at 4 and the role at 22.
        const int top = r.top() + (r.height() - h1 - h2) / 2;
        p->setFont(body);
        p->setPen(option.palette.color(QPalette::Text));
        // A name too long for the width left is cut with an ellipsis, so it stays inside its
        // column.
        p->drawText(QRect(x, top, text.width(), h1), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(body).elidedText(name, Qt::ElideRight, text.width()));
        p->setFont(caption);
        p->setPen(NamedColors::color(NamedColor::SecondaryLabel, option.palette));
        p->drawText(QRect(x, top + h1, text.width(), h2), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data(AnalyticsPeopleRows::RoleTitleRole).toString());
        p->restore();
    }
};
} // namespace

// Builds all three pages once; later calls only fill them and switch between them. The signals are
// connected before load() starts, so no result can come before there is a listener.
TeamAnalyticsView::TeamAnalyticsView(AppModel &model, QWidget *parent)
    : QDialog(parent), m_model(&model), m_subtitle(new MutedLabel(QString(), TextStyles::body(), this)), m_periods(new QButtonGroup(this)),
      m_metrics(new QButtonGroup(this)), m_done(new QPushButton(tr("Done"), this)), m_body(new QStackedWidget(this)),
      m_people(new AnalyticsPeopleRows(this)) {
    setObjectName(QStringLiteral("teamAnalytics"));
    setWindowTitle(tr("Team analytics"));
    setFixedSize(sheetWidth, sheetHeight);
    auto *c = new QVBoxLayout(this);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(sheetPadding, sheetPadding, sheetPadding, sheetPadding);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(plainLabel(tr("Team analytics"), Fonts::system(17, QFont::DemiBold), this));
    titles->addWidget(m_subtitle);
    header->addLayout(titles);
    header->addStretch(1);
    auto *periods = new QHBoxLayout;
    periods->setSpacing(0);
    for (int w : {4, 8, 12}) {
        auto *b = new QToolButton(this);
        b->setText(tr("%1 weeks").arg(w));
        b->setCheckable(true);
        b->setChecked(w == m_weeks);
        // The button's ID is its number of weeks, so a click can go straight to setWeeks() and
        // setWeeks() can find the button again.
        m_periods->addButton(b, w);
        periods->addWidget(b);
    }
    m_periods->setExclusive(true);
    header->addLayout(periods);
    header->addSpacing(12);
    m_done->setDefault(true);
    header->addWidget(m_done, 0, Qt::AlignVCenter);
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    // idClicked comes from clicks and not from setChecked(), so checking a button in setWeeks()
    // does not call it a second time.
    connect(m_periods, &QButtonGroup::idClicked, this, &TeamAnalyticsView::setWeeks);
    c->addLayout(header);
    c->addWidget(new HomeHairline(this));
    c->addWidget(m_body, 1);

    // Spinner.
    auto *spinning = new QWidget(m_body);
    auto *sl = new QVBoxLayout(spinning);
    sl->addStretch(1);
    sl->addWidget(new BusyIndicator(20, spinning), 0, Qt::AlignCenter);
    sl->addStretch(1);
    // Page 0 of the stack, which refresh() picks for the spinner.
    m_body->addWidget(spinning);

    // Nothing to show and a problem.
    auto *empty = new QWidget(m_body);
    auto *el = new QVBoxLayout(empty);
    el->addStretch(1);
    auto *symbol = new MutedLabel(QStringLiteral("\u2581\u2583\u2585"), Fonts::system(30), empty);
    el->addWidget(symbol, 0, Qt::AlignCenter);
    el->addWidget(plainLabel(tr("Analytics aren't available"), Fonts::system(17, QFont::DemiBold), empty), 0,
                  Qt::AlignCenter);
    m_problem = HomeLook::text(TextStyles::body(), 0, HomeLook::ink(HomeColor::Muted), empty);
    m_problem->setMaximumWidth(480);
    el->addWidget(m_problem, 0, Qt::AlignCenter);
    // Twice the stretch of the one above, so a third of the spare height lies over the text and
    // two thirds under it.
    el->addStretch(2);
    // Page 1, the problem page.
    m_body->addWidget(empty);

    // The report.
    auto *scroll = new QScrollArea(m_body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *page = new QWidget(scroll);
    auto *pl = new QVBoxLayout(page);
    pl->setContentsMargins(sheetPadding, sheetPadding, sheetPadding, sheetPadding);
    pl->setSpacing(22);
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    // Each tile has exactly three labels as direct children, made in the order title, value,
    // trend. refresh() and tileTexts() find them by that position, so another label or another
    // order here changes what they touch.
    for (int i = 0; i < 5; ++i) {
        auto *tile = new RecessedPanel(page);
        auto *tl = new QVBoxLayout(tile);
        tl->setContentsMargins(14, 14, 14, 14);
        tl->setSpacing(6);
        auto *title = new MutedLabel(QString(), TextStyles::caption(), tile);
        tl->addWidget(title);
        tl->addWidget(plainLabel(QString(), digits(Fonts::system(26, QFont::DemiBold)), tile));
        // A single space rather than nothing keeps the height of a text line, so a tile without a
        // trend is as tall as the others.
        auto *trend = plainLabel(QStringLiteral(" "), TextStyles::caption(), tile);
        trend->setToolTip(tr("This week against the weeks before"));
        tl->addWidget(trend);
        tiles->addWidget(tile, 1);
        m_tiles << tile;
    }
    pl->addLayout(tiles);

    auto *panel = new RecessedPanel(page);
    auto *cl = new QVBoxLayout(panel);
    cl->setContentsMargins(16, 16, 16, 16);
    cl->setSpacing(10);
    auto *chartHead = new QHBoxLayout;
    chartHead->addWidget(plainLabel(tr("Per week"), TextStyles::headline(), panel));
    chartHead->addStretch(1);
    chartHead->setSpacing(0);
    for (Metric m : TeamSheetRules::allMetrics) {
        auto *b = new QToolButton(panel);
        b->setText(TeamSheetRules::title(m));
        b->setCheckable(true);
        b->setChecked(m == m_metric);
        // The metric's number serves as the button's ID and is cast back when the button is
        // clicked.
        m_metrics->addButton(b, int(m));
        chartHead->addWidget(b);
    }
    m_metrics->setExclusive(true);
    connect(m_metrics, &QButtonGroup::idClicked, this, [this](int id) { setMetric(Metric(id)); });
    cl->addLayout(chartHead);
    // Qt Charts is loaded here, the first time a chart is made; without it the panel keeps its place.
    m_chart = WeekChart::make(panel);
    QWidget *chart = m_chart ? m_chart->widget() : new QWidget(panel);
    chart->setFixedHeight(chartHeight);
    cl->addWidget(chart);
    pl->addWidget(panel);

    auto *people = new QVBoxLayout;
    people->setSpacing(6);
    people->addWidget(plainLabel(tr("People"), TextStyles::headline(), page));
    m_table = new QTableView(page);
    m_table->setModel(m_people);
    // A view does not own its delegate, so the table is made its parent and deletes it.
    m_table->setItemDelegate(new PersonCellDelegate(m_table));
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(rowHeight);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_table->horizontalHeader()->setFont(TextStyles::caption(QFont::Medium));
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Must follow the call for all columns, which would otherwise overwrite it. The model has to
    // be set before this too, as the header has no name section without one. The name then takes
    // the width the other columns leave.
    m_table->horizontalHeader()->setSectionResizeMode(AnalyticsPeopleRows::Name, QHeaderView::Stretch);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->setShowGrid(false);
    m_table->setFont(digits(TextStyles::callout()));
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setFrameShape(QFrame::NoFrame);
    // The table is made as tall as its rows and the page around it scrolls, so it needs no bars of
    // its own.
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setWordWrap(false);
    people->addWidget(m_table);
    pl->addLayout(people);
    m_footnote = new MutedLabel(QString(), TextStyles::caption(), page);
    m_footnote->setWordWrap(true);
    pl->addWidget(m_footnote);
    pl->addStretch(1);
    scroll->setWidget(page);
    // Page 2, the report.
    m_body->addWidget(scroll);

    TeamInsightsState *insights = model.insights();
    connect(insights, &TeamInsightsState::teamReportChanged, this, &TeamAnalyticsView::refresh);
    connect(insights, &TeamInsightsState::teamReportProblemChanged, this, &TeamAnalyticsView::refresh);
    // Shows at once what the model already holds, perhaps an earlier report, before load() asks
    // for a new one.
    refresh();
    load();
}

void TeamAnalyticsView::changeEvent(QEvent *event) {
    // refresh() gives new palettes to child labels only, so it does not cause another palette
    // change for the sheet itself.
    QDialog::changeEvent(event);
    // The trend's colour and the chart's inks follow light and dark.
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

// Only starts the request for the chosen weeks. What comes of it reaches the sheet through the two
// signals connected in the constructor.
void TeamAnalyticsView::load() {
    if (!m_model)
        return;
    // The model applies what arrives; the sheet only shows it.
    QCoro::connect(m_model->insights()->loadTeamReport(m_weeks), m_model.data(), [] {});
}

// Takes 4, 8 or 12 and ignores anything else, as well as the period already chosen: setWeeks(6)
// changes nothing and loads nothing. After a click the button is already checked; checking it here
// serves calls from code.
void TeamAnalyticsView::setWeeks(int weeks) {
    if (weeks == m_weeks || (weeks != 4 && weeks != 8 && weeks != 12))
        return;
    m_weeks = weeks;
    if (QAbstractButton *b = m_periods->button(weeks))
        b->setChecked(true);
    load();
}

// Needs no new load, as the report holds the values of each metric. Before there is a report the
// choice is only kept, and the first refresh() draws it.
void TeamAnalyticsView::setMetric(Metric metric) {
    if (metric == m_metric)
        return;
    m_metric = metric;
    if (QAbstractButton *b = m_metrics->button(int(metric)))
        b->setChecked(true);
    drawChart();
}

// A report wins over a problem, so while the model still holds a report, a failed load does not
// take it off the screen. With neither, or with the model gone, the answer is the spinner.
TeamAnalyticsView::Face TeamAnalyticsView::face() const {
    if (m_model && m_model->insights()->teamReport())
        return Face::Report;
    return m_model && m_model->insights()->teamReportProblem() ? Face::Problem : Face::Spinner;
}

QString TeamAnalyticsView::subtitleText() const { return m_subtitle->text(); }
// The label keeps its last text when the page changes, so the face is checked first and an old
// problem is not returned.
QString TeamAnalyticsView::problemText() const { return face() == Face::Problem ? m_problem->text() : QString(); }
QAbstractButton *TeamAnalyticsView::periodButton(int weeks) const { return m_periods->button(weeks); }
QAbstractButton *TeamAnalyticsView::metricButton(Metric metric) const { return m_metrics->button(int(metric)); }
QString TeamAnalyticsView::footnoteText() const { return m_footnote->text(); }

QStringList TeamAnalyticsView::tileTexts() const {
    QStringList out;
    for (QWidget *tile : m_tiles) {
        const QList<QLabel *> labels = tile->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
        // trimmed() turns the space that stands for no trend into nothing, so such a tile ends
        // with the bar, as in "title|value|".
        out << labels[0]->text() + u'|' + labels[1]->text() + u'|' + labels[2]->text().trimmed();
    }
    return out;
}

void TeamAnalyticsView::refresh() {
    if (!m_model)
        return;
    // Set before the report is looked at, so the team's name is there under the title during
    // loading and on the problem page too.
    m_subtitle->setText(tr("%1 \u00B7 how the team uses Doduvadiv").arg(m_model->teams()->activeTeamName()));
    const std::optional<TeamInsights::Report> &report = m_model->insights()->teamReport();
    const Face f = face();
    m_body->setCurrentIndex(int(f == Face::Spinner ? 0 : f == Face::Problem ? 1 : 2));
    if (f == Face::Problem)
        m_problem->setText(m_model->insights()->teamReportProblem().value_or(QString()));
    // Without a report the tiles, table and chart keep what they had, which cannot be seen behind
    // the other pages.
    if (!report)
        return;
    const std::vector<TeamSheetRules::Tile> tiles = TeamSheetRules::tiles(*report, QLocale());
    // Stops at the shorter of the two lists, so a different number of tiles from the rules cannot
    // run past either end.
    for (int i = 0; i < m_tiles.size() && i < int(tiles.size()); ++i) {
        const QList<QLabel *> labels = m_tiles[i]->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
        labels[0]->setText(tiles[size_t(i)].title);
        labels[1]->setText(tiles[size_t(i)].value);
        if (const std::optional<double> t = tiles[size_t(i)].trend) {
            // No change counts as up: a trend of 0 gets the rising arrow and green, and anything
            // below 0 the falling arrow and orange.
            const bool up = *t >= 0;
            if (i == 0)
                m_trendUp = up;
            labels[2]->setText(TeamSheetRules::trendText(*t, QLocale()) + (up ? QStringLiteral(" \u2197")
                                                                              : QStringLiteral(" \u2198")));
            tint(labels[2], up ? NamedColor::Green : NamedColor::Orange);
        } else {
            labels[2]->setText(QStringLiteral(" "));
        }
    }
    m_people->setMembers(report->members, m_model->now());
    // Must come after setMembers(), as it counts the new rows. Five people give 5 * 40 + 2 = 202
    // pixels plus the header, and no people leave the header and 2 pixels.
    m_table->setFixedHeight(m_table->horizontalHeader()->sizeHint().height() + rowHeight * m_people->rowCount() + 2);
    m_footnote->setText(TeamSheetRules::footnote(report->totals));
    drawChart();
}

QWidget *TeamAnalyticsView::chartWidget() const { return m_chart ? m_chart->widget() : nullptr; }

// Without a chart the count is 0, the same as for a chart with no points.
int TeamAnalyticsView::chartPointCount() const { return m_chart ? m_chart->pointCount() : 0; }

// Called for a new report, a new metric and a new palette, and does nothing while the chart, the
// model or the report is absent.
void TeamAnalyticsView::drawChart() {
    if (!m_chart || !m_model || !m_model->insights()->teamReport())
        return;
    QList<WeekChart::Week> weeks;
    for (const TeamSheetRules::ChartPoint &p : TeamSheetRules::chartPoints(*m_model->insights()->teamReport(), m_metric))
        weeks.append({.start = p.week, .value = double(p.value)});
    // The colours are read from the palette at each drawing, which is why a redraw is enough to
    // follow light and dark.
    m_chart->draw(weeks, {.accent = HomeColors::color(HomeColor::Accent, palette()),
                          .ink = palette().color(QPalette::Text),
                          .labels = TextStyles::caption()});
}

} // namespace doduvadiv::app
