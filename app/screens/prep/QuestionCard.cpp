/*
 * Shows one practice question and turns clicks and keys into calls on the PracticeRound, which
 * holds the answer, the pick and the grade. The handlers change no widget themselves: refresh
 * reads the round back and sets fills, texts, visibility and enabled states to match, and QuizView
 * calls it when the round reports a change. The constructor builds either options or an answer
 * field, then the section shown after answering, and finishes with a refresh. Widgets the
 * question's kind has no use for stay null, so later code tests for them. Shortcuts cover the
 * window, while an event filter handles Return inside the field.
 */
#include "screens/prep/QuestionCard.h"

#include "model/prep/PracticeRound.h"
#include "screens/prep/ScoreRing.h"
#include "widgets/BusyIndicator.h"
#include "widgets/Fonts.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {

// One option of a choice question: letter, text that wraps, and after a pick
// a mark; its ground shows whether it was right.
class OptionButton : public QAbstractButton {
public:
    OptionButton(int position, const QString &text, QWidget *parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        // paintEvent draws just the ground and the edge, so this text is not painted by the
        // button; the visible copy is the wrapping label below.
        setText(text);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(10);
        // The position counts from zero and is added to the code of A, so position 0 shows A and
        // position 2 shows C.
        auto *letter = new PrepLabel(QString(QChar(u'A' + position)), Fonts::monospaced(12.5, QFont::DemiBold),
                                     NamedColor::SecondaryLabel, this);
        row->addWidget(letter, 0, Qt::AlignTop);
        auto *body = new PrepLabel(text, TextStyles::callout(), NamedColor::Label, this);
        body->setWordWrap(true);
        row->addWidget(body, 1, Qt::AlignTop);
        // The mark has its 16 by 16 box from the start, empty until a pick, so the text does not
        // wrap anew when a symbol appears.
        mark = new QLabel(this);
        mark->setFixedSize(16, 16);
        row->addWidget(mark, 0, Qt::AlignTop);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    QLabel *mark;
    // Set by refresh, which must also call update, since changing this plain field does not cause
    // a repaint.
    PracticeRound::Fill fill = PracticeRound::Fill::Untouched;

    // Works out the background from fill alone, for both paintEvent and optionFill. Untouched
    // options get the text colour at 3 %; after a pick the remaining ones drop to 2 %, so the
    // green and red grounds stand out.
    QColor ground() const {
        QColor c;
        qreal alpha = 0.03;
        switch (fill) {
        case PracticeRound::Fill::Untouched:
            c = NamedColors::color(NamedColor::Label, palette());
            break;
        case PracticeRound::Fill::Right:
            c = NamedColors::color(NamedColor::Green, palette());
            alpha = 0.12;
            break;
        case PracticeRound::Fill::PickedWrong:
            c = NamedColors::color(NamedColor::Red, palette());
            alpha = 0.10;
            break;
        case PracticeRound::Fill::Other:
            c = NamedColors::color(NamedColor::Label, palette());
            alpha = 0.02;
            break;
        }
        c.setAlphaF(float(alpha));
        return c;
    }
    // Wrapped text grows taller as the card gets narrower, so the size questions go to the inner
    // layout, which knows where the lines break.
    QSize sizeHint() const override { return layout()->totalSizeHint(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return layout()->totalHeightForWidth(w); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.fillPath(path, ground());
        QColor edge = NamedColors::color(NamedColor::Label, palette());
        edge.setAlphaF(0.10f);
        p.setPen(QPen(edge, 1));
        p.drawPath(path);
    }
};

// The answer field's ground: 10-point corners, the text colour at 4 %.
class AnswerField : public QPlainTextEdit {
public:
    explicit AnswerField(QWidget *parent) : QPlainTextEdit(parent) {
        setFont(TextStyles::body());
        setFrameShape(QFrame::NoFrame);
        setMinimumHeight(80);
        setMaximumHeight(140);
        // Tab moves on to the next widget instead of putting a tab character into the answer.
        setTabChangesFocus(true);
        // The viewport must not fill itself with a plain rectangle, or the corners outside the
        // rounded ground would show it.
        viewport()->setAutoFillBackground(false);
        document()->setDocumentMargin(8);
    }

protected:
    void paintEvent(QPaintEvent *event) override {
        {
            // The inner block ends this painter before the base class opens its own on the same
            // viewport; Qt allows one active painter per device. The base call comes second so
            // that text and cursor land on top of the ground.
            QPainter p(viewport());
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(viewport()->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
            QColor fill = NamedColors::color(NamedColor::Label, palette());
            fill.setAlphaF(0.04f);
            p.fillPath(path, fill);
            QColor edge = NamedColors::color(NamedColor::Label, palette());
            edge.setAlphaF(0.10f);
            p.setPen(QPen(edge, 1));
            p.drawPath(path);
        }
        QPlainTextEdit::paintEvent(event);
    }
};

// Tests for the absence of Ctrl rather than for no modifiers at all. Enter on the number pad
// carries a keypad modifier and still counts, and so does Shift+Return.
bool isNextKey(const QKeyEvent *e) {
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & Qt::ControlModifier);
}

// The counterpart of isNextKey: the same two keys with Ctrl held, so one key press can match just
// one of the two.
bool isCheckKey(const QKeyEvent *e) {
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & Qt::ControlModifier);
}

} // namespace

