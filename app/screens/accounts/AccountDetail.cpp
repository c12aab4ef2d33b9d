/*
 * Builds the page of one customer company: a profile card next to a column that holds either a
 * sample timeline or recipe cards, a question field and the timeline of real meetings. The
 * constructor creates the widgets and fills them from its own copy of the company. After that a
 * reset of the timeline model rebuilds the months, each show refreshes the status and strip, and a
 * resize may stack the two columns. A sample company gets no question field and no months widget,
 * which is why the methods that use them test the pointers first.
 */
#include "screens/accounts/AccountDetail.h"

#include "screens/accounts/AccountCard.h"
#include "screens/accounts/AccountColors.h"
#include "screens/accounts/CompanyBadge.h"
#include "screens/accounts/RhythmStrip.h"
#include "screens/accounts/RowHoverStyle.h"
#include "screens/accounts/SampleAccountsBanner.h"
#include "screens/accounts/TileRow.h"

#include "model/AppModel.h"
#include "model/accounts/AccountLook.h"
#include "model/accounts/TimelineModel.h"
#include "model/recipes/RecipeActions.h"
#include "widgets/RecipeLook.h"

#include "learning/Recipes.h"

#include "widgets/CardParts.h"
#include "widgets/ClampedText.h"
#include "widgets/Fonts.h"
#include "widgets/HomeColors.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {

// The colour is resolved once, from the parent's palette, and stored in the label's own palette,
// so the label keeps it until someone sets that palette again, as refreshStatus() does for the
// status.
QLabel *label(const QString &text, const QFont &font, HomeColor color, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setFont(font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, HomeColors::color(color, parent->palette()));
    l->setPalette(pal);
    return l;
}

// Spaces and tabs only, as the "Ask" button tests the question.
bool spacesAndTabsOnly(const QString &text) {
    // True for an empty text as well, since no character fails the test, so an empty field counts
    // as blank. Other white space, such as a no-break space, counts as content.
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); });
}

// A rounded card filled with the surface colour, edged in the border colour.
class ProfileCard : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset puts the 1-wide pen, which is centred on the path, on whole pixels
        // inside the widget: at a width of 280 the path runs from 0.5 to 279.5 and its stroke
        // covers 0 to 280. Without it the outer half of the edge would be clipped.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        p.fillPath(path, AccountColors::surface(palette()));
        p.setPen(QPen(AccountColors::border(palette()), 1));
        p.drawPath(path);
    }
};

// The timeline's spine: a hairline with the accent dot 8 down from the top.
class Spine : public QWidget {
  public:
    explicit Spine(QWidget *parent) : QWidget(parent) { setFixedWidth(7); }

  protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The line takes x 3 to 4 of the 7-wide strip, 3 free on either side, so the dot, 7
        // across, sits centred on it. It runs the full height of the row, so rows stacked without
        // spacing show one unbroken line. The dot is drawn second to cover it.
        p.fillRect(QRectF(3, 0, 1, height()), AccountColors::border(palette()));
        p.setPen(Qt::NoPen);
        p.setBrush(HomeColors::color(HomeColor::Accent, palette()));
        p.drawEllipse(QRectF(0, 8, 7, 7));
    }
};

// A person's round initials.
class Initials : public QWidget {
  public:
    Initials(QString name, QWidget *parent) : QWidget(parent), m_name(std::move(name)) { setFixedSize(26, 26); }

  protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        // One name at a limit of 1 leaves none over, so no "+n" is drawn.
        paintFacePile(p, QPointF(0, 0), {m_name}, 26, 1, palette());
    }

  private:
    QString m_name;
};


// A built-in customer recipe as a card of the Prepare row: its symbol, title
// and two lines of blurb on a faint accent card; a click runs it.
class PrepareCard : public QAbstractButton {
  public:
    static constexpr int padding = 14;
    static constexpr int symbolWidth = 26;

