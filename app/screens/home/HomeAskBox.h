#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;
class QVariantAnimation;

namespace doduvadiv {
class AppModel;
class MainNavigation;
} // namespace doduvadiv

namespace doduvadiv::app {

class ComposerField;

// The question field on Home: type, send with Return or the arrow, land on
// the Ask page with a fresh chat (the current one filed first unless it is
// empty and not limited to a meeting). Built once with the page: the typed
// text and focus survive every update. A click anywhere on the box focuses
// the field. Main thread.
class HomeAskBox : public QWidget {
    Q_OBJECT
public:
    HomeAskBox(AppModel &model, MainNavigation &nav, QWidget *parent = nullptr);

    ComposerField *composer() const { return m_composer; }
    QToolButton *sendButton() const { return m_send; }
    QLabel *memoryBadge() const { return m_badge; }
    QString input() const { return m_input; }
    bool editing() const { return m_editing; }
    bool canSend() const;
    void send();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void refreshSend();
    void refreshStar();
    void setEditing(bool editing);

    QPointer<AppModel> m_model;
    QPointer<MainNavigation> m_nav;
    QString m_input;
    bool m_editing = false;
    // The rounded border lies within this many pixels of the edge; the
    // children sit further in (margins 16 and 14).
    static constexpr int borderBand = 12;
    double m_editingProgress = 0; // 0 → 1 as the field takes focus (0.15 s, ease-out)
    QLabel *m_star;
    ComposerField *m_composer;
    QLabel *m_badge;
    QToolButton *m_send;
    QVariantAnimation *m_fade;
};

} // namespace doduvadiv::app
