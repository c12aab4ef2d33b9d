/*
 * Builds the Home page once in the constructor and from then on only refills it. HomeData's
 * updated signal runs refresh(), which sets the header texts, fixes their widths and passes the
 * call on to the sections of both columns. Those widths feed fitHeader(), which also runs on
 * resize and decides whether the strip stands beside the greeting or under it. The briefing sheet
 * has a path of its own: showingBriefingChanged runs followBriefing(), which hands m_sheet to the
 * screen table. Coming on screen only asks the model for fresh data.
 */
#include "widgets/GettingStartedCard.h"
#include "screens/home/HomeView.h"

#include "screens/home/HomeAskBox.h"
#include "widgets/HomeLook.h"
#include "screens/home/HomeSections.h"

#include "model/AppModel.h"
#include "model/home/HomeData.h"
#include "model/navigation/MainNavigation.h"
#include "widgets/Fonts.h"
#include "widgets/HomeHairline.h"
#include "widgets/PageColumn.h"
#include "widgets/SplitColumns.h"
#include "widgets/TextStyles.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {
// Used twice: PageColumn caps the column with it, and fitHeader() works out the header's room from
// it.
constexpr int maxContentWidth = 1240;
constexpr int dividerPadding = 28;

// A divider with 28 points above and below.
void addDivider(QVBoxLayout *column, QWidget *parent) {
    column->addSpacing(dividerPadding);
    column->addWidget(new HomeHairline(parent));
    column->addSpacing(dividerPadding);
}

// A vertical divider of the strip: 1 × 12 points in the hairline colour.
class StripDivider : public QWidget {
public:
    // The width of 1 is also counted in fitHeader(), so the two must change together.
    explicit StripDivider(QWidget *parent) : QWidget(parent) { setFixedSize(1, 12); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), HomeColors::color(HomeColor::Hairline, palette()));
    }
};
} // namespace