    PrepareCard(Recipe recipe, QWidget *parent) : QAbstractButton(parent), m_recipe(std::move(recipe)) {
        setObjectName(QStringLiteral("recipeCard"));
        setText(m_recipe.title());
        setAccessibleName(m_recipe.title());
        setAccessibleDescription(m_recipe.blurb());
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Room for two blurb lines is kept even when the blurb needs one, so the cards of a row
        // come out equally high. With line spacings of 16 for the title and 13 for the blurb this
        // gives 28 + 16 + 3 + 26 = 73. paintEvent() lays out by the same sums, so change both
        // together.
        setFixedHeight(2 * padding + QFontMetrics(titleFont()).lineSpacing() + 3 +
                       2 * QFontMetrics(blurbFont()).lineSpacing());
    }
    const Recipe &recipe() const { return m_recipe; }
    // height() is already the fixed height here, because setFixedHeight() in the constructor
    // resizes the widget at once.
    QSize sizeHint() const override { return {240, height()}; }
    QSize minimumSizeHint() const override { return {120, height()}; }

  protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = HomeColors::color(HomeColor::Accent, palette());
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.fillPath(path, CardParts::withAlpha(accent, 0.08));
        p.setPen(QPen(CardParts::withAlpha(accent, 0.25), 1));
        p.drawPath(path);

        const QFontMetrics symbolMetrics(Fonts::system(15));
        const int symbolSize = symbolMetrics.height();
        const QPixmap symbol = RecipeLook::symbol(m_recipe.symbol, symbolSize, accent, devicePixelRatioF());
        // Centres the symbol in its 26-wide column: a symbol of 18 is moved in by (26 - 18) / 2 =
        // 4 and starts at x 18.
        p.drawPixmap(QPoint(padding + (symbolWidth - symbolSize) / 2, padding), symbol);

        const int left = padding + symbolWidth + 12;
        // The text starts at 14 + 26 + 12 = 52, so a card 240 wide leaves 240 - 52 - 14 = 174 for
        // it. The lower bound of 0 keeps the width from going negative on a card narrower than 66.
        const int width = std::max(0, this->width() - left - padding);
        const QFontMetrics titleMetrics(titleFont());
        p.setFont(titleFont());
        p.setPen(HomeColors::color(HomeColor::Strong, palette()));
        p.drawText(QRect(left, padding, width, titleMetrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                   titleMetrics.elidedText(m_recipe.title(), Qt::ElideRight, width));
        const int blurbTop = padding + titleMetrics.lineSpacing() + 3;
        p.setPen(HomeColors::color(HomeColor::Muted, palette()));
        // The height left below the title, less the padding, is exactly the two blurb lines the
        // constructor reserved.
        CardParts::paintLines(p, QRect(left, blurbTop, width, height() - blurbTop - padding), m_recipe.blurb(),
                              blurbFont(), 2);
    }

  private:
    static QFont titleFont() { return TextStyles::callout(QFont::DemiBold); }
    static QFont blurbFont() { return TextStyles::caption(); }

    Recipe m_recipe;
};
} // namespace

