#pragma once

#include "records/TermEntry.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QMenu;
class QPushButton;
class QVBoxLayout;

namespace doduvadiv {
class AppModel;
class MainNavigation;
} // namespace doduvadiv

namespace doduvadiv::app {

class Chip;
class GlossaryCard;
class MetaLine;
class SelectableText;
class RatingBadge;
class RevealBox;

// One glossary term as a card: the term, its status and the known toggle,
// the explanation, where it came from and how often it was heard; opened, the
// research from the user's sources (started on opening when there is none),
// the meetings it came up in and the actions. Whether it is open is the
// page's, by term, so a row scrolled away and back keeps it. Main thread.
class GlossaryRow : public QWidget {
    Q_OBJECT
public:
    GlossaryRow(AppModel &model, MainNavigation &nav, QWidget *parent = nullptr);

    void show(const TermEntry &entry, bool expanded);
    const TermEntry &entry() const { return m_entry; }
    bool expanded() const { return m_expanded; }

    // Flips the details; opening them starts research when the term has none and none runs.
    void toggle();
    void askAboutIt();
    void searchAgain();
    void setKnown(bool known);
    // The card's context menu (the caller owns it).
    QMenu *buildMenu(QWidget *parent);

    QString statusText() const;
    QString metaText() const;
    QPushButton *knownButton() const { return m_known; }
    QPushButton *moreButton() const { return m_more; }
    // Present while open.
    QPushButton *detailsKnownButton() const { return m_detailsKnown; }
    QPushButton *searchAgainButton() const { return m_again; }
    // The meeting chips' titles and the research block's texts while open.
    QStringList meetingChips() const;
    QString researchText() const;
    // Opening or closing on the spring; the details' height as it stands, and once open.
    bool isAnimating() const;
    int detailsHeight() const;
    int openDetailsHeight() const;

Q_SIGNALS:
    void expandedChanged(const QString &key, bool expanded);
    // The details moved a step while opening or closing: the list gives the
    // row its new height now (connected directly), before the card lays out.
    void heightStepped();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void buildDetails();
    void dropDetails();

    QPointer<AppModel> m_model;
    MainNavigation &m_nav;
    TermEntry m_entry;
    bool m_expanded = false;
    bool m_bound = false;
    GlossaryCard *m_card;
    QLabel *m_term;
    QLabel *m_heard;
    Chip *m_knownChip = nullptr;
    RatingBadge *m_badge;
    QPushButton *m_known;
    SelectableText *m_explanation;
    MetaLine *m_meta;
    QPushButton *m_more;
    QWidget *m_details = nullptr;
    QWidget *m_detailsHolder;
    QVBoxLayout *m_detailsColumn;
    RevealBox *m_reveal;
    QVBoxLayout *m_column;
    QPushButton *m_detailsKnown = nullptr;
    QPushButton *m_again = nullptr;
    QStringList m_meetingChips;
    QString m_researchText;
};

} // namespace doduvadiv::app
