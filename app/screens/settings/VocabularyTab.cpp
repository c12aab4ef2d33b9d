/*
 * Shows the known terms as chips and the transcription fixes as rows, and keeps both in step with
 * the vocabulary's two list models. Clicks change only the vocabulary; the chips and rows then
 * follow from the models' signals. m_chips and m_fixes run parallel to the model rows, so index n
 * in a list is row n in its model, and the handlers rely on that. The headers, the empty texts and
 * the visibility of each box come from showCounts().
 */
#include "screens/settings/VocabularyTab.h"

#include "model/AppModel.h"
#include "model/vocabulary/Vocabulary.h"
#include "widgets/FlowLayout.h"
#include "widgets/Symbols.h"
#include "widgets/TextStyles.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {

// A known term as a capsule button: the term as written and a small cross.
class TermChip : public QAbstractButton {
public:
    static constexpr int padX = 8;
    static constexpr int padY = 3;
    static constexpr int gap = 4;

    TermChip(const QString &term, QWidget *parent) : QAbstractButton(parent) {
        setText(term);
        setFont(TextStyles::body());
        setToolTip(QStringLiteral("Show hints for this term again"));
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("term"));
    }
    // Padding, text, gap, cross and padding in a line. With a text 40 wide and a small font 14
    // high, the cross is 14 - 4 = 10 and the width 8 + 40 + 4 + 10 + 8 = 70. paintEvent places its
    // parts by the same sums, so the two must change together.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        const int cross = QFontMetrics(TextStyles::caption2()).height() - 4;
        return {padX + metrics.horizontalAdvance(text()) + gap + cross + padX, padY + metrics.height() + padY};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor plate = NamedColors::color(NamedColor::SecondaryLabel, palette());
        // The plate's opacity doubles from 0.12 to 0.24 while the chip is pressed.
        plate.setAlphaF(0.12f * (isDown() ? 2 : 1));
        QPainterPath capsule;
        // A corner radius of half the height turns the short sides into half circles.
        capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.fillPath(capsule, plate);
        const QColor ink = NamedColors::color(NamedColor::Label, palette());
        painter.setPen(ink);
        painter.setFont(font());
        const QFontMetrics metrics(font());
        const int textWidth = metrics.horizontalAdvance(text());
        painter.drawText(QRect(padX, 0, textWidth, height()), Qt::AlignVCenter | Qt::TextSingleLine, text());
        const int cross = QFontMetrics(TextStyles::caption2()).height() - 4;
        painter.drawPixmap(QPointF(padX + textWidth + gap, (height() - cross) / 2.0),
                           Symbols::pixmap(QStringLiteral("xmark"), cross, ink, devicePixelRatioF()));
    }
};

} // namespace

QString VocabularyTab::termsHeader(qint64 count) { return QStringLiteral("Terms you know (%1)").arg(count); }
QString VocabularyTab::fixesHeader(qint64 count) { return QStringLiteral("Transcription fixes (%1)").arg(count); }

VocabularyTab::VocabularyTab(AppModel &model, QWidget *parent) : SettingsForm(parent), m_vocabulary(model.vocabulary()) {
    KnownTermListModel *terms = m_vocabulary->terms();
    CorrectionListModel *fixes = m_vocabulary->corrections();

    m_termsSection = addSection(termsHeader(terms->rowCount()));
    m_termsEmpty = toneText(termsEmpty, TextStyles::body(), NamedColor::SecondaryLabel, true, m_termsSection);
    m_termsSection->addRow(m_termsEmpty);
    m_chipBox = new QWidget(m_termsSection);
    m_chipBox->setObjectName(QStringLiteral("terms"));
    m_flow = new FlowLayout(m_chipBox, 6);
    m_flow->setContentsMargins(0, 0, 0, 0);
    m_termsSection->addRow(m_chipBox);
    rebuildChips();
    connect(terms, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
        // Goes from the last row to the first, so that taking one chip does not shift the rows
        // still to be taken: for rows 2 to 4 it takes 4, 3, 2. deleteLater matters because the
        // removal may come from a click on this very chip, which must outlive its own signal.
        for (int row = last; row >= first; --row) {
            QAbstractButton *chip = m_chips.takeAt(row);
            m_flow->removeWidget(chip);
            chip->deleteLater();
        }
    });
    // The flow places its items in the order they were added: a new term rebuilds the chips.
    connect(terms, &QAbstractItemModel::rowsInserted, this, &VocabularyTab::rebuildChips);
    connect(terms, &QAbstractItemModel::modelReset, this, &VocabularyTab::rebuildChips);
    connect(terms, &KnownTermListModel::countChanged, this, &VocabularyTab::showCounts);

    m_fixesSection = addSection(fixesHeader(fixes->rowCount()));
    m_fixesEmpty = toneText(fixesEmpty, TextStyles::body(), NamedColor::SecondaryLabel, true, m_fixesSection);
    m_fixesSection->addRow(m_fixesEmpty);
    m_fixBox = new QWidget(m_fixesSection);
    m_fixBox->setObjectName(QStringLiteral("fixes"));
    m_fixLayout = new QVBoxLayout(m_fixBox);
    m_fixLayout->setContentsMargins(0, 0, 0, 0);
    m_fixLayout->setSpacing(8);
    m_fixesSection->addRow(m_fixBox);
    // Makes the rows first to last in rising order and puts each at the same index in m_fixes and
    // in the layout, which keeps both aligned with the model.
    auto insertFixes = [this](int first, int last) {
        for (int row = first; row <= last; ++row) {
            QWidget *line = makeFixRow(row);
            m_fixes.insert(row, line);
            m_fixLayout->insertWidget(row, line);
        }
    };
    // An empty model gives the range 0 to -1, for which the loop does not run.
    insertFixes(0, fixes->rowCount() - 1);
    connect(fixes, &QAbstractItemModel::rowsInserted, this,
            [insertFixes](const QModelIndex &, int first, int last) { insertFixes(first, last); });
    connect(fixes, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
        for (int row = last; row >= first; --row) {
            QWidget *line = m_fixes.takeAt(row);
            m_fixLayout->removeWidget(line);
            line->deleteLater();
        }
    });
    // Drops the old rows even when the vocabulary is gone; only the refill needs it.
    auto resetFixes = [this, insertFixes] {
        for (QWidget *line : std::as_const(m_fixes)) {
            m_fixLayout->removeWidget(line);
            line->deleteLater();
        }
        m_fixes.clear();
        if (m_vocabulary)
            insertFixes(0, m_vocabulary->corrections()->rowCount() - 1);
    };
    connect(fixes, &QAbstractItemModel::modelReset, this, resetFixes);
    // A fix edited in place: its row is made again.
    connect(fixes, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        // The id and both texts are fixed when a row is made, so an edit needs a new row widget at
        // the same index.
        for (int row = from.row(); row <= to.row(); ++row) {
            QWidget *old = m_fixes[row];
            QWidget *line = makeFixRow(row);
            m_fixLayout->replaceWidget(old, line);
            m_fixes[row] = line;
            old->deleteLater();
        }
    });
    connect(fixes, &CorrectionListModel::countChanged, this, &VocabularyTab::showCounts);
    // Waits until both sections exist, since it sets the headers and visibility of the two
    // together.
    showCounts();
}