// Lays out one meeting as day and weekday, spine, then title and summary. The sample timeline adds
// the result straight to its layout, while rebuildTimeline() puts it inside a row button.
QWidget *timelineRowContent(const QDateTime &date, const QString &title, const QString &summary, QWidget *parent) {
    auto *row = new QWidget(parent);
    // The attribute covers the child labels too, so hovering and clicking reach the button
    // underneath; without it the labels would lie between the mouse and the button.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Labels inside a row button take the button's roles and draw in its text colour.
    row->setBackgroundRole(QPalette::Window);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(8, 0, 8, 0);
    h->setSpacing(14);
    // The day shown is the local one: a start at 23:30 UTC on the 4th reads as the 5th in a zone
    // two hours ahead.
    const QDateTime local = date.toLocalTime();
    auto *dateColumn = new QWidget(row);
    // A fixed width keeps the spine at the same x in each row, whether the day has one digit or
    // two.
    dateColumn->setFixedWidth(36);
    auto *dv = new QVBoxLayout(dateColumn);
    dv->setContentsMargins(0, 6, 0, 6);
    dv->setSpacing(2);
    QFont dayFont = Fonts::system(15, QFont::DemiBold);
    auto *day = label(QString::number(local.date().day()), dayFont, HomeColor::Strong, dateColumn);
    day->setObjectName(QStringLiteral("day"));
    day->setAlignment(Qt::AlignHCenter);
    dv->addWidget(day);
    auto *weekday = label(QLocale().dayName(local.date().dayOfWeek(), QLocale::ShortFormat), Fonts::system(10),
                          HomeColor::Muted, dateColumn);
    weekday->setAlignment(Qt::AlignHCenter);
    dv->addWidget(weekday);
    dv->addStretch(1);
    h->addWidget(dateColumn, 0, Qt::AlignTop);
    h->addWidget(new Spine(row));
    auto *text = new QVBoxLayout;
    // The same top margin of 6 as the date column, so that the title starts level with the day
    // number and next to the spine's dot.
    text->setContentsMargins(0, 6, 0, 6);
    text->setSpacing(3);
    auto *titleLabel = label(title, Fonts::system(13), HomeColor::Strong, row);
    titleLabel->setObjectName(QStringLiteral("rowTitle"));
    titleLabel->setWordWrap(true);
    text->addWidget(titleLabel);
    // An empty summary adds no widget, so the row ends at its title without a stray gap. A longer
    // one is cut to 400 characters first, which bounds the text to lay out for two visible lines.
    if (!summary.isEmpty()) {
        // At most two lines, the second ending in "…" when the summary goes on.
        auto *s = new ClampedText(summary.left(400), row);
        s->setObjectName(QStringLiteral("rowSummary"));
        s->setFont(Fonts::system(12));
        s->setMaxLines(2);
        // Passes a function, not a colour, so the muted shade follows whichever palette it is
        // called with, unlike the labels made by label().
        s->setInk([](const QPalette &p) { return HomeColors::color(HomeColor::Muted, p); });
        text->addWidget(s);
    }
    h->addLayout(text, 1);
    return row;
}

QString AccountDetail::shortDate(const QDateTime &date) {
    // The order of day, month and year is fixed by the pattern; only the month's name follows the
    // default locale.
    return QLocale().toString(date.toLocalTime().date(), QStringLiteral("d MMM yyyy"));
}

