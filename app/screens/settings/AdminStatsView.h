#pragma once

#include "telemetry/UsageCount.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace doduvadiv::app {

// The makers' usage figures: installs, weekly and monthly actives and
// downloads, the last weeks, versions and languages, and downloads by
// release. Loads when shown and on "Refresh"; a failed refresh after a
// success keeps the old figures. Each load carries a generation: only the
// newest one lands. Main thread.
class AdminStatsView : public QWidget {
    Q_OBJECT
public:
    static inline const QString footnote = QStringLiteral(
        "Counts come only from people who left “Count me as a user” on; downloads come from GitHub and include your "
        "own.");

    explicit AdminStatsView(UsageCount &usage, QWidget *parent = nullptr);

    QCoro::Task<void> load();
    bool loading() const { return m_loading; }
    const std::optional<UsageCount::Stats> &stats() const { return m_stats; }
    const std::optional<QString> &error() const { return m_error; }
    const QList<UsageCount::Download> &downloads() const { return m_downloads; }
    QPushButton *refreshButton() const { return m_refresh; }
    // Every text the view shows, top to bottom (tests).
    QStringList texts() const;

Q_SIGNALS:
    void loaded();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    QCoro::Task<std::optional<QList<UsageCount::Download>>> fetchDownloads();

    QPointer<UsageCount> m_usage;
    std::optional<UsageCount::Stats> m_stats;
    std::optional<QString> m_error;
    QList<UsageCount::Download> m_downloads;
    bool m_loading = false;
    bool m_shownOnce = false;
    quint64 m_generation = 0;
    QWidget *m_content;
    QVBoxLayout *m_rows;
    QPushButton *m_refresh;
};

} // namespace doduvadiv::app
