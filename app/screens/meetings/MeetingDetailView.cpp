/*
 * Shows one stored meeting as a page: a header column above a lazily built list of hints, answers
 * or transcript lines. The constructor builds the lasting parts once; reread() then looks the
 * record up by id, works out which tabs it offers and has showTab() fill the area above the list
 * and choose its row model. Signals from the meeting list, the workspace data, the recap and term
 * research lead back into reread() or the row models. Row widgets are made per kind and bound
 * again to other rows, so a bind must set whatever an earlier one may have changed. Transcript
 * heights are worked out from text alone, so measuring and placing a line must use the same font,
 * widths and gaps.
 */
#include "screens/meetings/MeetingDetailView.h"

#include "base/Settings.h"
#include "model/AppModel.h"
#include "model/meetings/Format.h"
#include "records/SampleMeeting.h"
#include "widgets/SampleMeetingBanner.h"
#include "richtext/MenuTextView.h"
#include "screens/meetings/MeetingHeader.h"
#include "widgets/MeetingParts.h"
#include "widgets/AnswerComparison.h"
#include "widgets/BusyIndicator.h"
#include "screens/meetings/FollowUpCard.h"
#include "widgets/Fonts.h"
#include "widgets/HintCard.h"
#include "richtext/HintMenu.h"
#include "widgets/LazyRows.h"
#include "widgets/NamedColors.h"
#include "widgets/Spring.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"
#include "widgets/ShowThrough.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {

// Shared by the time labels and by the width arithmetic of LineRowWidget, so the times line up and
// the text is measured at the width it gets.
constexpr int kTimeWidth = 44;
constexpr int kSpeakerWidth = 64;
// A line longer than this shows its start only: laying out megabytes freezes the window.
constexpr qsizetype kLineCharacters = 20000;

// Used both to show a transcript line and to measure it in heightFor(); with two different fonts,
// rows would come out too tall or cut off.
QFont detailLineFont() { return Fonts::system(13.5); }

// The colour is read from the parent's palette once, when the label is made; binding a row again
// changes only the text.
QLabel *detailTimeLabel(QWidget *parent) {
    auto *l = new QLabel(parent);
    QFont f = TextStyles::caption();
    f.setStyleHint(QFont::Monospace);
    l->setFont(f);
    l->setFixedWidth(kTimeWidth);
    l->setAlignment(Qt::AlignRight | Qt::AlignTop);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, NamedColors::color(NamedColor::TertiaryLabel, parent->palette()));
    l->setPalette(p);
    return l;
}

// QUuid::fromString() gives a null id for text it can't parse; that becomes "no value" here, so a
// text source never carries a null id.
std::optional<QUuid> detailUuid(const QString &id) {
    const QUuid u = QUuid::fromString(id);
    return u.isNull() ? std::nullopt : std::optional<QUuid>(u);
}

// The model is a guarded pointer and is checked before each use, since it can go before a row
// does. The rows pointer is plain: it must outlive the row widgets.
struct DetailRowContext {
    QPointer<AppModel> model;
    MeetingRowsModel *rows = nullptr;
};

class DetailHeadingRow : public QWidget {
public:
    explicit DetailHeadingRow(QWidget *parent) : QWidget(parent) {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 8, 0, 0);
        row->setSpacing(6);
        m_icon = new QLabel(this);
        m_text = MeetingParts::plain(QString(), Fonts::system(12, QFont::DemiBold), this);
        row->addWidget(m_icon);
        row->addWidget(m_text);
        row->addStretch(1);
    }
    // Starts from the checkmark and the secondary colour, which stay for a rating other than the
    // two tested below. Icon, text and colour are all set each time, so a reused row keeps nothing
    // of its last group.
    void bind(const MeetingRules::HintGroup &g) {
        QString symbol = QStringLiteral("checkmark.circle");
        QColor c = NamedColors::color(NamedColor::SecondaryLabel, palette());
        if (g.rating == Hint::Rating::LikelyNew) {
            symbol = QStringLiteral("sparkle");
            c = NamedColors::color(NamedColor::Orange, palette());
        } else if (g.rating == Hint::Rating::MaybeNew) {
            symbol = QStringLiteral("questionmark.circle");
            c = NamedColors::color(NamedColor::Indigo, palette());
        }
        m_icon->setPixmap(Symbols::pixmap(symbol, 13, c, devicePixelRatioF()));
        m_text->setText(MeetingRules::groupHeading(g));
        QPalette p = m_text->palette();
        p.setColor(QPalette::WindowText, c);
        m_text->setPalette(p);
    }
    QLabel *m_icon;
    QLabel *m_text;
};