AccountDetail::AccountDetail(AppModel &model, Company company, std::function<void()> back, QWidget *parent)
    : QWidget(parent), m_model(model), m_company(std::move(company)), m_backAction(std::move(back)) {
    setObjectName(QStringLiteral("accountDetail"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page takes the viewport's width, so its texts wrap to fit; with the horizontal scroll
    // bar off, anything wider could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport must not fill itself, or it would cover the background that paintEvent() draws
    // on this widget.
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto *page = new QWidget(scroll);
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(32, 26, 32, 26);
    auto *content = new QWidget(page);
    // Past this width the layout centres the content in the space left: a page 1400 wide has 1336
    // between its margins, so 118 stay free on each side of the 1100.
    content->setMaximumWidth(AccountColors::pageWidth);
    centre->addWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    m_back = new QPushButton(QStringLiteral("‹ ") + backTitle, content);
    m_back->setObjectName(QStringLiteral("back"));
    m_back->setFlat(true);
    m_back->setCursor(Qt::PointingHandCursor);
    QPalette muted = m_back->palette();
    muted.setColor(QPalette::ButtonText, HomeColors::color(HomeColor::Muted, palette()));
    m_back->setPalette(muted);
    connect(m_back, &QPushButton::clicked, this, [this] {
        // An empty callback is allowed; the button then does nothing.
        if (m_backAction)
            m_backAction();
    });
    column->addWidget(m_back, 0, Qt::AlignLeft);

    auto *columns = new QBoxLayout(QBoxLayout::LeftToRight);
    // Kept as a QBoxLayout because resizeEvent() turns its direction between side by side and
    // stacked.
    m_columns = columns;
    columns->setSpacing(24);
    columns->addWidget(profileCard(), 0, Qt::AlignTop);
    auto *right = new QVBoxLayout;
    right->setSpacing(22);
    // Both branches call buildTimelineHeader(), which creates the strip that refreshStatus()
    // relies on. The sample rows are plain widgets without a button, so they cannot be clicked.
    if (m_company.isSample()) {
        right->addWidget(new SampleAccountsBanner({}, content));
        auto *timeline = new QVBoxLayout;
        timeline->setSpacing(12);
        buildTimelineHeader(timeline, false);
        for (const SampleAccounts::Entry &e : SampleAccounts::timeline(m_company))
            timeline->addWidget(timelineRowContent(e.date, e.title, e.summary, content));
        right->addLayout(timeline);
    } else {
        right->addWidget(prepare());
        auto *timeline = new QVBoxLayout;
        timeline->setSpacing(12);
        buildTimelineHeader(timeline, true);
        // The months get a widget of their own, so that a rebuild can empty it and leave the
        // header and strip alone.
        m_months = new QWidget(content);
        m_monthsLayout = new QVBoxLayout(m_months);
        m_monthsLayout->setContentsMargins(0, 0, 0, 0);
        m_monthsLayout->setSpacing(12);
        timeline->addWidget(m_months);
        right->addLayout(timeline);
        m_timeline = new TimelineModel(m_model.meetings(), m_company, this);
        // The connection only catches later resets, so the first fill is the direct call below. It
        // needs m_monthsLayout and m_timeline, both set by now.
        connect(m_timeline, &QAbstractItemModel::modelReset, this, &AccountDetail::rebuildTimeline);
        rebuildTimeline();
    }
    right->addStretch(1);
    columns->addLayout(right, 1);
    column->addLayout(columns);
    column->addStretch(1);
    scroll->setWidget(page);
    // Has to follow setWidget(), which turns the page's background filling on; set earlier, this
    // would be undone and the page would hide the background drawn by paintEvent().
    page->setAutoFillBackground(false);
    // Comes last, because it writes to the status label made in profileCard() and to the strip
    // made with the timeline header.
    refreshStatus();
}

AccountDetail::~AccountDetail() = default;

void AccountDetail::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The page's side margins, the profile card and room for the timeline to read.
    constexpr int besideFrom = 32 + 280 + 24 + 380 + 32;
    // The columns stand side by side from 32 + 280 + 24 + 380 + 32 = 748 and are stacked at 747.
    // The width is this widget's, not the viewport's, so a vertical scroll bar that appears once
    // the stacked page grows taller cannot flip the direction back.
    const auto direction = width() >= besideFrom ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Setting the direction makes the layout compute again, so it is skipped while the side of the
    // threshold stays the same.
    if (m_columns->direction() != direction)
        m_columns->setDirection(direction);
}

// Called once, from the constructor. Besides building the card it sets m_status, m_facts and
// m_copy, so refreshStatus() and facts() depend on it having run.
QWidget *AccountDetail::profileCard() {
    auto *card = new ProfileCard(this);
    card->setObjectName(QStringLiteral("profile"));
    card->setFixedWidth(280);
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(18, 18, 18, 18);
    v->setSpacing(16);
    v->addWidget(new CompanyBadge(m_company.domain, 60, card));

    auto *names = new QVBoxLayout;
    names->setSpacing(4);
    auto *name = label(m_company.name(), Fonts::system(17, QFont::DemiBold), HomeColor::Strong, card);
    name->setObjectName(QStringLiteral("name"));
    name->setWordWrap(true);
    names->addWidget(name);
    auto *domain = label(m_company.domain, Fonts::system(13), HomeColor::Muted, card);
    domain->setObjectName(QStringLiteral("domain"));
    domain->setWordWrap(true);
    names->addWidget(domain);
    names->addSpacing(2);
    // Left empty here; refreshStatus() supplies the text, tooltip and colour, as they change with
    // time.
    m_status = label(QString(), Fonts::system(10, QFont::Medium), HomeColor::Muted, card);
    m_status->setObjectName(QStringLiteral("status"));
    names->addWidget(m_status);
    v->addLayout(names);

    auto *facts = new QGridLayout;
    facts->setHorizontalSpacing(12);
    facts->setVerticalSpacing(8);
    // The texts are stored and the labels made from them, so facts() returns what the card shows,
    // in the same order. A company without a rhythm gets a dash, which keeps the grid at its full
    // set of rows.
    m_facts = {
        {QStringLiteral("Meetings"), QString::number(m_company.meetingCount())},
        {QStringLiteral("First met"), shortDate(m_company.firstMeeting())},
        {QStringLiteral("Last met"), shortDate(m_company.lastMeeting)},
        {QStringLiteral("Rhythm"), AccountLook::rhythm(m_company).value_or(QStringLiteral("–"))},
    };
    for (int i = 0; i < m_facts.size(); ++i) {
        facts->addWidget(label(m_facts[i].first, Fonts::system(12), HomeColor::Muted, card), i, 0);
        auto *value = label(m_facts[i].second, Fonts::system(12), HomeColor::Strong, card);
        value->setObjectName(QStringLiteral("fact:") + m_facts[i].first);
        facts->addWidget(value, i, 1);
    }
    facts->setColumnStretch(1, 1);
    v->addLayout(facts);
    auto *divider = new QFrame(card);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    // name() writes the colour as #rrggbb and drops any alpha, which loses nothing here as the
    // border colours are opaque.
    divider->setStyleSheet(
        QStringLiteral("background: %1; border: none;").arg(AccountColors::border(palette()).name()));
    v->addWidget(divider);

    auto *people = new QVBoxLayout;
    people->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->addWidget(label(QStringLiteral("People"), Fonts::system(13, QFont::DemiBold), HomeColor::Strong, card));
    header->addStretch(1);
    m_copy = new QToolButton(card);
    m_copy->setObjectName(QStringLiteral("copyEmails"));
    m_copy->setAutoRaise(true);
    m_copy->setText(copyTitle);
    m_copy->setAccessibleName(copyTitle);
    m_copy->setToolTip(copyHelp);
    m_copy->setIcon(Symbols::icon(QStringLiteral("doc.on.doc"), HomeColors::color(HomeColor::Muted, palette())));
    // Falls back to the text when no icon could be made for the symbol, so the button is never
    // blank.
    m_copy->setToolButtonStyle(m_copy->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    connect(m_copy, &QToolButton::clicked, this, &AccountDetail::copyEmails);
    header->addWidget(m_copy);
    people->addLayout(header);
    for (const CustomerCalls::Contact &person : m_company.people) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(new Initials(person.name, card), 0, Qt::AlignVCenter);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(1);
        auto *n = new OneLineLabel(card);
        n->setText(person.name);
        lines->addWidget(n);
        auto *e = new OneLineLabel(card);
        e->setText(person.email);
        e->setFont(Fonts::system(10));
        QPalette pal = e->palette();
        pal.setColor(QPalette::WindowText, HomeColors::color(HomeColor::Muted, palette()));
        e->setPalette(pal);
        lines->addWidget(e);
        row->addLayout(lines, 1);
        people->addLayout(row);
    }
    v->addLayout(people);
    v->addStretch(1);
    return card;
}

// Builds the recipe cards and the question field, for real companies only; m_question and m_ask
// stay unset otherwise.
QWidget *AccountDetail::prepare() {
    auto *block = new QWidget(this);
    block->setObjectName(QStringLiteral("prepare"));
    auto *v = new QVBoxLayout(block);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    v->addWidget(label(QStringLiteral("Prepare"), Fonts::system(13, QFont::DemiBold), HomeColor::Strong, block));
    // Side by side while both fit whole, else one under the other.
    auto *cards = new TileRow(12);
    for (const Recipe &recipe : Recipes::quick(Recipe::Category::Customers)) {
        auto *card = new PrepareCard(recipe, block);
        // The recipe is captured by value, since the loop's reference is gone by the time of a
        // click. The company is read through this page, which outlives the connection.
        connect(card, &QAbstractButton::clicked, this,
                [this, recipe] { m_model.recipes()->runRecipe(recipe, m_company); });
        cards->addWidget(card);
        m_recipeCards.append(card);
    }
    // Adding the layout hands its ownership to the block. Without any card it is never added and
    // has no parent, so it must be deleted here or it would leak.
    if (!m_recipeCards.isEmpty())
        v->addLayout(cards);
    else
        delete cards;
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_question = new QLineEdit(block);
    m_question->setObjectName(QStringLiteral("question"));
    m_question->setPlaceholderText(QStringLiteral("Ask anything about ") + m_company.name());
    // Return sends even while "Ask" is disabled: a blank question only clears the field.
    connect(m_question, &QLineEdit::returnPressed, this, &AccountDetail::send);
    row->addWidget(m_question, 1);
    m_ask = new QPushButton(QStringLiteral("Ask"), block);
    m_ask->setObjectName(QStringLiteral("ask"));
    // The field starts empty and textChanged only fires on a change, so the first state has to be
    // set by hand.
    m_ask->setEnabled(false);
    connect(m_question, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_ask->setEnabled(!spacesAndTabsOnly(text)); });
    connect(m_ask, &QPushButton::clicked, this, &AccountDetail::send);
    row->addWidget(m_ask);
    v->addLayout(row);
    return block;
}

