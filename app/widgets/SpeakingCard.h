#pragma once

#include "learning/SpeakingStats.h"

#include <QStringList>
#include <QWidget>

namespace doduvadiv::app {

// How the user spoke in one meeting: share of the talking, pace, fillers,
// longest stretch and questions, the most used fillers and tips. Shows ready
// figures only. Main thread.
class SpeakingCard : public QWidget {
    Q_OBJECT

public:
    static inline const QString footnote =
        QStringLiteral("Measured on this computer from your side of the transcript; pace and stretches are estimates.");

    explicit SpeakingCard(const SpeakingStats &stats, QWidget *parent = nullptr);

    // Minutes and two-digit seconds of the whole seconds; minutes never roll into hours.
    static QString clock(double seconds);
    // Every text the card shows, top to bottom.
    QStringList texts() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace doduvadiv::app
