#pragma once

#include "team/Discussion.h"
#include "team/Shares.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <functional>

class QLabel;

namespace doduvadiv::app {

class ClampedText;
class HoverRow;
class Initials;

// A link-style button: the link colour, no frame, caption type.
class TeamLink : public QPushButton {
    Q_OBJECT
public:
    explicit TeamLink(const QString &text, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A plain-text label in the muted colour, following light and dark.
class MutedLabel : public QLabel {
    Q_OBJECT
public:
    explicit MutedLabel(const QString &text, const QFont &font, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColour();
    bool m_applying = false;
};

// A wrapped line of plain text in the muted colour.
ClampedText *mutedLine(const QString &text, int lines, QWidget *parent);

// The team's square monogram: its first character on an indigo-to-teal tile.
class TeamBadge : public QWidget {
    Q_OBJECT
public:
    explicit TeamBadge(QWidget *parent = nullptr);
    void setName(const QString &name);
    QString letter() const { return m_letter; }
    static QString letterOf(const QString &name);
    QSize sizeHint() const override { return QSize(44, 44); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_letter;
};

// A clickable row whose whole rectangle is the target, with a hover highlight
// that reaches 8 points beyond its content on both sides.
class TeamRowButton : public QWidget {
    Q_OBJECT
public:
    explicit TeamRowButton(QWidget *parent = nullptr);
    bool hovered() const { return m_hovered; }

Q_SIGNALS:
    void clicked();
    void hoveredChanged(bool hovered);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_hovered = false;
};

// One shared recap in the Shared notes list.
class RecapRow : public TeamRowButton {
    Q_OBJECT
public:
    RecapRow(const Shares::Listed &recap, std::function<QDateTime()> now, QWidget *parent = nullptr);
    void setRecap(const Shares::Listed &recap);
    const Shares::Listed &recap() const { return m_recap; }
    QString titleText() const;
    QString sharedByText() const;
    QString dateText() const;
    bool chevronShown() const;

    static QString sharedBy(const Shares::Listed &recap);

private:
    Shares::Listed m_recap;
    std::function<QDateTime()> m_now;
    Initials *m_avatar;
    ClampedText *m_title;
    ClampedText *m_by;
    QLabel *m_transcript;
    QLabel *m_date;
    QLabel *m_chevron;
};

// One notice of the team inbox: who did what, when, and an unread dot.
class NoticeRow : public TeamRowButton {
    Q_OBJECT
public:
    NoticeRow(const Discussion::Notice &notice, std::function<QDateTime()> now, QWidget *parent = nullptr);
    void setNotice(const Discussion::Notice &notice);
    const Discussion::Notice &notice() const { return m_notice; }
    QString headlineText() const;
    bool unreadShown() const { return !m_notice.read; }

private:
    Discussion::Notice m_notice;
    std::function<QDateTime()> m_now;
    Initials *m_avatar;
    ClampedText *m_headline;
    ClampedText *m_text;
    QLabel *m_date;
    QWidget *m_dot;
};

} // namespace doduvadiv::app
