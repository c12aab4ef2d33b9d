/*
 * Sends one list of questions to the model's memory notes and draws the measurements that come
 * back as cards. A click or Return starts a run, which holds the running flag until its rows
 * arrive; the rows are then stored, the cards redrawn and finished() emitted. Cards and note
 * depend on the stored rows and on whether the tool is there now, so a change of the tool redraws
 * them without a new measurement.
 */
#include "screens/settings/MemoryCompareView.h"

#include "widgets/SettingsForm.h"

#include "model/AppModel.h"
#include "widgets/CardParts.h"
#include "widgets/Fonts.h"
#include "widgets/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {

// A card's background: the text colour at 3 %, corners of radius 8.
class CardFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(CardParts::withAlpha(palette().color(QPalette::WindowText), 0.03));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

} // namespace

MemoryCompareView::MemoryCompareView(AppModel &model, QWidget *parent) : QWidget(parent), m_model(&model) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(toneText(title, TextStyles::callout(QFont::Medium), NamedColor::Label, false, this));
    layout->addWidget(helpText(explanation, this));

    auto *row = new QHBoxLayout();
    m_question = new QLineEdit(this);
    m_question->setObjectName(QStringLiteral("question"));
    m_question->setPlaceholderText(placeholder);
    row->addWidget(m_question, 1, Qt::AlignVCenter);
    m_compare = new QPushButton(QStringLiteral("Compare"), this);
    m_compare->setObjectName(QStringLiteral("compare"));
    row->addWidget(m_compare, 0, Qt::AlignVCenter);
    layout->addLayout(row);
    // The button is disabled during a run but Return in the field still gets through, so compare()
    // itself has to turn a second start away.
    connect(m_compare, &QPushButton::clicked, this, &MemoryCompareView::compare);
    connect(m_question, &QLineEdit::returnPressed, this, &MemoryCompareView::compare);

    m_note = helpText(noMirnNote, this);
    m_note->setObjectName(QStringLiteral("noMirnNote"));
    m_note->hide();
    layout->addWidget(m_note);
    // The cards have a layout of their own, so showResults() can empty it without touching the
    // title, question and note above.
    m_cards = new QVBoxLayout();
    m_cards->setSpacing(8);
    layout->addLayout(m_cards);
    // The note follows the tool as it is installed or removed.
    connect(model.memory(), &WorkspaceMemory::mirnChanged, this, &MemoryCompareView::showResults);
}

QString MemoryCompareView::statistics(const MemoryComparison &row) {
    return QStringLiteral("%1 ms · %2 notes · found something for %3 of %4")
        .arg(qRound64(row.milliseconds))
        .arg(QString::number(row.notes, 'f', 1))
        .arg(row.answered)
        .arg(row.asked);
}

// Moves two indexes inward and copies what lies between. Two spaces, "a b" and a tab have size 6:
// start stops at 2, end at 5, and mid(2, 3) is "a b". With nothing but blanks, start reaches end
// and the result is empty.
QString MemoryCompareView::trimmed(const QString &question) {
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype start = 0;
    qsizetype end = question.size();
    while (start < end && blank(question.at(start)))
        ++start;
    while (end > start && blank(question.at(end - 1)))
        --end;
    return question.mid(start, end - start);
}

void MemoryCompareView::compare() {
    if (m_running || !m_model)
        return;
    m_running = true;
    m_compare->setText(QStringLiteral("Comparing…"));
    m_compare->setEnabled(false);
    const QString question = trimmed(m_question->text());
    const QStringList questions = question.isEmpty() ? m_model->memoryNotes()->sampleMemoryQuestions() : QStringList{question};
    // With this view as context, the callback isn't run once the view is gone.
    QCoro::connect(m_model->memoryNotes()->compareMemories(questions), this, [this](std::vector<MemoryComparison> rows) {
        m_results = std::move(rows);
        // Cleared before finished() goes out, so a listener can start the next run straight away.
        m_running = false;
        m_compare->setText(QStringLiteral("Compare"));
        m_compare->setEnabled(true);
        showResults();
        Q_EMIT finished();
    });
}

void MemoryCompareView::showResults() {
    // Deleting a layout item leaves its widget alive, so the card is deleted first, then the item.
    while (QLayoutItem *item = m_cards->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_note->setVisible(m_model && !m_model->memory()->mirn() && !m_results.empty());
    for (const MemoryComparison &row : m_results)
        m_cards->addWidget(card(row));
}

QWidget *MemoryCompareView::card(const MemoryComparison &row) {
    auto *card = new CardFrame(this);
    card->setObjectName(QStringLiteral("card:") + row.id());
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);
    auto *first = new QHBoxLayout();
    QLabel *name = toneText(row.source == MemorySource::BuiltIn ? QStringLiteral("Built-in") : QStringLiteral("mirn"),
                            TextStyles::callout(QFont::Medium), NamedColor::Label, false, card);
    name->setObjectName(QStringLiteral("name"));
    first->addWidget(name, 0, Qt::AlignVCenter);
    first->addStretch(1);
    QLabel *stats = toneText(statistics(row), TextStyles::caption(), NamedColor::SecondaryLabel, false, card);
    stats->setObjectName(QStringLiteral("statistics"));
    first->addWidget(stats, 0, Qt::AlignVCenter);
    column->addLayout(first);
    if (!row.sample.isEmpty()) {
        // At most five lines of the sample.
        QLabel *sample = toneText(row.sample, Fonts::monospaced(Fonts::size(TextStyles::caption2())),
                                  NamedColor::SecondaryLabel, true, card);
        sample->setObjectName(QStringLiteral("sample"));
        // Measured with the label's own font: a line spacing of 14 gives a limit of 70 pixels, and
        // a longer sample is cut off there.
        sample->setMaximumHeight(QFontMetrics(sample->font()).lineSpacing() * 5);
        column->addWidget(sample);
    }
    return card;
}

} // namespace doduvadiv::app