QList<QAbstractButton *> VocabularyTab::chips() const { return m_chips; }
QList<QWidget *> VocabularyTab::fixRows() const { return m_fixes; }

// The handler keeps its own copy of the term rather than a row number, which would go stale as
// other chips come and go.
QAbstractButton *VocabularyTab::makeChip(const QString &term) {
    auto *chip = new TermChip(term, m_chipBox);
    connect(chip, &QAbstractButton::clicked, this, [this, term] {
        if (m_vocabulary)
            m_vocabulary->forget(term);
    });
    return chip;
}

// Clears the old chips first and stops there when the vocabulary is gone, leaving an empty list.
// Otherwise it adds one chip per term in the model's order, which the row removal handler depends
// on.
void VocabularyTab::rebuildChips() {
    for (QAbstractButton *chip : std::as_const(m_chips)) {
        m_flow->removeWidget(chip);
        chip->deleteLater();
    }
    m_chips.clear();
    if (!m_vocabulary)
        return;
    for (const QString &term : m_vocabulary->terms()->terms()) {
        QAbstractButton *chip = makeChip(term);
        m_chips.append(chip);
        m_flow->addWidget(chip);
    }
}

// Reads the fix once and builds a fixed picture of it: the heard text in quotes, an arrow, the
// correct text and the button that forgets it. Nothing in the row updates itself; a changed fix
// gets a new row.
QWidget *VocabularyTab::makeFixRow(int row) {
    const Correction fix = m_vocabulary->corrections()->correction(row);
    auto *line = new QWidget(m_fixBox);
    line->setObjectName(QStringLiteral("fix:") + fix.id);
    auto *items = new QHBoxLayout(line);
    items->setContentsMargins(0, 0, 0, 0);
    items->addWidget(toneText(QStringLiteral("“%1”").arg(fix.heard), TextStyles::body(), NamedColor::SecondaryLabel,
                              false, line));
    items->addWidget(new SymbolView(QStringLiteral("arrow.right"), 11, NamedColor::TertiaryLabel, line));
    items->addWidget(toneText(fix.correct, TextStyles::body(QFont::Medium), NamedColor::Label, false, line));
    items->addStretch(1);
    auto *forget = new SymbolButton(QStringLiteral("xmark.circle.fill"), 14, NamedColor::SecondaryLabel, line);
    forget->setObjectName(QStringLiteral("forgetFix"));
    forget->setToolTip(QStringLiteral("Forget this fix"));
    items->addWidget(forget);
    // The id is captured instead of the row, because rows shift when an earlier fix is removed.
    const QString id = fix.id;
    connect(forget, &QAbstractButton::clicked, this, [this, id] {
        if (m_vocabulary)
            m_vocabulary->deleteCorrection(id);
    });
    return line;
}

// In each section exactly one of the two shows: the empty text at a count of 0, the box of chips
// or rows above 0.
void VocabularyTab::showCounts() {
    if (!m_vocabulary)
        return;
    const int terms = m_vocabulary->terms()->rowCount();
    const int fixes = m_vocabulary->corrections()->rowCount();
    m_termsSection->setHeader(termsHeader(terms));
    m_fixesSection->setHeader(fixesHeader(fixes));
    m_termsEmpty->setVisible(terms == 0);
    m_chipBox->setVisible(terms > 0);
    m_fixesEmpty->setVisible(fixes == 0);
    m_fixBox->setVisible(fixes > 0);
}

} // namespace doduvadiv::app