// `screens` is kept by reference, so the table must outlive this view.
HomeView::HomeView(AppModel &model, MainNavigation &nav, const ScreenTable &screens, QWidget *parent)
    : QWidget(parent), m_model(&model), m_nav(&nav), m_screens(screens), m_data(new HomeData(model, nav, this)),
      m_scroll(new QScrollArea(this)) {
    setWindowTitle(tr("Home"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
    // `page` goes into the scroll area at the end, `content` is the parent of the widgets, and
    // `column` is the layout that stacks them.
    const auto [page, content, column] = PageColumn::in(m_scroll, maxContentWidth);

    // Header: greeting and date on the left, the strip on the right.
    auto *header = new QBoxLayout(QBoxLayout::LeftToRight);
    // Held as a QBoxLayout because fitHeader() turns it between the two directions at run time.
    m_header = header;
    header->setSpacing(24);
    auto *names = new QVBoxLayout;
    names->setSpacing(4);
    m_greeting = HomeLook::text(Fonts::system(26, QFont::Bold), 1);
    m_date = HomeLook::text(TextStyles::body(), 1, HomeLook::ink(HomeColor::Muted));
    names->addWidget(m_greeting);
    names->addWidget(m_date);
    header->addLayout(names, 1);
    auto *strip = new QHBoxLayout;
    strip->setSpacing(12);
    const QStringList tips = HomeRules::stripTooltips();
    // Tooltips are read by index here and texts by index in refresh(), so HomeRules has to give at
    // least four of each, in the same order. The first text gets no divider before it, which makes
    // three dividers.
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            strip->addWidget(new StripDivider(content), 0, Qt::AlignVCenter);
        // The UI font's digits are of equal width already.
        ClampedText *t = HomeLook::text(TextStyles::callout(), 1, HomeLook::ink(HomeColor::Muted), content);
        t->setToolTip(tips[i]);
        t->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        m_strip << t;
        strip->addWidget(t, 0, Qt::AlignVCenter);
    }
    header->addLayout(strip);
    column->addLayout(header);

    m_ask = new HomeAskBox(model, nav, content);
    column->addWidget(m_ask);
    // The getting-started checklist, short, while no space is selected.
    m_checklist = new GettingStartedCard(model, nav, true, content);
    // Set once by hand because spaceChanged only reports later changes. The card is the context
    // object of the connection below, so the captured pointer is not used after the card is gone.
    m_checklist->setPresent(!nav.space());
    connect(&nav, &MainNavigation::spaceChanged, m_checklist, [card = m_checklist, n = &nav] { card->setPresent(!n->space()); });
    column->addWidget(m_checklist);

    auto *split = new QWidget(content);
    m_columns = new SplitColumns(SplitColumns::Geometry{.ratio = 0.62, .spacing = 32, .minWidth = 760, .stackedSpacing = 28},
                                 split);
    auto *left = new QWidget(split);
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    m_upNext = new UpNextSection(*m_data, left);
    m_deadlines = new DeadlinesSection(*m_data, left);
    m_tasks = new TasksSection(*m_data, left);
    leftColumn->addWidget(m_upNext);
    addDivider(leftColumn, left);
    leftColumn->addWidget(m_deadlines);
    addDivider(leftColumn, left);
    leftColumn->addWidget(m_tasks);
    leftColumn->addStretch(1);

    auto *right = new QWidget(split);
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(0);
    // The recap and the divider under it share one block, so hiding the block takes both away and
    // leaves no stray line above the coaching section.
    m_recapBlock = new QWidget(right);
    auto *recapColumn = new QVBoxLayout(m_recapBlock);
    recapColumn->setContentsMargins(0, 0, 0, 0);
    recapColumn->setSpacing(0);
    m_recap = new LatestRecapSection(*m_data, m_recapBlock);
    recapColumn->addWidget(m_recap);
    addDivider(recapColumn, m_recapBlock);
    m_coaching = new CoachingSection(*m_data, right);
    m_learned = new LearnedSection(*m_data, right);
    m_words = new WordsSection(*m_data, right);
    rightColumn->addWidget(m_recapBlock);
    rightColumn->addWidget(m_coaching);
    addDivider(rightColumn, right);
    rightColumn->addWidget(m_learned);
    addDivider(rightColumn, right);
    rightColumn->addWidget(m_words);
    rightColumn->addStretch(1);
    m_columns->addWidget(left);
    m_columns->addWidget(right);
    column->addWidget(split);
    column->addStretch(1);
    m_scroll->setWidget(page);

    // The two direct calls below do the first fill, since the signals only tell of later changes.
    // They come last because refresh() uses every section built above.
    connect(m_data, &HomeData::updated, this, &HomeView::refresh);
    connect(model.briefings(), &Briefings::showingBriefingChanged, this, &HomeView::followBriefing);
    refresh();
    followBriefing();
}

HomeView::~HomeView() {
    // m_sheet is a QPointer, so a sheet that is already gone reads as null. The sheet's
    // connections to this view are cut before it is deleted, so nothing it emits while closing
    // down runs on a view that is being destroyed.
    if (m_sheet) {
        m_sheet->disconnect(this);
        delete m_sheet;
    }
}

QString HomeView::greeting() const { return m_greeting->text(); }
QString HomeView::dateLine() const { return m_date->text(); }
// isHidden() reads the block's own flag, so the answer also holds while the page itself is not on
// screen.
bool HomeView::latestRecapShown() const { return !m_recapBlock->isHidden(); }

QStringList HomeView::stripTexts() const {
    QStringList out;
    for (const ClampedText *t : m_strip)
        out << t->text();
    return out;
}

QStringList HomeView::stripTooltips() const {
    QStringList out;
    for (const ClampedText *t : m_strip)
        out << t->toolTip();
    return out;
}

void HomeView::refresh() {
    if (!m_model)
        return;
    // The hour and the date are taken in local time: 23:30 UTC at two hours ahead is 01:30, so the
    // greeting gets hour 1 and the date line the next day.
    const QDateTime now = m_data->now();
    const QDateTime local = now.toLocalTime();
    m_greeting->setText(HomeRules::greeting(local.time().hour(), m_model->data()->profile().name));
    // The greeting keeps its words; the gap before the strip gives way.
    m_greeting->setMinimumWidth(std::min(m_greeting->sizeHint().width(), 600));
    m_date->setText(HomeRules::dateLine(local.date(), QLocale(), m_data->spaceName()));
    const QStringList texts = HomeRules::stripTexts(m_data->strip(), QLocale());
    for (int i = 0; i < m_strip.size(); ++i) {
        m_strip[i]->setText(texts[i]);
        // setFixedWidth() resizes the label at once, so fitHeader() can read the new width()
        // without waiting for a layout pass.
        m_strip[i]->setFixedWidth(m_strip[i]->sizeHint().width());
    }
    fitHeader();
    m_upNext->refresh();
    m_deadlines->refresh();
    m_tasks->refresh();
    // The block is shown or hidden here; the recap section inside is refreshed either way.
    m_recapBlock->setVisible(m_data->latestRecap().has_value());
    m_recap->refresh();
    m_coaching->refresh();
    m_learned->refresh();
    m_words->refresh();
}

void HomeView::followBriefing() {
    if (!m_model)
        return;
    // No other code in this class assigns m_sheet; it is handed over here to be kept in step with
    // the briefing the model names.
    m_screens.followBriefings(*m_model, m_sheet, this, true);
}

void HomeView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!m_model)
        return;
    // Runs on each show, also when a minimised window comes back, so both calls can be repeated
    // many times in one session.
    m_model->calendar()->refreshUpcoming(false);
    m_model->deadlines()->readMissingDeadlines();
}

void HomeView::paintEvent(QPaintEvent *) { QPainter(this).fillRect(rect(), HomeColors::color(HomeColor::Background, palette())); }

void HomeView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    fitHeader();
}

void HomeView::fitHeader() {
    int strip = 0;
    for (const ClampedText *t : m_strip)
        strip += t->width() + 2 * 12 + 1; // the text, the gaps and a divider
    // The page's margins are 32 a side; its column is maxContentWidth at most.
    const int room = std::min(m_scroll->viewport()->width(), maxContentWidth) - 64;
    // With a greeting of 400, four texts of 60 and a spacing of 24, the header needs 400 + 24 + 4
    // × 85 = 764. A viewport of 1000 leaves room for 936, so they stand side by side; one of 700
    // leaves 636, and the strip goes under.
    const QBoxLayout::Direction direction =
        room >= m_greeting->minimumWidth() + m_header->spacing() + strip ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // The layout is touched only when the direction really changes, so most resizes cause no extra
    // layout work.
    if (m_header->direction() != direction) {
        m_header->setDirection(direction);
        m_header->setSpacing(direction == QBoxLayout::LeftToRight ? 24 : 10);
    }
}

// paintEvent() reads the palette each time, so a repaint is enough to take on new colours.
void HomeView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace doduvadiv::app
