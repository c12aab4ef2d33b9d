#pragma once

#include <QList>
#include <QWidget>

namespace doduvadiv::app {

// A column centred in whatever height its parent's layout leaves it (it asks
// for none), which drops its least needed parts when short of room, so what
// shows stands whole instead of crushed into each other: the empty panel's
// picture goes first, then its subtitle. Main thread.
class ShrinkingColumn : public QWidget {
public:
    explicit ShrinkingColumn(QMargins margins, int spacing, QWidget *parent = nullptr);

    // Parts stack top to bottom in the order added; `rank` says which stay
    // when the room is short (lower ranks first).
    void addPart(QWidget *part, int rank);

protected:
    bool event(QEvent *event) override;

private:
    void fit();

    struct Part {
        QWidget *widget;
        int rank;
    };
    QList<Part> m_parts;
    bool m_fitting = false;
};

} // namespace doduvadiv::app