void AccountDetail::buildTimelineHeader(QVBoxLayout *into, bool help) {
    auto *header = new QHBoxLayout;
    header->addWidget(label(QStringLiteral("Timeline"), Fonts::system(13, QFont::DemiBold), HomeColor::Strong, this));
    header->addStretch(1);
    // Starts without counts or a valid colour; refreshStatus() sets both.
    m_strip = new RhythmStrip({}, QColor(), this);
    m_strip->setObjectName(QStringLiteral("strip"));
    m_strip->setFixedSize(160, 18);
    if (help)
        m_strip->setToolTip(stripHelp);
    header->addWidget(m_strip);
    into->addLayout(header);
}

void AccountDetail::rebuildTimeline() {
    // takeAt() passes the item to the caller, and deleting a layout item does not delete its
    // widget, so each of the two is released separately.
    while (QLayoutItem *item = m_monthsLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // deleteLater() keeps the old group alive until the event loop runs again, so a row is
            // not destroyed under a handler still on the stack. Hiding it first takes it off the
            // screen at once and lets timelineTexts() skip it.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (m_timeline->months().empty()) {
        auto *none = label(noMeetings, Fonts::system(13), HomeColor::Muted, m_months);
        none->setObjectName(QStringLiteral("noMeetings"));
        none->setWordWrap(true);
        m_monthsLayout->addWidget(none);
        // The message stands in for the whole list, so nothing may follow it.
        return;
    }
    for (const TimelineModel::Month &month : m_timeline->months()) {
        auto *group = new QWidget(m_months);
        auto *g = new QVBoxLayout(group);
        g->setContentsMargins(0, 0, 0, 0);
        // No spacing between the rows, so that their spines join into one line through the month.
        g->setSpacing(0);
        auto *header = label(month.title(), Fonts::system(10, QFont::DemiBold), HomeColor::Muted, group);
        header->setObjectName(QStringLiteral("month"));
        g->addWidget(header);
        g->addSpacing(6);
        for (const TimelineModel::Row &r : month.rows) {
            auto *button = new RowHoverStyle(group);
            button->setObjectName(QStringLiteral("meeting:") + r.id);
            // As wide as the column gives, not as its recap's one long line asks.
            button->setSizePolicy(QSizePolicy::Preferred, button->sizePolicy().verticalPolicy());
            auto *inside = new QVBoxLayout(button);
            inside->setContentsMargins(0, 0, 0, 0);
            inside->addWidget(timelineRowContent(r.startedAt, r.title, r.summary, button));
            // The id is copied because the row belongs to the model and may be gone after its next
            // reset, while the button can still be clicked until then.
            connect(button, &QAbstractButton::clicked, this, [this, id = r.id] { m_model.mainWindow().show(id); });
            g->addWidget(button);
        }
        m_monthsLayout->addWidget(group);
    }
}