// A hint's time beside its card. The card is made at the first bind and kept; later binds only
// hand it another hint and set its researching, known and dimmed states again.
class HintRowWidget : public QWidget {
public:
    HintRowWidget(DetailRowContext context, QWidget *parent) : QWidget(parent), m_c(context) {
        m_row = new QHBoxLayout(this);
        m_row->setContentsMargins(0, 0, 0, 0);
        m_row->setSpacing(10);
        m_time = detailTimeLabel(this);
        m_time->setContentsMargins(0, 14, 0, 0);
        m_row->addWidget(m_time, 0, Qt::AlignTop);
    }
    void bind(const Hint &hint) {
        if (m_dimming && hint.id != m_hint.id)
            m_dimming->stop(); // another hint in this row now: its own look at once
        // Replaced only after the comparison above, which needs the previous hint. The card's
        // callbacks and menu read this member when they run, so a reused card acts on the hint it
        // shows now.
        m_hint = hint;
        m_time->setText(Format::clock(hint.time));
        if (!m_card) {
            // Marking a term notes the hint in m_eased before changing the known terms, so a bind
            // that happens during that call already finds the note and eases the dimming instead
            // of jumping.
            HintCard::Callbacks callbacks{
                .onExpand = [this] { if (m_c.model) m_c.model->termResearch()->research(m_hint, m_meeting); },
                .onKnown = [this] { m_eased = m_hint.id; if (m_c.model) m_c.model->knownTerms()->markKnown(m_hint); },
                .onUnknown = [this] { m_eased = m_hint.id; if (m_c.model) m_c.model->knownTerms()->markUnknown(m_hint); },
            };
            m_card = new HintCard(hint, false, callbacks, this);
            m_card->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(m_card, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
                QMenu menu;
                // A copy, not the pointer: exec() runs its own event loop, and the meeting list
                // can change while the menu is open.
                std::optional<MeetingRecord> meeting;
                if (const MeetingRecord *m = m_c.rows->meeting())
                    meeting = *m;
                HintMenu::fill(&menu, m_hint, meeting, TextActions::Origin::Main);
                menu.exec(m_card->mapToGlobal(at));
            });
            // Set on the card alone, so the time beside it keeps its full strength. The widget
            // owns its effect.
            m_fade = new QGraphicsOpacityEffect(m_card);
            m_card->setGraphicsEffect(m_fade);
            m_row->addWidget(m_card, 1);
        } else {
            m_card->setHint(hint);
        }
        // Without a record the id from an earlier bind stays; onExpand passes it on with the hint.
        if (const MeetingRecord *m = m_c.rows->meeting())
            m_meeting = m->id;
        const bool known = m_c.model && m_c.model->data()->profile().knows(hint.term);
        m_card->setResearching(m_c.model && m_c.model->termResearch()->researching().contains(hint.id));
        m_card->setKnown(known);
        // Eases only for the hint marked in this very row. A term that became known elsewhere, or
        // a row that now shows another hint, takes its opacity at once.
        dim(known ? 0.6 : 1.0, m_eased == hint.id);
        // Drops a note left by another hint, so that a later bind to that hint doesn't ease for an
        // old click.
        if (m_eased != hint.id)
            m_eased.reset();
    }
    // The row dims when its term is known; eased when the user marked it here.
    void dim(double to, bool eased) {
        // Starting the ease clears m_eased, so a second bind during it asks for the same target
        // without easing. Leaving the running spring alone keeps the card from jumping to the end.
        if (m_dimming && m_dimming->state() == QAbstractAnimation::Running && m_dimTo == to)
            return;
        if (m_dimming)
            m_dimming->stop();
        // When the opacity is already at its target, m_eased is kept: a bind that comes before the
        // term's state has changed doesn't use up the note, and the next one can still ease.
        if (!eased || qFuzzyCompare(m_fade->opacity(), to)) {
            m_fade->setOpacity(to);
            return;
        }
        m_eased.reset();
        m_dimTo = to;
        if (!m_dimming) {
            // Made once and reused. Its handler reads the start and target from members at each
            // step: from 1.0 to 0.6, a progress of 0.5 gives 1.0 + (0.6 - 1.0) * 0.5 = 0.8.
            m_dimming = new SpringAnimation(Spring{.response = 0.5, .damping = 0.85}, this);
            connect(m_dimming, &SpringAnimation::progressed, this,
                    [this](double v) { m_fade->setOpacity(m_dimFrom + (m_dimTo - m_dimFrom) * v); });
        }
        // Starts from the opacity as it is now, so marking and unmarking in quick succession turns
        // round midway without a jump.
        m_dimFrom = m_fade->opacity();
        m_dimming->start();
    }
    // The card's height depends on its width, so the row passes the question to its layout, whose
    // total counts the layout's margins too.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return layout()->totalHeightForWidth(w); }

    DetailRowContext m_c;
    QHBoxLayout *m_row;
    QLabel *m_time;
    HintCard *m_card = nullptr;
    QGraphicsOpacityEffect *m_fade = nullptr;
    SpringAnimation *m_dimming = nullptr;
    double m_dimFrom = 1;
    double m_dimTo = 1;
    std::optional<QString> m_eased; // the hint the user just marked here
    Hint m_hint;
    std::optional<QString> m_meeting;
};

