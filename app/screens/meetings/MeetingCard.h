#pragma once

#include "records/MeetingRecord.h"
#include "records/Space.h"
#include "records/SpaceSuggester.h"
#include "widgets/Chip.h"
#include "widgets/ClampedText.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QToolButton;
class QVBoxLayout;

namespace doduvadiv {
class AppModel;
}

namespace doduvadiv::app {

class SpacePicker;
class SpringAnimation;

// One stored meeting in the meetings grid: its application, title, start and
// length, a recap excerpt, its most unfamiliar terms, an offer to file it in a
// suggested space, its space and counts. Fixed height (the excerpt always
// takes three lines, the terms at most 52 px), so the grid places cards
// without building them. The whole card is one click target. It draws its
// texts, terms and square itself (a grid binds and draws a dozen cards at
// every search): only its buttons and the sample's tag are widgets. Main thread.
class MeetingCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int hoverMs = 200;

    explicit MeetingCard(QWidget *parent = nullptr);

    // What the card shows; without a model it is read-only. `words`: the
    // transcript's word count when the caller keeps it (else counted here).
    void show(const MeetingRecord &meeting, bool summarizing, const std::optional<Space> &space,
              const std::optional<SpaceSuggester::Suggestion> &suggestion, AppModel *model,
              std::optional<qint64> words = std::nullopt);
    using QWidget::show;
    // Back to a fresh card's state before it shows another meeting.
    void reset();

    const QString &meetingID() const { return m_id; }
    QString titleText() const;
    QString dateText() const;
    QString excerptText() const;
    bool excerptItalic() const;
    QStringList chipTexts() const;
    // The texts the card draws (title, date, excerpt, terms) and where, in the
    // card: what assistive tools are told its parts are.
    struct Part {
        QString text;
        QRect rect;
    };
    QList<Part> drawnParts() const;
    // Where the header's parts go: the square, the title, the sample's tag, the date.
    struct Header {
        QRect tile, title, tag, date;
    };
    QStringList footerTexts() const;
    // The suggestion row's text and buttons (null without one).
    QWidget *suggestionRow() const;
    QString suggestionText() const;
    QToolButton *acceptButton() const { return m_accept; }
    QToolButton *dismissButton() const { return m_dismiss; }
    bool hovering() const { return m_hovering; }
    double hoverProgress() const { return m_hover; }
    // The card's height with or without its suggestion row.
    int cardHeight(bool withSuggestion) const;
    // Runs an answer to the suggestion (accept, dismiss); the grid passes one
    // that eases the change. Without one the answer simply applies.
    using Runner = std::function<void(const std::function<void()> &apply)>;
    void setAnswerRunner(Runner run) { m_answer = std::move(run); }

Q_SIGNALS:
    void clicked();
    void menuRequested(const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void tellChangedParts(const QList<Part> &before);
    void recolour();
    void setHovering(bool on);
    // The header's height: the title and date beside the application's square.
    int headerHeight() const;
    void placeHeader();
    void paintFace(QPainter &p);
    Header header() const;
    QRect excerptArea() const;
    QRect chipArea() const;
    // The terms' places, from the top of their area (those below it are cut).
    QList<QRect> chipFrames() const;
    // Inside the column's margins.
    QRect contents() const;

    QString m_id;
    QString m_app;
    bool m_hovering = false;
    bool m_pressed = false;
    double m_hover = 0; // 0 resting … 1 hovered, on the spring
    double m_hoverFrom = 0;
    QPointer<SpringAnimation> m_spring;
    QPointer<AppModel> m_model;
    Runner m_answer;
    ClampedLines m_title;
    QLabel *m_sample;
    QString m_date;
    std::optional<ShapedLine> m_dateLine;
    ClampedLines m_excerpt;
    bool m_excerptItalic = false;
    QList<ChipFace> m_chips; // in the flow's order; those past m_chipCount are kept for the next meeting
    qsizetype m_chipCount = 0;
    // The header's room in the column.
    QSpacerItem *m_headerSpace;
    QHBoxLayout *m_footer;
    QWidget *m_suggestion;
    QLabel *m_suggestionText;
    QToolButton *m_accept;
    QToolButton *m_dismiss;
    SpacePicker *m_spaceButton;
    QLabel *m_hints;
    QLabel *m_words;
    QLabel *m_people;
    QWidget *m_peopleBox;
    QVBoxLayout *m_column;
    // Symbols drawn in a colour of the palette, drawn again when it changes.
    QList<std::pair<QLabel *, QString>> m_footerSymbols;
    QLabel *m_sparkle;
    QLabel *m_chevron;
};

} // namespace doduvadiv::app