// The status and the weekly counts are both measured against the model's present time, so they go
// stale without any change in the company. The constructor calls this at its end and showEvent()
// at each show.
void AccountDetail::refreshStatus() {
    const auto status = m_company.status(m_model.now());
    const QColor color = AccountColors::status(status, palette());
    m_status->setText(QStringLiteral("● ") + AccountLook::title(status));
    m_status->setToolTip(AccountLook::detail(status));
    QPalette pal = m_status->palette();
    pal.setColor(QPalette::WindowText, color);
    m_status->setPalette(pal);
    // The strip changes colour with the status.
    m_strip->setCounts(m_company.weeklyCounts(AccountCard::weeks, m_model.now()), color);
}

QString AccountDetail::statusText() const {
    // Worked out for the present moment, not read back from the label, and without the "● " in
    // front.
    return AccountLook::title(m_company.status(m_model.now()));
}

QList<QPair<QString, QString>> AccountDetail::facts() const {
    return m_facts;
}

QString AccountDetail::emails() const {
    QStringList out;
    for (const CustomerCalls::Contact &p : m_company.people)
        out.append(p.email);
    // The addresses keep the order of the people on the card: two give "a, b", one stands alone
    // and none gives an empty string.
    return out.join(QStringLiteral(", "));
}

void AccountDetail::copyEmails() const {
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The old contents go in any case, even when there are no people and the new text is empty.
    clipboard->clear();
    clipboard->setText(emails());
}