// An answer's time beside its comparison card. Unlike a hint row it builds a new card at every
// bind, because the card takes its contents in its constructor.
class AnswerRowWidget : public QWidget {
public:
    explicit AnswerRowWidget(QWidget *parent) : QWidget(parent) {
        m_row = new QHBoxLayout(this);
        m_row->setContentsMargins(0, 0, 0, 0);
        m_row->setSpacing(10);
        m_time = detailTimeLabel(this);
        m_time->setContentsMargins(0, 14, 0, 0);
        m_row->addWidget(m_time, 0, Qt::AlignTop);
    }
    void bind(const MeetingRecord &m, const SuggestedAnswer &a) {
        m_time->setText(Format::clock(a.time));
        // The old card is deleted once control is back in the event loop, not here, so a bind set
        // off from within that card doesn't destroy it while its code still runs.
        if (m_card)
            m_card->deleteLater();
        m_card = new AnswerComparison(a, m.yourReply(a), m.hasYourVoice(), this);
        m_row->addWidget(m_card, 1);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return layout()->totalHeightForWidth(w); }
    QHBoxLayout *m_row;
    QLabel *m_time;
    QPointer<AnswerComparison> m_card;
};

// One transcript line: time, optional speaker, text. It has no layout; place() sets the geometry
// by hand, and the static heightFor() finds the same row's height without a widget. A change to a
// gap or width in one must be made in the other.
class LineRowWidget : public QWidget {
public:
    explicit LineRowWidget(QWidget *parent) : QWidget(parent) {
        m_time = detailTimeLabel(this);
        m_speaker = MeetingParts::plain(QString(), TextStyles::caption(QFont::DemiBold), this);
        m_text = new MenuTextView(this);
        m_text->setReadOnly(true);
        m_text->setFrameShape(QFrame::NoFrame);
        m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // heightFor() measures bare text, so the document may add no margin of its own.
        m_text->document()->setDocumentMargin(0);
        m_text->setFont(detailLineFont());
        showThrough(m_text);
    }
    void bind(const MeetingRecord &m, const MeetingRecord::Line &line, bool speakerColumn) {
        // Must be set before place() below, which leaves room for the speaker only when this is
        // true.
        m_column = speakerColumn;
        m_time->setText(Format::clock(line.time));
        const MeetingRules::Speaker s = MeetingRules::speaker(line);
        m_speaker->setVisible(speakerColumn);
        m_speaker->setText(s.text);
        m_speaker->setToolTip(s.tooltip);
        QPalette p = m_speaker->palette();
        p.setColor(QPalette::WindowText, NamedColors::color(s.you ? NamedColor::Accent : NamedColor::SecondaryLabel, palette()));
        m_speaker->setPalette(p);
        // Tells the text's menu which meeting the words come from. Transcript text is marked
        // correctable; the recap's text in buildRecap() is not.
        m_text->source = TextSource{.meetingID = detailUuid(m.id), .meetingTitle = m.displayTitle(), .correctable = true,
                                    .origin = TextActions::Origin::Main, .messageActions = {}};
        // The limit itself still fits: 20000 characters show whole, while 20001 show as the first
        // 20000 and an ellipsis.
        m_text->setPlainText(line.text.size() > kLineCharacters ? line.text.left(kLineCharacters) + QStringLiteral("\u2026")
                                                                : line.text);
        // A row bound again at an unchanged size gets no resize event, yet its speaker column may
        // have come or gone.
        place();
    }
    QString text() const { return m_text->toPlainText(); }
    // Asks whether the label would show if this row did, so the answer is right even while the
    // page itself is hidden.
    QString speakerText() const { return m_speaker->isVisibleTo(this) ? m_speaker->text() : QString(); }

