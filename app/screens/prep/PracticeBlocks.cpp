/*
 * Builds the widget blocks of the practice screen: starting a round, the overall score, weak
 * terms, past rounds and progress through the current one, plus the texts they show. User actions
 * go out to the shared PracticeRound, and the blocks redraw from its signals, from the history
 * model, or when their owner hands them data or calls refresh. The round is held by plain
 * reference, so it has to outlive its use by the blocks. Variable rows and figures are thrown away
 * and built anew on a redraw, with labels created in reading order because the accessors read them
 * back in that order.
 */
#include "screens/prep/PracticeBlocks.h"

#include "model/kit/Counted.h"
#include "model/kit/KeyedRows.h"
#include "model/prep/PracticeRound.h"
#include "screens/prep/PrepParts.h"
#include "screens/prep/ScoreRing.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include <QAbstractItemModel>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace PracticeTexts {

// Picks between two openings by whether anything is left to learn; zero falls through to the text
// that still invites practice. The three right answers in a row are plain wording here, not a
// number taken from the quiz rules, so a change to those rules needs a change to this text as
// well.
QString intro(qsizetype learning) {
    if (learning > 0)
        return counted(learning, u"term", u"terms") +
               QObject::tr(" to learn. Answer each one right three times in a row and you can mark it as known.");
    return QObject::tr("You know every term so far. Practice them all anyway to stay sharp.");
}

QString modeName(Quiz::Mode mode) {
    switch (mode) {
    case Quiz::Mode::Mixed:
        return QObject::tr("Mixed");
    case Quiz::Mode::Choice:
        return QObject::tr("Multiple choice");
    case Quiz::Mode::Explain:
        return QObject::tr("In your own words");
    }
    // Reached by a value outside the three modes, which can come from a cast integer; the caller
    // then gets an empty label.
    return {};
}

QString modeCaption(Quiz::Mode mode) {
    switch (mode) {
    case Quiz::Mode::Choice:
        return QObject::tr("Pick the right meaning from four.");
    case Quiz::Mode::Explain:
        // The percent sign after %1 stays as literal text, since no digit follows it: a pass mark
        // of 70 would read "70% match passes".
        return QObject::tr("Explain each term in your own words; %1% match passes.").arg(Quiz::passMark);
    case Quiz::Mode::Mixed:
        return QObject::tr("A mix of both.");
    }
    return {};
}

// Treats a missing trend and a trend of 0 alike. OverviewBlock::setReport relies on this: an empty
// result hides the label and its arrow, and a non-empty one means the optional holds a non-zero
// value.
QString trend(const std::optional<qint64> &trend) {
    if (!trend || *trend == 0)
        return {};
    // A negative number prints its own minus sign, so just the rise needs a sign written into its
    // text.
    return *trend > 0 ? QObject::tr("+%1 lately").arg(*trend) : QObject::tr("%1 lately").arg(*trend);
}

QString answersLine(const Quiz::Report &report) {
    return counted(report.answers, u"answer", u"answers") + QObject::tr(" in ") + counted(report.rounds, u"round", u"rounds");
}

// Adds the average match when there is one: 80 with a match of 75 gives "80% · avg. 75% match",
// and 80 without one gives "80%".
QString explainFigure(qint64 explain, const std::optional<qint64> &match) {
    const QString percent = QString::number(explain) + QLatin1Char('%');
    if (!match)
        return percent;
    return percent + QStringLiteral(" · ") + QObject::tr("avg. %1% match").arg(*match);
}

// Multiplies before dividing so that whole-number division keeps the percent: 2 right of 3 gives
// 200 / 3 = 66, with the rest cut off, not rounded. The test on attempts avoids a division by zero
// for a term not yet tried.
qint64 rate(const Quiz::WeakTerm &term) { return term.attempts > 0 ? term.correct * 100 / term.attempts : 0; }

// What was missing in the last answer takes precedence over the tally; the count of right answers
// appears just when nothing is recorded as missing.
QString weakDetail(const Quiz::WeakTerm &term) {
    if (term.missing)
        return QObject::tr("Missed last time: %1").arg(*term.missing);
    return QObject::tr("%1 of %2 right").arg(term.correct).arg(term.attempts);
}

