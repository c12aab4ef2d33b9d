#pragma once

#include "records/AnswerReview.h"
#include "widgets/NamedColors.h"

#include <QWidget>

class QLabel;

namespace doduvadiv::app {

class RichSelectableText;

// The coaching review of one answer: the question with its verdict pill, what
// the user said, what went well, what to improve and a better answer to
// select and copy. Rebuilt from the review; keeps no state. Main thread.
class ReviewCard : public QWidget {
    Q_OBJECT
public:
    explicit ReviewCard(const AnswerReview &review, QWidget *parent = nullptr);

    // "Strong", "Okay", "Could be better", "Not answered".
    static QString label(AnswerReview::Verdict verdict);
    static NamedColor color(AnswerReview::Verdict verdict);

    // Every text the card shows, top to bottom.
    QStringList texts() const;
    // The better answer, absent when the review has none.
    RichSelectableText *betterAnswer() const { return m_better; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RichSelectableText *m_better = nullptr;
};

// A capsule of a short text in one colour (verdicts, ratings, outlooks).
class Pill : public QWidget {
    Q_OBJECT
public:
    Pill(QString text, NamedColor color, QWidget *parent = nullptr);
    const QString &text() const { return m_text; }
    NamedColor color() const { return m_color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    NamedColor m_color;
};

// A symbol beside a wrapping line of text in the callout font.
QWidget *symbolLine(const QString &symbol, const QString &text, QWidget *parent);
// The texts shown under `root`, in creation order: labels, pills, buttons and selectable text.
QStringList coachingTexts(const QWidget *root);
// A wrapping plain-text label; `secondary` dims it.
QLabel *coachingText(const QString &text, const QFont &font, bool secondary, QWidget *parent);

} // namespace doduvadiv::app