// The question is copied, so the card can go on reading it whatever happens to the caller's
// object. The round is held by reference and has to outlive the card.
QuestionCard::QuestionCard(PracticeRound &round, const Quiz::Question &question, QWidget *parent)
    : PrepPanel(parent), m_round(round), m_question(question) {
    setObjectName(QStringLiteral("questionCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(16);
    m_header = new PrepLabel(PracticeRound::header(question, round.prepFor()).toUpper(),
                             TextStyles::caption(QFont::DemiBold), NamedColor::SecondaryLabel, this);
    column->addWidget(m_header);
    if (question.isPrep()) {
        // A prep question shows its full wording, so it gets 17 points where a single term gets
        // 28. The value is dereferenced directly, which relies on isPrep holding just when asked
        // is set.
        m_title = new PrepLabel(*question.asked, Fonts::system(17, QFont::DemiBold), NamedColor::Label, this);
        m_title->setWordWrap(true);
    } else {
        m_title = new PrepLabel(question.term, Fonts::system(28, QFont::DemiBold), NamedColor::Label, this);
        m_title->setWordWrap(true);
    }
    column->addWidget(m_title);
    if (question.kind == Quiz::Kind::Explain)
        buildExplain(column);
    else
        buildChoices(column);
    buildAfter(column);

    // Return moves on once the question is answered.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        // Both keys are kept in m_nextKeys so that refresh can switch them off until there is an
        // answer; otherwise they would take Return away from the answer field.
        auto *next = new QShortcut(key, this);
        next->setContext(Qt::WindowShortcut);
        m_nextKeys << next;
        connect(next, &QShortcut::activated, this, [this] {
            if (m_round.answered())
                m_round.next();
        });
    }
    refresh();
}

void QuestionCard::buildChoices(QVBoxLayout *column) {
    auto *list = new QVBoxLayout;
    list->setSpacing(8);
    for (int i = 0; i < m_question.options.size(); ++i) {
        auto *option = new OptionButton(i, m_question.options[i], this);
        option->setObjectName(QStringLiteral("option%1").arg(i));
        connect(option, &QAbstractButton::clicked, this, [this, i] { m_round.choose(i); });
        list->addWidget(option);
        // m_options and m_marks grow together, so the same index gives an option and its mark.
        // refresh relies on this, and on the index being the position that PracticeRound::choose
        // expects.
        m_options << option;
        m_marks << option->mark;
        // Digits 1 to 9 pick; a tenth option and later ones are clicked.
        if (i < 9) {
            // The key codes of the digits follow one another, so i = 0 gives the key 1 and i = 8
            // gives the key 9.
            auto *digit = new QShortcut(QKeySequence(Qt::Key_1 + i), this);
            digit->setContext(Qt::WindowShortcut);
            connect(digit, &QShortcut::activated, this, [this, i] { m_round.choose(i); });
        }
    }
    column->addLayout(list);
}

void QuestionCard::buildExplain(QVBoxLayout *column) {
    auto *box = new QVBoxLayout;
    box->setSpacing(10);
    m_field = new AnswerField(this);
    m_field->setObjectName(QStringLiteral("answerField"));
    m_field->setPlaceholderText(tr("Your answer"));
    // Keys typed into the field reach it before the window's shortcuts get a say, so eventFilter
    // has to watch the field itself.
    m_field->installEventFilter(this);
    // Each edit hands the whole text to the round. check takes no argument because the round
    // already has the latest answer by then.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] { m_round.setAnswer(m_field->toPlainText()); });
    box->addWidget(m_field);

    // Check, the spinner and the give-up link share one widget, so refresh can remove the whole
    // row with one call once there is a grade.
    m_checkRow = new QWidget(this);
    auto *row = new QHBoxLayout(m_checkRow);
    row->setContentsMargins(0, 0, 0, 0);
    m_check = PrepParts::prominentButton(tr("Check"), m_checkRow);
    m_check->setToolTip(tr("Ctrl+Return"));
    connect(m_check, &QPushButton::clicked, this, [this] { m_round.check(); });
    row->addWidget(m_check);
    m_spinner = new BusyIndicator(12, m_checkRow);
    row->addWidget(m_spinner);
    row->addStretch(1);
    m_giveUp = PrepParts::linkButton(tr("I don't know"), TextStyles::callout(), m_checkRow);
    connect(m_giveUp, &QPushButton::clicked, this, [this] { m_round.giveUp(); });
    row->addWidget(m_giveUp);
    box->addWidget(m_checkRow);
    column->addLayout(box);

    // Ctrl+Return checks from anywhere in the window; inside the field the filter takes it first.
    for (const QKeySequence &key :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto *check = new QShortcut(key, this);
        check->setContext(Qt::WindowShortcut);
        connect(check, &QShortcut::activated, this, [this] { m_round.check(); });
    }
}

// Builds the whole section up front, with empty labels where the content depends on the answer;
// refresh fills those and decides what shows. Either the grade and meaning boxes or the choice
// verdict get built, and the pointers of the other kind stay null.
void QuestionCard::buildAfter(QVBoxLayout *column) {
    m_after = new QWidget(this);
    m_after->setObjectName(QStringLiteral("afterAnswer"));
    auto *col = new QVBoxLayout(m_after);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    col->addWidget(PrepParts::divider(m_after));

    if (m_question.kind == Quiz::Kind::Explain) {
        m_gradeBox = new QWidget(m_after);
        auto *row = new QHBoxLayout(m_gradeBox);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        m_ring = new ScoreRing(0, 46, m_gradeBox);
        row->addWidget(m_ring, 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        m_gradeLine = new PrepLabel(QString(), TextStyles::headline(), NamedColor::Green, m_gradeBox);
        m_feedback = new PrepLabel(QString(), TextStyles::callout(), NamedColor::Label, m_gradeBox);
        m_feedback->setWordWrap(true);
        m_missing = new PrepLabel(QString(), TextStyles::caption(), NamedColor::SecondaryLabel, m_gradeBox);
        m_missing->setWordWrap(true);
        texts->addWidget(m_gradeLine);
        texts->addWidget(m_feedback);
        texts->addWidget(m_missing);
        row->addLayout(texts, 1);
        col->addWidget(m_gradeBox);

        m_meaningBox = new QWidget(m_after);
        auto *meaning = new QVBoxLayout(m_meaningBox);
        meaning->setContentsMargins(0, 0, 0, 0);
        meaning->setSpacing(4);
        meaning->addWidget(new PrepLabel(tr("Meaning"), TextStyles::caption(QFont::DemiBold),
                                         NamedColor::SecondaryLabel, m_meaningBox));
        // The meaning is known from the question and can be set at once, unlike the grade texts
        // above, which wait for refresh.
        auto *text = new PrepLabel(m_question.meaning, TextStyles::callout(), NamedColor::Label, m_meaningBox);
        text->setWordWrap(true);
        meaning->addWidget(text);
        col->addWidget(m_meaningBox);
    } else {
        m_choiceVerdict = new QWidget(m_after);
        auto *row = new QHBoxLayout(m_choiceVerdict);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        m_choiceMark = new QLabel(m_choiceVerdict);
        m_choiceMark->setFixedSize(16, 16);
        m_choiceText = new PrepLabel(QString(), TextStyles::headline(), NamedColor::Green, m_choiceVerdict);
        row->addWidget(m_choiceMark);
        row->addWidget(m_choiceText);
        row->addStretch(1);
        col->addWidget(m_choiceVerdict);
    }

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_marked = new PrepLabel(QStringLiteral("✓ ") + tr("Marked as known"), TextStyles::callout(), NamedColor::Green,
                             m_after);
    m_markKnown = new QPushButton(tr("Mark as known"), m_after);
    connect(m_markKnown, &QPushButton::clicked, this, [this] { m_round.markKnown(m_question.key); });
    m_streak = new PrepLabel(QString(), TextStyles::caption(), NamedColor::SecondaryLabel, m_after);
    actions->addWidget(m_marked);
    actions->addWidget(m_markKnown);
    actions->addWidget(m_streak);
    actions->addStretch(1);
    // The caption is left empty because it depends on whether another question follows; refresh
    // sets it.
    m_next = PrepParts::prominentButton(QString(), m_after);
    m_next->setToolTip(tr("Return"));
    connect(m_next, &QPushButton::clicked, this, [this] { m_round.next(); });
    actions->addWidget(m_next);
    col->addLayout(actions);
    column->addWidget(m_after);
}

// Qt first offers a key as ShortcutOverride and sends it as KeyPress if that is accepted. So each
// combination is handled in two steps: accept the override to keep the window shortcut from
// firing, then act on the press. Other keys go on to the field, including a plain Return before an
// answer, which starts a new line.
bool QuestionCard::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_field) {
        // Ctrl+Return is Check, never a new line.
        const bool key = event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
        if (!key)
            return PrepPanel::eventFilter(watched, event);
        if (event->type() == QEvent::ShortcutOverride && isCheckKey(static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress && isCheckKey(static_cast<QKeyEvent *>(event))) {
            m_round.check();
            return true;
        }
        // Once graded the field is read only, and Return moves on from it too.
        if (isNextKey(static_cast<QKeyEvent *>(event)) && m_round.answered()) {
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            if (event->type() == QEvent::KeyPress) {
                // Queued so that this key event can finish first: moving on can make QuizView hide
                // the card and schedule its deletion while the field is still handling the key.
                // The round is the receiver, so the call does not depend on the card living on.
                QMetaObject::invokeMethod(&m_round, &PracticeRound::next, Qt::QueuedConnection);
                return true;
            }
        }
    }
    return PrepPanel::eventFilter(watched, event);
}

// Does nothing on a choice question, which has no field, or once a grade exists and the field is
// read only.
void QuestionCard::focusAnswer() {
    if (m_field && !m_round.grade())
        m_field->setFocus(Qt::OtherFocusReason);
}

// Brings every changing widget into line with the round. It sets values outright instead of
// toggling them, so it can run any number of times, and the constructor uses it for the first
// state.
void QuestionCard::refresh() {
    const PracticeRound &r = m_round;
    const bool answered = r.answered();
    for (int i = 0; i < m_options.size(); ++i) {
        auto *option = static_cast<OptionButton *>(m_options[i]);
        option->fill = PracticeRound::fill(i, r.picked(), m_question.correct);
        // Picked: the options stay drawn as they are (disabled would grey the verdict out) but take no more clicks.
        option->setAttribute(Qt::WA_TransparentForMouseEvents, r.picked().has_value());
        option->setCursor(r.picked() ? Qt::ArrowCursor : Qt::PointingHandCursor);
        QString mark;
        NamedColor tone = NamedColor::Green;
        if (option->fill == PracticeRound::Fill::Right)
            mark = QStringLiteral("checkmark.circle.fill");
        else if (option->fill == PracticeRound::Fill::PickedWrong) {
            mark = QStringLiteral("xmark.circle.fill");
            tone = NamedColor::Red;
        }
        // An empty name sets a null pixmap, which clears a mark left from an earlier refresh.
        m_marks[i]->setPixmap(mark.isEmpty() ? QPixmap()
                                             : Symbols::pixmap(mark, 16, NamedColors::color(tone, palette()),
                                                               devicePixelRatioF()));
        option->update();
    }
    if (m_field) {
        m_field->setReadOnly(r.grade().has_value());
        m_checkRow->setVisible(!r.grade());
        // While grading runs, the button stays in place with another caption and the spinner
        // beside it; whether it can be pressed is left to the round's canCheck.
        m_check->setText(r.grading() ? tr("Checking…") : tr("Check"));
        m_check->setEnabled(r.canCheck());
        m_spinner->setVisible(r.grading());
        m_giveUp->setEnabled(r.canGiveUp());
    }
    m_after->setVisible(answered);
    // Before an answer Return belongs to the field.
    for (QShortcut *key : m_nextKeys)
        key->setEnabled(answered);
    // Everything below describes an answer. Before there is one the section is hidden, so its
    // texts can stay as they are.
    if (!answered)
        return;
    if (const std::optional<Quiz::Grade> &g = r.grade(); g && m_gradeBox) {
        m_ring->setScore(g->score);
        m_gradeLine->setText(PracticeRound::gradeLine(g->score));
        // A score equal to the pass mark already counts as passed and shows green; anything lower
        // shows orange.
        m_gradeLine->setTone(g->score >= Quiz::passMark ? NamedColor::Green : NamedColor::Orange);
        m_feedback->setText(g->feedback);
        m_feedback->setVisible(!g->feedback.isEmpty());
        m_missing->setVisible(PracticeRound::showsMissing(*g));
        // The text is set even when the line is hidden. A grade without a missing part puts an
        // empty string here, and showsMissing decides whether the line is seen.
        m_missing->setText(tr("Missing: %1").arg(g->missing.value_or(QString())));
    }
    if (m_choiceVerdict) {
        // A wrong pick gives an orange verdict here, while the picked option itself turns red
        // above.
        const bool right = r.lastRight();
        m_choiceText->setText(right ? tr("Right") : tr("Not quite"));
        m_choiceText->setTone(right ? NamedColor::Green : NamedColor::Orange);
        m_choiceMark->setPixmap(Symbols::pixmap(right ? QStringLiteral("checkmark.circle.fill")
                                                      : QStringLiteral("xmark.circle.fill"),
                                                16, NamedColors::color(right ? NamedColor::Green : NamedColor::Orange, palette()),
                                                devicePixelRatioF()));
    }
    // Three outcomes: with no offer all three widgets hide; with an open offer the button and the
    // streak show; with one already marked just the green confirmation shows.
    const std::optional<PracticeRound::KnownOffer> offer = r.knownOffer();
    m_marked->setVisible(offer && offer->marked);
    m_markKnown->setVisible(offer && !offer->marked);
    m_streak->setVisible(offer && !offer->marked);
    if (offer)
        m_streak->setText(QString::number(offer->streak) + tr(" right in a row"));
    // The index counts from zero. In a round of five, index 3 gives 4 < 5 and the button says
    // Next; index 4 gives 5 < 5, which is false, so it says See results.
    m_next->setText(r.index() + 1 < qsizetype(r.questions().size()) ? tr("Next") : tr("See results"));
}

// Visibility is asked relative to the card, so the result is the same when the card's window is
// not on screen. Labels that hold a picture have no text and drop out.
QStringList QuestionCard::afterTexts() const {
    QStringList out;
    if (!m_after->isVisibleTo(this))
        return out;
    for (QLabel *l : m_after->findChildren<QLabel *>())
        if (l->isVisibleTo(this) && !l->text().isEmpty())
            out << l->text();
    return out;
}

// The position must be a valid index into the options. The cast holds because buildChoices is the
// one place that fills the list, and it adds OptionButtons. The colour returned includes its
// alpha.
QColor QuestionCard::optionFill(int position) const {
    auto *option = static_cast<const OptionButton *>(m_options[position]);
    return option->ground();
}

} // namespace doduvadiv::app