QString historyButton(bool showingAll, qsizetype count) {
    return showingAll ? QObject::tr("Show less") : QObject::tr("Show all %1").arg(count);
}

} // namespace PracticeTexts

namespace {

// The labels' texts of each row of a box.
QList<QStringList> rowTexts(QWidget *rows) {
    // Takes direct children as rows, then searches each row at full depth for labels. Qt lists
    // children in the order they were created, not by layout position, so the blocks must create a
    // row's labels in the order they are to be read.
    QList<QStringList> out;
    for (QWidget *row : rows->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        QStringList texts;
        for (QLabel *l : row->findChildren<QLabel *>())
            texts << l->text();
        out << texts;
    }
    return out;
}

// Empties a box of rows, spacers included.
QWidget *clearedRows(QWidget *rows) {
    // takeAt hands over ownership of the item, so both the item and its widget are deleted here; a
    // spacer has no widget, and deleting null does nothing. Widgets go at once and not through
    // deleteLater, so a search of the children straight afterwards finds no old rows. The box
    // therefore must not hold the button whose click leads to the redraw, and it must already have
    // a layout.
    while (QLayoutItem *item = rows->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    return rows;
}

// The caller decides on green, as the rule for passing differs between the lists. The fixed width
// and right alignment keep "5%" and "100%" in one column from row to row.
PrepLabel *percentLabel(qint64 percent, bool green, QWidget *parent) {
    auto *l = new PrepLabel(QString::number(percent) + QLatin1Char('%'), TextStyles::callout(QFont::DemiBold),
                            green ? NamedColor::Green : NamedColor::Orange, parent);
    l->setFixedWidth(44);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

// ---- new round ----------------------------------------------------------------------------

NewRoundBlock::NewRoundBlock(PracticeRound &round, QWidget *parent) : QWidget(parent), m_round(round) {
    setObjectName(QStringLiteral("newRound"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    m_intro = new PrepLabel(QString(), TextStyles::body(), NamedColor::SecondaryLabel, this);
    m_intro->setWordWrap(true);
    m_intro->setAlignment(Qt::AlignHCenter);
    col->addWidget(m_intro);

    auto *picker = new QWidget(this);
    picker->setMaximumWidth(420);
    auto *segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    m_modes = new QButtonGroup(this);
    m_modes->setExclusive(true);
    // Each button's id is the mode's own integer value. The click handler, modeButton and refresh
    // all convert between the two by a cast, so this numbering must stay.
    for (Quiz::Mode mode : Quiz::allModes) {
        auto *b = new QPushButton(PracticeTexts::modeName(mode), picker);
        b->setCheckable(true);
        b->setFont(TextStyles::callout());
        m_modes->addButton(b, int(mode));
        segments->addWidget(b, 1);
    }
    // A click just tells the round; the caption follows when modeChanged comes back to refresh.
    // idClicked is not sent by setChecked, so refresh can check a button without starting the
    // circle again.
    connect(m_modes, &QButtonGroup::idClicked, this, [this](int id) { m_round.setMode(Quiz::Mode(id)); });
    col->addWidget(picker, 0, Qt::AlignHCenter);

    m_caption = new PrepLabel(QString(), TextStyles::callout(), NamedColor::SecondaryLabel, this);
    m_caption->setAlignment(Qt::AlignHCenter);
    col->addWidget(m_caption);
    m_start = PrepParts::prominentButton(tr("Start"), this);
    m_start->setMinimumWidth(120);
    m_start->setMinimumHeight(32);
    connect(m_start, &QPushButton::clicked, this, [this] { m_round.begin(); });
    col->addWidget(m_start, 0, Qt::AlignHCenter);
    m_note = new PrepLabel(tr("Multiple choice needs at least four terms in the glossary."), TextStyles::callout(),
                           NamedColor::TertiaryLabel, this);
    m_note->setAlignment(Qt::AlignHCenter);
    col->addWidget(m_note);
    // A change of mode is the one thing wired to a redraw. When the learning count or the entries
    // change, refresh has to be called from outside for the intro, Start and the note to follow.
    connect(&round, &PracticeRound::modeChanged, this, &NewRoundBlock::refresh);
    refresh();
}

QPushButton *NewRoundBlock::modeButton(Quiz::Mode mode) const {
    // The cast holds because the group contains nothing but the push buttons made in the
    // constructor. A mode without a button gives null.
    return static_cast<QPushButton *>(m_modes->button(int(mode)));
}

void NewRoundBlock::refresh() {
    const Quiz::Mode mode = m_round.mode();
    m_intro->setText(PracticeTexts::intro(m_round.learningCount()));
    if (QAbstractButton *b = m_modes->button(int(mode)))
        b->setChecked(true);
    m_caption->setText(PracticeTexts::modeCaption(mode));
    // Start and the note follow separate rules. With no entries Start is off and the note shows;
    // with one to three Start is on and the note still shows; from four on the note is gone.
    m_start->setEnabled(!m_round.entries().empty());
    m_note->setVisible(m_round.entries().size() <= 3);
}

// ---- overview -----------------------------------------------------------------------------

OverviewBlock::OverviewBlock(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("overview"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(18);
    m_ring = new ScoreRing(0, 72, this);
    row->addWidget(m_ring, 0, Qt::AlignVCenter);
    auto *col = new QVBoxLayout;
    col->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new PrepLabel(tr("Overall score"), TextStyles::headline(), NamedColor::Label, this), 0,
                    Qt::AlignBaseline);
    m_trendMark = new QLabel(this);
    m_trendMark->setFixedSize(11, 11);
    head->addWidget(m_trendMark, 0, Qt::AlignVCenter);
    m_trend = new PrepLabel(QString(), TextStyles::caption(QFont::Medium), NamedColor::Green, this);
    head->addWidget(m_trend, 0, Qt::AlignBaseline);
    head->addStretch(1);
    col->addLayout(head);
    m_answers = new PrepLabel(QString(), TextStyles::callout(), NamedColor::SecondaryLabel, this);
    col->addWidget(m_answers);
    // The figures get a box of their own so that setReport can empty it without touching the
    // heading or the answers line.
    m_figures = new QWidget(this);
    auto *figures = new QHBoxLayout(m_figures);
    figures->setContentsMargins(0, 0, 0, 0);
    figures->setSpacing(14);
    col->addWidget(m_figures);
    row->addLayout(col, 1);
}

void OverviewBlock::setReport(const Quiz::Report &report) {
    // A change that leaves the figures as they were redraws nothing.
    if (m_report && m_report->overall == report.overall && m_report->rounds == report.rounds &&
        m_report->answers == report.answers && m_report->trend == report.trend && m_report->choice == report.choice &&
        m_report->explain == report.explain && m_report->explainMatch == report.explainMatch)
        return;
    // Kept for the comparison above. It is empty until the first call, so the first report is
    // drawn even if its figures are all zero.
    m_report = report;
    m_ring->setScore(int(report.overall));
    const QString trend = PracticeTexts::trend(report.trend);
    m_trend->setVisible(!trend.isEmpty());
    m_trendMark->setVisible(!trend.isEmpty());
    if (!trend.isEmpty()) {
        // The optional can be read here because a non-empty text means a non-zero trend; what is
        // not above zero is therefore a fall.
        const bool up = *report.trend > 0;
        const NamedColor tone = up ? NamedColor::Green : NamedColor::Orange;
        m_trend->setText(trend);
        m_trend->setTone(tone);
        m_trendMark->setPixmap(Symbols::pixmap(up ? QStringLiteral("arrow.up.right") : QStringLiteral("arrow.down.right"),
                                               11, NamedColors::color(tone, palette()), devicePixelRatioF()));
    }
    m_answers->setText(PracticeTexts::answersLine(report));
    // Also removes the stretch left by the last report; otherwise one more would pile up with each
    // redraw.
    clearedRows(m_figures);
    auto figure = [this](const QString &label, const QString &value) {
        auto *box = new QWidget(m_figures);
        auto *col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(1);
        col->addWidget(new PrepLabel(label, TextStyles::caption(), NamedColor::SecondaryLabel, box));
        col->addWidget(new PrepLabel(value, TextStyles::callout(QFont::Medium), NamedColor::Label, box));
        static_cast<QHBoxLayout *>(m_figures->layout())->addWidget(box);
        box->show(); // now, not on the layout's next turn
    };
    if (report.choice)
        figure(tr("Multiple choice"), QString::number(*report.choice) + QLatin1Char('%'));
    if (report.explain)
        figure(tr("In your own words"), PracticeTexts::explainFigure(*report.explain, report.explainMatch));
    // Added after the figures to push them to the left. A report with neither kind of question
    // leaves just this stretch.
    static_cast<QHBoxLayout *>(m_figures->layout())->addStretch(1);
}

QStringList OverviewBlock::figures() const {
    QStringList out;
    for (QLabel *l : m_figures->findChildren<QLabel *>())
        out << l->text();
    return out;
}

// ---- weak terms ---------------------------------------------------------------------------

WeakTermsBlock::WeakTermsBlock(PracticeRound &round, QWidget *parent) : QWidget(parent), m_round(round) {
    setObjectName(QStringLiteral("weakTerms"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(18, 18, 18, 18);
    col->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->addWidget(new PrepLabel(tr("Work on these"), TextStyles::headline(), NamedColor::Label, this));
    head->addStretch(1);
    m_practice = PrepParts::prominentButton(tr("Practice these"), this);
    m_practice->setFont(TextStyles::callout());
    // Collects the keys at the time of the click, so the round covers the terms now listed. The
    // set is a copy, so a new weak list arriving while the round begins does not disturb it, and a
    // repeated key counts once.
    connect(m_practice, &QPushButton::clicked, this, [this] {
        QSet<QString> keys;
        for (const Quiz::WeakTerm &w : m_weak)
            keys.insert(w.key);
        m_round.begin(keys);
    });
    head->addWidget(m_practice);
    col->addLayout(head);
    m_rows = new QWidget(this);
    auto *rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    col->addWidget(m_rows);
}

// An unchanged list is not redrawn. As the stored list starts empty, a first call with no terms
// returns here too, with the box already empty.
void WeakTermsBlock::setWeak(const std::vector<Quiz::WeakTerm> &weak) {
    if (weak == m_weak)
        return;
    m_weak = weak;
    clearedRows(m_rows);
    for (const Quiz::WeakTerm &w : weak) {
        auto *row = new QWidget(m_rows);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        const qint64 rate = PracticeTexts::rate(w);
        // An untried term has a rate of 0; the test on attempts keeps it orange whatever the pass
        // mark is.
        line->addWidget(percentLabel(rate, w.attempts > 0 && rate >= Quiz::passMark, row), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new PrepLabel(w.term, TextStyles::callout(QFont::Medium), NamedColor::Label, row));
        auto *detail = new PrepLabel(PracticeTexts::weakDetail(w), TextStyles::caption(), NamedColor::SecondaryLabel, row);
        detail->setWordWrap(true);
        texts->addWidget(detail);
        line->addLayout(texts, 1);
        m_rows->layout()->addWidget(row);
        row->show();
    }
}

QList<QStringList> WeakTermsBlock::rows() const {
    return rowTexts(m_rows);
}

// Relies on setWeak creating the percent label before the term and detail in each row. A label
// created ahead of it would be returned in its place, and a row without labels would break
// first().
QList<PrepLabel *> WeakTermsBlock::rates() const {
    QList<PrepLabel *> out;
    for (QWidget *row : m_rows->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        out << row->findChildren<PrepLabel *>().first();
    return out;
}

// ---- history ------------------------------------------------------------------------------

HistoryBlock::HistoryBlock(PracticeRound &round, KeyedRows<Quiz::Round> *rounds, QWidget *parent)
    : QWidget(parent), m_round(round), m_model(rounds) {
    setObjectName(QStringLiteral("history"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(18, 18, 18, 18);
    col->setSpacing(8);
    col->addWidget(new PrepLabel(tr("History"), TextStyles::headline(), NamedColor::Label, this));
    m_rows = new QWidget(this);
    auto *rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    col->addWidget(m_rows);
    m_more = PrepParts::linkButton(QString(), TextStyles::caption(), this);
    // The flag lives in the round, not in this block. Its change signal brings the redraw, which
    // also sets the button's new text.
    connect(m_more, &QPushButton::clicked, this, [this] { m_round.setShowAllHistory(!m_round.showAllHistory()); });
    col->addWidget(m_more, 0, Qt::AlignLeft);
    // Only the rows on show are drawn; the model says when they change.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(rounds, signal, this, &HistoryBlock::refresh);
    // Connected apart from the two above because these signals have other signatures and could not
    // share that list's pointer type.
    connect(rounds, &QAbstractItemModel::modelReset, this, &HistoryBlock::refresh);
    connect(rounds, &QAbstractItemModel::dataChanged, this, &HistoryBlock::refresh);
    connect(&round, &PracticeRound::showAllHistoryChanged, this, &HistoryBlock::refresh);
    refresh();
}

// The model is held by a QPointer, so once it is destroyed a later call returns and leaves the
// last rows as they were.
void HistoryBlock::refresh() {
    if (!m_model)
        return;
    KeyedRows<Quiz::Round> *rounds = m_model.data();
    const int count = rounds->rowCount();
    // The condition covers both tests before the choice: 12 rounds show 5 when collapsed and 12
    // when expanded, while 4 rounds show 4 either way.
    const int shown = m_round.showAllHistory() || count <= 5 ? count : 5;
    clearedRows(m_rows);
    const QLocale locale;
    for (int i = 0; i < shown; ++i) {
        // Rows are drawn in the model's order with no sorting here, so the model has to supply the
        // newest first.
        const Quiz::Round &r = rounds->rows()[size_t(i)];
        auto *row = new QWidget(m_rows);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        auto *date = new PrepLabel(locale.toString(r.date.toLocalTime(), QStringLiteral("MMM d, h:mm AP")),
                                   TextStyles::callout(), NamedColor::SecondaryLabel, row);
        date->setFixedWidth(130);
        line->addWidget(date);
        line->addWidget(new PrepLabel(PracticeTexts::modeName(r.mode), TextStyles::callout(), NamedColor::Label, row));
        line->addStretch(1);
        line->addWidget(new PrepLabel(tr("%1 of %2").arg(r.right()).arg(r.answers.size()), TextStyles::callout(),
                                      NamedColor::SecondaryLabel, row));
        line->addWidget(percentLabel(r.percent(), r.percent() >= Quiz::passMark, row));
        m_rows->layout()->addWidget(row);
        row->show();
    }
    // The counterpart of the limit of 5 above: the button appears once there is at least one round
    // to hide. The two numbers must change together.
    m_more->setVisible(count >= 6);
    m_more->setText(PracticeTexts::historyButton(m_round.showAllHistory(), count));
}

QList<QStringList> HistoryBlock::rows() const {
    return rowTexts(m_rows);
}

// ---- progress -----------------------------------------------------------------------------

ProgressBlock::ProgressBlock(PracticeRound &round, QWidget *parent) : QWidget(parent), m_round(round) {
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto *row = new QHBoxLayout;
    m_text = new PrepLabel(QString(), TextStyles::caption(), NamedColor::SecondaryLabel, this);
    row->addWidget(m_text);
    row->addStretch(1);
    m_end = PrepParts::linkButton(tr("End practice"), TextStyles::caption(), this);
    connect(m_end, &QPushButton::clicked, this, [this] { m_round.endPractice(); });
    row->addWidget(m_end);
    col->addLayout(row);
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    m_bar->setMaximumHeight(6);
    col->addWidget(m_bar);
}

// The constructor neither calls this nor connects it to a signal, so the owner calls it when the
// questions or the index change; until then the text is empty.
void ProgressBlock::refresh() {
    const auto count = qsizetype(m_round.questions().size());
    // The index counts from 0, so the text adds one while the bar does not: at index 0 of 10 it
    // reads "Question 1 of 10" with an empty bar, and on the last question the bar stands at 9 of
    // 10.
    m_text->setText(tr("Question %1 of %2").arg(m_round.index() + 1).arg(count));
    // A range of 0 to 0 would turn the bar into a moving busy display, hence at least 1. The range
    // goes before the value because QProgressBar ignores a value outside its current range.
    m_bar->setRange(0, int(std::max<qsizetype>(count, 1)));
    m_bar->setValue(int(m_round.index()));
}

} // namespace doduvadiv::app