    // The width left for the text, matching place(). At 812 px it is 812 - 44 - 12 = 756, and with
    // the speaker column 756 - 64 - 12 = 680. Both here and there it is at least 40, so a very
    // narrow page still gives a usable width.
    static int textWidth(int width, bool speakerColumn) {
        return std::max(40, width - kTimeWidth - 12 - (speakerColumn ? kSpeakerWidth + 12 : 0));
    }
    // The height of a row for this text, found from font metrics alone, so a long transcript can
    // be measured without making a text view per line.
    static int heightFor(const QString &text, int width, bool speakerColumn) {
        const QFontMetrics fm(detailLineFont());
        const int w = textWidth(width, speakerColumn);
        // One character past the limit stands in for the ellipsis that bind() adds, so a cut line
        // is measured at the length it is shown with. It also bounds the cost of measuring.
        const QString shown = text.left(kLineCharacters + 1);
        // The rectangle's height is only a bound far above what the text can need; the width does
        // the wrapping. Breaking anywhere lets a long unbroken word wrap too.
        const int h = fm.boundingRect(QRect(0, 0, w, 1 << 24), Qt::TextWordWrap | Qt::TextWrapAnywhere, shown).height();
        // Empty text still gets one line's height; the 6 px are spare room below the text.
        return std::max(fm.lineSpacing(), h) + 6;
    }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    void place() {
        m_time->setGeometry(0, 2, kTimeWidth, m_time->sizeHint().height());
        int x = kTimeWidth + 12;
        if (m_column) {
            m_speaker->setGeometry(x, 2, kSpeakerWidth, m_speaker->sizeHint().height());
            x += kSpeakerWidth + 12;
        }
        // The text fills the row's whole height, which is expected to come from heightFor(); its
        // scroll bars are off, so a lower row would cut it.
        m_text->setGeometry(x, 0, std::max(40, width() - x), height());
    }
    bool m_column = false;
    QLabel *m_time;
    QLabel *m_speaker;
    MenuTextView *m_text;
};

QLabel *detailHeading(const QString &text, QWidget *parent) {
    return MeetingParts::plain(text, TextStyles::headline(), parent);
}

// An icon over a title, used both for the page of a missing meeting and for tabs with nothing to
// list. Its colour is fixed when it is made.
QWidget *detailPlaceholder(const QString &symbol, const QString &title, QWidget *parent) {
    auto *w = new QWidget(parent);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 40, 0, 40);
    const QColor secondary = NamedColors::color(NamedColor::SecondaryLabel, w->palette());
    auto *icon = new QLabel(w);
    icon->setPixmap(Symbols::pixmap(symbol, 36, secondary, w->devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    QLabel *t = MeetingParts::plain(title, TextStyles::title3(QFont::Bold), w);
    t->setAlignment(Qt::AlignCenter);
    col->addWidget(icon);
    col->addWidget(t);
    return w;
}

} // namespace

