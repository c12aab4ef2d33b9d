#pragma once

#include "records/Hint.h"
#include "records/SuggestedAnswer.h"

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <optional>

class QButtonGroup;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace doduvadiv {
class AnswerListModel;
class AppModel;
class HintListModel;
}

namespace doduvadiv::app {

class AnswerCard;
class CardStack;
class OneLineLabel;
class CaptionLine;
class HintCard;
class LiveChat;

// The content of the hint panel: header (title, clock, status and controls),
// the live caption, the banner of an ended meeting, the filter, the cards and
// the live chat. Everything shown is read from the model; the cards follow the
// live meeting's hint and answer models row by row: a card is kept by id, so
// its expanded state and hover outlive any other row's change. Main thread.
class HintPanelView : public QWidget {
    Q_OBJECT
public:
    enum class Shows { All, Questions, Terms };
    // Cards are built this many at a time, more as the list is scrolled down.
    static constexpr qsizetype pageSize = 40;
    // A new panel (380 x 520) has room for a handful of cards: it is first painted
    // with this many built, and the rest of the page is built right after.
    static constexpr qsizetype firstPaintCards = 12;
    static QString rawValue(Shows shows);
    // The stored filter; missing or unknown reads as all.
    static Shows storedShows();

    explicit HintPanelView(AppModel *model, QWidget *parent = nullptr);

    Shows shows() const { return m_shows; }
    void setShows(Shows shows);

    // What the panel shows (tests read these).
    QString title() const;
    QString subline() const;
    // The status as it shows in the header's width.
    QString statusShown() const;
    QString captionText() const;
    bool captionShown() const;
    bool bannerShown() const;
    QString bannerHeadline() const;
    QString bannerDetail() const;
    QStringList filterTitles() const;
    QString chosenFilterTitle() const;
    bool filterShown() const;
    QString emptyTitle() const; // empty when the empty state is not shown
    QString emptySubtitle() const;
    QString emptySymbol() const;
    QString filteredMessage() const; // empty when not shown
    // Card ids in their order on screen.
    QStringList cardOrder() const;
    HintCard *hintCard(const QString &id) const { return m_hintCards.value(id); }
    AnswerCard *answerCard(const QString &id) const { return m_answerCards.value(id); }
    LiveChat *liveChat() const { return m_chat; }
    QToolButton *personalButton() const { return m_personal; }
    QToolButton *answerModeButton() const { return m_answerMode; }
    QToolButton *historyButton() const { return m_history; }
    QToolButton *minimizeButton() const { return m_minimize; }
    QToolButton *startStopButton() const { return m_startStop; }
    // Below this width the work/personal menu shows its symbol only, so the
    // title keeps room beside the controls.
    static constexpr int compactBelow = 360;

    // The header's badge and buttons, left to right.
    QList<QWidget *> headerControls() const;
    QToolButton *openButton() const { return m_open; }
    int listRebuilds() const { return m_listRebuilds; }
    CardStack *cardStack() const { return m_stack; }
    // The hint card's context menu entries are filled into `menu`.
    void fillHintMenu(class QMenu *menu, const Hint &hint) const;

Q_SIGNALS:
    // The header's minimize button: the panel's owner turns it into the pill.
    void minimizeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildHeader(QVBoxLayout *column);
    void buildCaption(QVBoxLayout *column);
    void buildBanner(QVBoxLayout *column);
    void buildFilter(QVBoxLayout *column);
    void buildCards(QVBoxLayout *column);

    void refreshHeader();
    void refreshClock();
    void refreshCaption();
    void refreshBanner();
    void refreshAnswerMode();
    // What moved in the lists: nothing (a filter, a page, the meeting's start), rows, or all of them.
    enum class Moved { Nothing, Rows, All };
    void refreshList(Moved moved = Moved::Nothing);
    void refreshResearching();
    void expand(const Hint &hint);

    QPointer<AppModel> m_model;
    Shows m_shows;
    QTimer m_clock;

    // Header.
    QLabel *m_badge;
    OneLineLabel *m_title;
    QLabel *m_elapsed;
    QLabel *m_dot;
    OneLineLabel *m_status;
    QToolButton *m_personal;
    QToolButton *m_answerMode;
    QToolButton *m_history;
    QToolButton *m_minimize;
    QToolButton *m_startStop;
    // Caption and banner.
    QWidget *m_captionRow;
    CaptionLine *m_caption;
    QWidget *m_banner;
    QLabel *m_bannerHeadline;
    OneLineLabel *m_bannerDetail;
    QToolButton *m_open;
    // Filter and cards.
    QWidget *m_filter;
    QButtonGroup *m_filterGroup;
    QWidget *m_empty;
    QLabel *m_emptySymbol;
    QLabel *m_emptyTitle;
    QLabel *m_emptySubtitle;
    QString m_emptySymbolName;
    QWidget *m_filteredBox;
    QLabel *m_filtered;
    QScrollArea *m_scroll;
    CardStack *m_stack;
    QHash<QString, AnswerCard *> m_answerCards;
    QHash<QString, HintCard *> m_hintCards;
    QStringList m_order;
    qsizetype m_limit = pageSize;  // how many cards are built
    bool m_pageCut = false;        // the first build stopped at firstPaintCards
    LiveChat *m_chat;

    HintListModel *m_hintRows;
    AnswerListModel *m_answerRows;
    bool m_listBuilt = false;
    bool m_listActive = false;
    int m_listRebuilds = 0;
};

} // namespace doduvadiv::app