QString AccountDetail::question() const {
    // An empty result means either an empty field or, for a sample company, no field at all.
    return m_question ? m_question->text() : QString();
}

void AccountDetail::setQuestion(const QString &question) {
    if (m_question)
        m_question->setText(question);
}

void AccountDetail::send() {
    if (!m_question)
        return;
    // The text is handed over as typed, blank or not, and before the field is cleared. Clearing
    // then fires textChanged with an empty text, which disables "Ask" again.
    m_model.accounts()->askCustomers(m_question->text(), m_company);
    m_question->clear();
}

QStringList AccountDetail::timelineTexts() const {
    QStringList out;
    if (!m_months)
        return out;
    // The search goes down through all levels, parents before children, so each month's title
    // comes ahead of the titles of its rows. Object names leave out the day and weekday labels,
    // and the visibility test leaves out groups that a rebuild has hidden but not yet deleted.
    for (QLabel *l : m_months->findChildren<QLabel *>())
        if (l->isVisibleTo(m_months) &&
            (l->objectName() == QLatin1String("month") || l->objectName() == QLatin1String("rowTitle") ||
             l->objectName() == QLatin1String("noMeetings")))
            out.append(l->text());
    return out;
}

QList<RowHoverStyle *> AccountDetail::timelineRows() const {
    // Empty for a sample company, whose rows are not buttons.
    return m_months ? m_months->findChildren<RowHoverStyle *>() : QList<RowHoverStyle *>{};
}

void AccountDetail::paintEvent(QPaintEvent *) {
    // Shows behind the whole page because neither the scroll area's viewport nor the page fills
    // its own background.
    QPainter(this).fillRect(rect(), AccountColors::background(palette()));
}

void AccountDetail::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Time may have passed while the page was hidden, so the status, its colour and the strip's
    // weeks are worked out again.
    refreshStatus();
}

} // namespace doduvadiv::app