// Builds every lasting widget and connection before the first reread() at the end, which uses
// nearly all of them. The tab to open first comes from the stored setting.
MeetingDetailView::MeetingDetailView(AppModel &model, MainNavigation &nav, QString meetingID,
                                     const ScreenTable &screens, QWidget *parent)
    : QWidget(parent), m_model(&model), m_nav(nav), m_screens(screens), m_id(std::move(meetingID)),
      m_tab(MeetingRules::initialTab(Settings::string(QStringLiteral("openTab")))) {
    setObjectName(QStringLiteral("meetingDetail"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);
    // Must be the first page added: reread() and notFound() take index 0 as "not found" and index
    // 1 as the rows.
    m_stack->addWidget(detailPlaceholder(QStringLiteral("questionmark.folder"), QStringLiteral("Meeting not found"), m_stack));

    // Three row models over the same meeting, all living as long as the page. showTab() gives the
    // list one of them at a time, or none.
    m_hintRows = new MeetingRowsModel(model.meetings(), m_id, MeetingRowsModel::Mode::Hints, this);
    m_answerRows = new MeetingRowsModel(model.meetings(), m_id, MeetingRowsModel::Mode::Answers, this);
    m_lineRows = new MeetingRowsModel(model.meetings(), m_id, MeetingRowsModel::Mode::Transcript, this);

    LazyRows::Delegate delegate;
    delegate.kind = [](const QModelIndex &i) { return i.data(MeetingRowsModel::KindRole).toInt(); };
    delegate.create = [this](int kind, QWidget *parent) -> QWidget * {
        switch (kind) {
        case MeetingRowsModel::Heading:
            return new DetailHeadingRow(parent);
        case MeetingRowsModel::HintRow:
            return new HintRowWidget(DetailRowContext{m_model, m_hintRows}, parent);
        case MeetingRowsModel::AnswerRow:
            return new AnswerRowWidget(parent);
        // What is neither a heading, a hint nor an answer is a transcript line. The casts in bind
        // below rely on this choice: each kind must create the widget class that its bind case
        // expects.
        default:
            return new LineRowWidget(parent);
        }
    };
    delegate.bind = [this](QWidget *w, const QModelIndex &i) {
        auto *rows = static_cast<const MeetingRowsModel *>(i.model());
        const MeetingRecord *m = rows->meeting();
        // The meeting can be gone while rows for it are still asked for; the widget then keeps
        // what it had.
        if (!m)
            return;
        switch (rows->kind(i.row())) {
        case MeetingRowsModel::Heading:
            static_cast<DetailHeadingRow *>(w)->bind(rows->group(i.row()));
            break;
        case MeetingRowsModel::HintRow:
            static_cast<HintRowWidget *>(w)->bind(rows->hint(i.row()));
            break;
        case MeetingRowsModel::AnswerRow:
            static_cast<AnswerRowWidget *>(w)->bind(*m, rows->answer(i.row()));
            break;
        case MeetingRowsModel::LineRow:
            static_cast<LineRowWidget *>(w)->bind(*m, rows->line(i.row()), MeetingRules::showsSpeaker(*m));
            break;
        }
    };
    // Transcript rows are measured from the text alone; their widgets are never built to be measured.
    delegate.height = [this](const QModelIndex &i, int width) {
        auto *rows = static_cast<const MeetingRowsModel *>(i.model());
        // Only transcript rows have a height that follows from their text; the other modes answer
        // 0.
        if (rows->mode() != MeetingRowsModel::Mode::Transcript || !rows->meeting())
            return 0;
        // Layout passes come many times while the page settles and on every filter
        // keystroke; a line's height is measured once per width and column.
        if (width != m_lineHeightWidth || m_speakerColumn != m_lineHeightSpeaker) {
            // The cache is keyed by text alone, so its entries hold for just one width and one
            // speaker setting and all go when either changes.
            m_lineHeights.clear();
            m_lineHeightWidth = width;
            m_lineHeightSpeaker = m_speakerColumn;
        }
        // Lines with the same text share one entry, so a "Yes." said ten times is measured once.
        const QString &text = rows->line(i.row()).text;
        if (const auto known = m_lineHeights.constFind(text); known != m_lineHeights.cend())
            return *known;
        const int h = LineRowWidget::heightFor(text, width, m_speakerColumn);
        m_lineHeights.insert(text, h);
        return h;
    };
    m_rows = new LazyRows(std::move(delegate), m_stack);
    m_rows->setIdRole(MeetingRowsModel::IdRole);
    m_rows->setMargins({24, 24, 24, 24});
    // An 860 px column less the 24 px margin on each side: 812 px of content.
    m_rows->setMaxContentWidth(860 - 48);

    // Made without a parent; it is handed to the list as its header once it is filled, further
    // down.
    m_column = new QWidget;
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    m_sampleBanner = new SampleMeetingBanner(model, nav, m_column);
    m_sampleBanner->hide();
    column->addWidget(m_sampleBanner);
    m_header = new MeetingHeader(model, m_screens, m_column);
    column->addWidget(m_header);
    m_tabBar = new QWidget(m_column);
    m_tabBar->setMaximumWidth(600);
    auto *bar = new QHBoxLayout(m_tabBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    m_tabGroup = new QButtonGroup(this);
    m_tabGroup->setExclusive(true);
    // One button per possible tab, made once with the tab's number as its id. buildTabBar() only
    // hides, shows and relabels them, and finds them by that id.
    for (Tab t : MeetingRules::allTabs()) {
        auto *b = new QToolButton(m_tabBar);
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_tabGroup->addButton(b, int(t));
        bar->addWidget(b);
    }
    // idClicked comes from a click, not from setChecked(), so showTab() can check a button without
    // calling back into selectTab().
    connect(m_tabGroup, &QButtonGroup::idClicked, this, [this](int id) { selectTab(Tab(id)); });
    column->addWidget(m_tabBar, 0, Qt::AlignLeft);
    m_tabTop = new QWidget(m_column);
    m_tabTopLayout = new QVBoxLayout(m_tabTop);
    m_tabTopLayout->setContentsMargins(0, 0, 0, 0);
    m_tabTopLayout->setSpacing(16);
    column->addWidget(m_tabTop);

    // The transcript's tools live as long as the page, so the search survives tab changes.
    m_toolRow = new QWidget(m_tabTop);
    auto *tools = new QHBoxLayout(m_toolRow);
    tools->setContentsMargins(0, 0, 0, 0);
    m_search = new QLineEdit(m_toolRow);
    m_search->setPlaceholderText(QStringLiteral("Search transcript"));
    m_search->setMaximumWidth(280);
    tools->addWidget(m_search);
    QLabel *tip = MeetingParts::plain(QStringLiteral("Right-click a misheard word to fix it"), TextStyles::caption(), m_toolRow);
    QPalette tp = tip->palette();
    tp.setColor(QPalette::WindowText, NamedColors::color(NamedColor::TertiaryLabel, palette()));
    tip->setPalette(tp);
    tools->addWidget(tip);
    tools->addStretch(1);
    m_copyTranscript = new QPushButton(Symbols::icon(QStringLiteral("doc.on.doc"), palette().color(QPalette::ButtonText)),
                                       QStringLiteral("Copy"), m_toolRow);
    tools->addWidget(m_copyTranscript);
    m_toolRow->hide();
    connect(m_search, &QLineEdit::textChanged, m_lineRows, &MeetingRowsModel::setSearch);
    connect(m_copyTranscript, &QPushButton::clicked, this, [this] {
        // Looked up at the click, so it copies the record as it is then: the whole transcript,
        // whatever the search has filtered.
        if (const MeetingRecord *m = meeting()) {
            QApplication::clipboard()->clear();
            QApplication::clipboard()->setText(m->transcriptText());
        }
    });

    m_rows->setHeader(m_column);
    m_stack->addWidget(m_rows);

    connect(model.meetings(), &MeetingList::meetingsChanged, this, &MeetingDetailView::reread);
    connect(model.termResearch(), &TermResearch::researchingChanged, this, [this] {
        if (!m_model)
            return;
        const QSet<QString> now = m_model->termResearch()->researching();
        // Keeps the ids that are in just one of the two sets, those whose research started or
        // ended. From {a, b} to {b, c}, the union {a, b, c} less the common {b} leaves {a, c}, and
        // only those hints are reported as changed.
        QSet<QString> changed = now;
        changed.unite(m_researching);
        changed.subtract(QSet<QString>(now).intersect(m_researching));
        m_researching = now;
        m_hintRows->hintsChanged(changed);
    });
    // Whether a term is known comes from the profile, not the meeting, so the hint rows must be
    // bound again when the profile changes.
    connect(model.data(), &WorkspaceData::profileChanged, m_hintRows, &MeetingRowsModel::allChanged);
    connect(model.recap(), &Recap::summarizingChanged, this, [this] {
        m_seen = 0; // the recap form follows it
        reread();
    });
    connect(model.data(), &WorkspaceData::workItemsChanged, this, [this] {
        // Tasks come from the workspace data, not the meeting record, so the revision test in
        // reread() could miss the change. Zero switches that test off for the next call.
        m_seen = 0;
        reread();
    });
    connect(model.data(), &WorkspaceData::spacesChanged, this, [this] {
        m_seen = 0;
        reread();
    });
    // The starting set for the comparison above; without it, research already running when the
    // page opens would later look as if it had just begun.
    m_researching = model.termResearch()->researching();
    reread();
}

// Looks the record up again on each call and gives null when the model or the meeting is gone. Ask
// again after anything that can change the list rather than keeping the pointer.
const MeetingRecord *MeetingDetailView::meeting() const { return m_model ? m_model->meetings()->find(m_id) : nullptr; }
bool MeetingDetailView::notFound() const { return m_stack->currentIndex() == 0; }
// m_tab keeps the tab that was asked for, even when the meeting doesn't offer it; the tab to show
// is derived from it each time and never written back.
MeetingDetailView::Tab MeetingDetailView::effectiveTab() const { return MeetingRules::effectiveTab(m_tab, m_offered); }

QStringList MeetingDetailView::tabLabels() const {
    QStringList out;
    for (Tab t : m_offered)
        out << m_tabGroup->button(int(t))->text();
    return out;
}

void MeetingDetailView::selectTab(Tab tab) {
    m_tab = tab;
    showTab();
}

// Brings the page in line with the record, or shows "not found". It may be called at any time: it
// returns early when this meeting hasn't changed since the revision last shown.
void MeetingDetailView::reread() {
    const MeetingRecord *m = meeting();
    if (!m) {
        // A meeting that comes back must be built afresh, even if its revision would pass the test
        // below.
        m_found = false;
        m_stack->setCurrentIndex(0);
        return;
    }
    MeetingList *list = m_model->meetings();
    if (m_found && m_seen != 0 && !list->changedSince(m_id, m_seen))
        return;
    m_seen = list->revision();
    m_found = true;
    m_stack->setCurrentIndex(1);
    setWindowTitle(m->displayTitle());
    // Noted at most once per page, however often the sample is read again.
    if (!m_markedSample && SampleMeeting::isSample(*m)) {
        m_markedSample = true;
        m_model->settings()->markFirstRun(QStringLiteral("sample"));
    }
    m_sampleBanner->setVisible(SampleMeeting::isSample(*m));
    m_header->setMeeting(*m);
    // Must precede the two calls below: both derive the tab to show from the offered ones.
    m_offered = MeetingRules::tabs(*m);
    buildTabBar();
    showTab();
}

void MeetingDetailView::buildTabBar() {
    const MeetingRecord *m = meeting();
    for (Tab t : MeetingRules::allTabs()) {
        QAbstractButton *b = m_tabGroup->button(int(t));
        const bool offered = std::find(m_offered.begin(), m_offered.end(), t) != m_offered.end();
        b->setVisible(offered);
        if (m)
            b->setText(MeetingRules::tabLabel(t, *m));
    }
    m_tabGroup->button(int(effectiveTab()))->setChecked(true);
}

// Empties the area above the rows before a tab fills it. Widgets made for one showing are deleted;
// the transcript's tools and the follow-up card are only taken out of the layout.
void MeetingDetailView::clearTabTop() {
    // Taken out before the loop below, which deletes the widgets it finds; otherwise the search
    // field would be lost with its text.
    m_tabTopLayout->removeWidget(m_toolRow);
    m_toolRow->hide();
    if (m_followUp)
        m_tabTopLayout->removeWidget(m_followUp);
    // takeAt() hands over the layout item, which must be deleted apart from its widget.
    while (QLayoutItem *item = m_tabTopLayout->takeAt(0)) {
        if (QWidget *w = item->widget(); w && w != m_followUp) {
            // Deletion waits for the event loop; hiding now keeps the old widgets from showing
            // under the new tab, and tabTexts() from counting them.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The button was among the widgets just given up for deletion.
    m_recapButton = nullptr;
}

// Rebuilds the current tab from the record. The top area is cleared first, then filled for the
// tab, and the list gets its model last, when the header above it is complete.
void MeetingDetailView::showTab() {
    const MeetingRecord *m = meeting();
    if (!m)
        return;
    m_tabGroup->button(int(effectiveTab()))->setChecked(true);
    clearTabTop();
    // Stays null for the recap and coaching tabs, whose whole content is in the header column.
    QAbstractItemModel *rows = nullptr;
    const Tab tab = effectiveTab();
    // The follow-up card survives a rebuild of the recap tab, but not a change to another tab.
    // clearTabTop() has already taken it out of the layout.
    if (tab != Tab::Recap && m_followUp) {
        m_followUp->deleteLater();
        m_followUp = nullptr;
    }
    switch (tab) {
    case Tab::Hints:
        if (m->hints.empty())
            m_tabTopLayout->addWidget(detailPlaceholder(QStringLiteral("lightbulb.slash"), QStringLiteral("No hints in this meeting"), m_tabTop));
        rows = m_hintRows;
        break;
    case Tab::Answers:
        rows = m_answerRows;
        break;
    case Tab::Recap:
        buildRecap(*m);
        break;
    case Tab::Coaching:
        buildCoaching(*m);
        break;
    case Tab::Transcript:
        // Set before the list is given its model or refreshed, because the height delegate reads
        // it to measure the lines.
        m_speakerColumn = MeetingRules::showsSpeaker(*m);
        m_tabTopLayout->addWidget(m_toolRow);
        m_toolRow->show();
        // Listed before its lines are read (a start-up reads them last): not an
        // empty transcript, and nothing to copy or search yet.
        m_copyTranscript->setEnabled(!m->transcript.isUnread());
        m_search->setEnabled(!m->transcript.isUnread());
        if (m->transcript.isUnread())
            m_tabTopLayout->addWidget(detailPlaceholder(QStringLiteral("clock"), QStringLiteral("Reading the transcript\u2026"), m_tabTop));
        rows = m_lineRows;
        break;
    }
    // A rebuild of the same tab keeps the model in place and only refreshes the list; the header's
    // contents may have changed.
    if (m_rows->model() != rows)
        m_rows->setModel(rows);
    else
        m_rows->refresh();
}

// Takes one of three forms: the finished recap with tasks, points and follow-up; a busy row while
// it is being written; or just a button to write it.
void MeetingDetailView::buildRecap(const MeetingRecord &m) {
    const QColor secondary = NamedColors::color(NamedColor::SecondaryLabel, palette());
    const QColor ink = palette().color(QPalette::ButtonText);
    if (m.summary) {
        auto *text = new MenuTextView(m_tabTop);
        text->setReadOnly(true);
        text->setFrameShape(QFrame::NoFrame);
        text->setFont(Fonts::system(13.5));
        text->document()->setDocumentMargin(0);
        text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        showThrough(text);
        text->source = TextSource{.meetingID = detailUuid(m.id), .meetingTitle = m.displayTitle(), .correctable = false,
                                  .origin = TextActions::Origin::Main, .messageActions = {}};
        text->setPlainText(m.summary->summary);
        // tabTexts() finds the recap by this name.
        text->setObjectName(QStringLiteral("recapText"));
        // As tall as its text at the column's width.
        text->document()->setTextWidth(760);
        text->setFixedHeight(int(text->document()->size().height()) + 4);
        // The 760 above is only a first guess. Once the view gets its real width the text wraps
        // anew, and this keeps the height in step, with the same 4 px to spare. The connection
        // ends with the text view.
        connect(text->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, text,
                [text](const QSizeF &size) { text->setFixedHeight(int(size.height()) + 4); });
        m_tabTopLayout->addWidget(text);

        std::vector<WorkItem> tasks;
        for (const WorkItem &t : m_model->data()->workItems())
            if (t.meetingID == m.id)
                tasks.push_back(t);
        if (!tasks.empty()) {
            auto *box = new QWidget(m_tabTop);
            auto *col = new QVBoxLayout(box);
            col->setContentsMargins(0, 0, 0, 0);
            col->setSpacing(6);
            col->addWidget(detailHeading(QStringLiteral("Your tasks"), box));
            for (const WorkItem &t : WorkItem::ordered(tasks)) {
                const QString line = MeetingRules::statusTitle(t.status()) + QStringLiteral(" \u00B7 ") + t.title;
                col->addWidget(MeetingParts::label(t.done ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                                                   line, std::nullopt, TextStyles::body(), box));
            }
            m_tabTopLayout->addWidget(box);
        }
        // Adds a titled list, or nothing at all when there are no items, so no heading stands
        // alone.
        auto section = [&](const QString &title, const QStringList &items, const QString &symbol) {
            if (items.isEmpty())
                return;
            auto *box = new QWidget(m_tabTop);
            auto *col = new QVBoxLayout(box);
            col->setContentsMargins(0, 0, 0, 0);
            col->setSpacing(6);
            col->addWidget(detailHeading(title, box));
            for (const QString &item : items) {
                auto *row = new QHBoxLayout;
                row->setSpacing(8);
                auto *icon = new QLabel(box);
                // The dot is drawn at 5 px with 6 px above it, the other symbols at 11 px with 2
                // px above; their middles fall at 8.5 and 7.5 px, close to each other beside the
                // first line of text.
                icon->setPixmap(Symbols::pixmap(symbol, symbol == QLatin1String("circle.fill") ? 5 : 11, secondary,
                                                devicePixelRatioF()));
                icon->setContentsMargins(0, symbol == QLatin1String("circle.fill") ? 6 : 2, 0, 0);
                row->addWidget(icon, 0, Qt::AlignTop);
                QLabel *l = MeetingParts::plain(item, TextStyles::body(), box);
                l->setWordWrap(true);
                l->setTextInteractionFlags(Qt::TextSelectableByMouse);
                row->addWidget(l, 1);
                col->addLayout(row);
            }
            m_tabTopLayout->addWidget(box);
        };
        section(QStringLiteral("Key points"), m.summary->keyPoints, QStringLiteral("circle.fill"));
        section(QStringLiteral("Action items (everyone)"), m.summary->actionItems, QStringLiteral("checkmark.square"));
        // An existing card is given the fresh record instead of being replaced, so the same widget
        // carries on through rebuilds.
        if (!m_followUp)
            m_followUp = new FollowUpCard(*m_model, m, m_tabTop);
        else
            m_followUp->setMeeting(m);
        m_tabTopLayout->addWidget(m_followUp);
        m_followUp->show();
        m_recapButton = new QPushButton(Symbols::icon(QStringLiteral("arrow.clockwise"), ink), QStringLiteral("Regenerate recap"), m_tabTop);
    } else {
        if (m_followUp) {
            m_followUp->deleteLater();
            m_followUp = nullptr;
        }
        // Returns without a button, so m_recapButton stays null and this page offers no second
        // request while one is running. The change of the summarizing set brings the page back
        // here.
        if (m_model->recap()->summarizing().contains(m.id)) {
            auto *row = new QWidget(m_tabTop);
            auto *r = new QHBoxLayout(row);
            r->setContentsMargins(0, 0, 0, 0);
            r->setSpacing(8);
            r->addWidget(new BusyIndicator(12, row));
            QLabel *l = MeetingParts::plain(QStringLiteral("Writing the recap\u2026"), TextStyles::body(), row);
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, secondary);
            l->setPalette(p);
            r->addWidget(l);
            r->addStretch(1);
            m_tabTopLayout->addWidget(row);
            return;
        }
        m_recapButton = new QPushButton(Symbols::icon(Format::sparkles, ink), QStringLiteral("Write recap"), m_tabTop);
    }
    m_recapButton->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Uses the stored id, not the record passed in, which is a reference that may no longer hold
    // by the time of the click.
    connect(m_recapButton, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->recap()->summarize(m_id);
    });
    m_tabTopLayout->addWidget(m_recapButton, 0, Qt::AlignLeft);
}

// The list comes from a function in the screen table, so this page needs to know nothing of how it
// is built. clearTabTop() deletes it with the rest.
void MeetingDetailView::buildCoaching(const MeetingRecord &m) {
    if (m_model)
        m_tabTopLayout->addWidget(m_screens.coachingList(*m_model, m, m_tabTop));
}

// The texts now showing above the rows: first the labels at any depth, then the recap's text,
// which is a text view and not a label. The list's own rows are not included.
QStringList MeetingDetailView::tabTexts() const {
    QStringList out;
    for (QLabel *l : m_tabTop->findChildren<QLabel *>())
        if (l->isVisibleTo(m_tabTop) && !l->text().isEmpty())
            out << l->text();
    for (MenuTextView *t : m_tabTop->findChildren<MenuTextView *>())
        if (t->objectName() == QLatin1String("recapText") && t->isVisibleTo(m_tabTop))
            out << t->toPlainText();
    return out;
}

} // namespace doduvadiv::app
