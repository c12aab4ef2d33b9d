#pragma once

#include "records/ArchiveItem.h"

#include <QWidget>

class QLabel;

namespace doduvadiv::app {

class ClampedText;

// One row of the Artifacts list: the kind's icon, the title (two lines at
// most) and when it was made, on a rounded background when selected or
// hovered. A click anywhere on it selects; it never clears. Main thread.
class ArtifactRow : public QWidget {
    Q_OBJECT
public:
    explicit ArtifactRow(QWidget *parent = nullptr);

    void show(const ArchiveItem &item, bool selected);
    // Back to an unhovered row (reused for another artifact).
    void reset();

    const QString &artifactID() const { return m_id; }
    bool selected() const { return m_selected; }
    bool hovered() const { return m_hovered; }
    QString titleText() const;
    QString dateText() const;
    QString symbol() const { return m_symbol; }
    // The background's fill now (transparent when none).
    QColor fill() const;

Q_SIGNALS:
    void clicked();
    void menuRequested(const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    QString m_id;
    QString m_symbol;
    bool m_selected = false;
    bool m_hovered = false;
    QLabel *m_icon;
    ClampedText *m_title;
    QLabel *m_date;
};

} // namespace doduvadiv::app
