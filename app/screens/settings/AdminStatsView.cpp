/*
 * Shows usage statistics and download counts, fetched asynchronously and redrawn as a whole. The
 * first show or a press of "Refresh" starts a load, which runs both requests, stores what arrived
 * and rebuilds the rows. Rebuilding uses only the stored results, so it can be called at any time,
 * also before anything has arrived. A generation counter makes sure that only the newest load
 * writes its results. The footer lies outside the rebuilt area and stays in place.
 */
#include "screens/settings/AdminStatsView.h"

#include "base/Error.h"
#include "screens/settings/LabelledRow.h"
#include "widgets/SettingsForm.h"
#include "widgets/BusyIndicator.h"
#include "widgets/Fonts.h"
#include "widgets/TextStyles.h"


#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace doduvadiv::app {

namespace {

// Plain text keeps fetched strings from being read as markup and keeps the line breaks of the
// joined lists.
QLabel *adminCaption(const QString &text, QWidget *parent, Qt::Alignment align = Qt::AlignLeft) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = TextStyles::caption();
    font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    label->setFont(font);
    label->setAlignment(align);
    return label;
}

QWidget *adminFigure(qint64 value, const QString &label, QWidget *parent) {
    auto *stack = new QWidget(parent);
    auto *column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *number = new QLabel(QString::number(value), stack);
    number->setFont(Fonts::system(17, QFont::DemiBold));
    column->addWidget(number);
    column->addWidget(toneText(label, TextStyles::caption(), NamedColor::SecondaryLabel, false, stack));
    return stack;
}

// One field serves both lists: `versions` picks the version, otherwise the language. A missing
// value becomes "?", so entries of 1.2 with 5 and none with 2 give "1.2 · 5   ? · 2".
QString adminCounts(const QList<UsageCount::Stats::Count> &list, bool versions) {
    QStringList parts;
    for (const UsageCount::Stats::Count &c : list)
        parts << (versions ? c.version : c.lang).value_or(QStringLiteral("?")) + QStringLiteral(" · ") + QString::number(c.n);
    return parts.join(QStringLiteral("   "));
}

} // namespace

AdminStatsView::AdminStatsView(UsageCount &usage, QWidget *parent)
    : QWidget(parent), m_usage(&usage), m_content(new QWidget(this)), m_refresh(new QPushButton(tr("Refresh"), this)) {
    setObjectName(QStringLiteral("adminStatsView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The rows get a widget and a layout of their own, so rebuild can empty that layout without
    // touching the footer.
    m_rows = new QVBoxLayout(m_content);
    m_rows->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_content);
    auto *footer = new QHBoxLayout;
    footer->addWidget(helpText(footnote, this), 1);
    footer->addWidget(m_refresh, 0, Qt::AlignVCenter);
    column->addLayout(footer);
    connect(m_refresh, &QPushButton::clicked, this, [this] { QCoro::connect(load(), this, [] {}); });
    // With neither statistics nor an error stored yet, this puts up the loading row.
    rebuild();
}

// Loads on the first show only, so a view that is never opened asks for nothing. Later shows keep
// the rows they have; after that only the button loads again.
void AdminStatsView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    QCoro::connect(load(), this, [] {});
}

// An empty optional means "no news", after a failure or without a UsageCount. It differs from an
// empty list, which is a real answer and replaces the stored one.
QCoro::Task<std::optional<QList<UsageCount::Download>>> AdminStatsView::fetchDownloads() {
    QPointer<UsageCount> usage = m_usage;
    if (!usage)
        co_return std::nullopt;
    try {
        auto fetching = usage->downloads();
        co_return co_await std::move(fetching);
    } catch (...) {
        co_return std::nullopt; // silent: the previous list stays
    }
}

QCoro::Task<void> AdminStatsView::load() {
    // The view can be destroyed while a request is pending. After the first co_await the code
    // therefore works on locals alone until `self` has been checked.
    QPointer<AdminStatsView> self(this);
    // If a second load starts while the first still waits, the member becomes 2 while the first
    // holds 1, so the first drops its results and leaves the button to the second.
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_refresh->setEnabled(false);
    rebuild();
    // Started before the statistics are asked for and awaited after them, so the two requests
    // overlap instead of running one after the other.
    auto releases = fetchDownloads();
    std::optional<UsageCount::Stats> stats;
    std::optional<QString> failure;
    try {
        // Thrown inside the try, so a missing UsageCount ends up as an error text like a failed
        // request.
        if (!m_usage)
            throw Error(UsageCount::noEndpointText);
        auto asking = m_usage->stats();
        stats = co_await std::move(asking);
    } catch (const std::exception &e) {
        failure = describe(e);
    }
    // Can stand outside the try, as fetchDownloads turns its own failures into an empty optional.
    const std::optional<QList<UsageCount::Download>> downloads = co_await std::move(releases);
    // Only the newest load lands.
    if (!self || generation != m_generation)
        co_return;
    // A failure leaves the earlier statistics in place. As rebuild looks at them first, the error
    // row appears only if no load has succeeded so far.
    if (stats) {
        m_stats = std::move(stats);
        m_error.reset();
    } else {
        m_error = failure;
    }
    if (downloads)
        m_downloads = *downloads;
    m_loading = false;
    m_refresh->setEnabled(true);
    rebuild();
    Q_EMIT loaded();
}

void AdminStatsView::rebuild() {
    // takeAt hands over the layout item but not its widget, so both are deleted. Deleting at once,
    // not later, means that a search of the children finds no old rows beside the new ones.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_stats) {
        auto *figures = new QWidget(m_content);
        auto *line = new QHBoxLayout(figures);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(24);
        // Sums all releases, although the list further down shows six at most.
        qint64 total = 0;
        for (const UsageCount::Download &d : m_downloads)
            total += d.count;
        line->addWidget(adminFigure(m_stats->installs, tr("installs"), figures));
        line->addWidget(adminFigure(m_stats->active7, tr("active this week"), figures));
        line->addWidget(adminFigure(m_stats->active30, tr("active in 30 days"), figures));
        line->addWidget(adminFigure(total, tr("downloads"), figures));
        line->addStretch(1);
        m_rows->addWidget(figures);
        if (!m_stats->weeks.isEmpty()) {
            QStringList lines;
            // Keeps the last six weeks: of 10 it starts at index 4. With 4 weeks the difference is
            // -2, and the maximum raises it to 0, so all are shown.
            for (const UsageCount::Stats::Week &w : m_stats->weeks.mid(std::max<qsizetype>(0, m_stats->weeks.size() - 6)))
                lines << w.week + QStringLiteral(": ") + QString::number(w.installs) + QStringLiteral(" new, ") +
                             QString::number(w.active) + QStringLiteral(" active");
            m_rows->addWidget(labelledRow(tr("By week"), adminCaption(lines.join('\n'), m_content, Qt::AlignRight), m_content));
        }
        m_rows->addWidget(labelledRow(tr("Versions"), adminCaption(adminCounts(m_stats->versions, true), m_content), m_content));
        m_rows->addWidget(
            labelledRow(tr("Languages"), adminCaption(adminCounts(m_stats->languages, false), m_content), m_content));
    } else if (m_error) {
        auto *row = new QWidget(m_content);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle"), 14, NamedColor::Orange, row));
        QLabel *text = toneText(*m_error, TextStyles::callout(), NamedColor::Orange, true, row);
        text->setObjectName(QStringLiteral("adminError"));
        line->addWidget(text, 1);
        m_rows->addWidget(row);
    } else {
        auto *row = new QWidget(m_content);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(new BusyIndicator(12, row));
        line->addWidget(toneText(tr("Loading usage…"), font(), NamedColor::SecondaryLabel, false, row));
        line->addStretch(1);
        m_rows->addWidget(row);
    }
    // Independent of the statistics, so the releases can also stand below the error or the loading
    // row.
    if (!m_downloads.isEmpty()) {
        QStringList lines;
        for (const UsageCount::Download &d : m_downloads.mid(0, 6))
            lines << d.tag + QStringLiteral(" · ") + QString::number(d.count);
        m_rows->addWidget(labelledRow(tr("Downloads by release"), adminCaption(lines.join('\n'), m_content, Qt::AlignRight),
                                      m_content));
    }
    // Rows made while the view is up show at once, not on the next pass of the event loop.
    for (QWidget *row : m_content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        row->show();
}

// Searches the content area at every depth but not the footer, so the footnote is left out. The
// result changes with each rebuild.
QStringList AdminStatsView::texts() const {
    QStringList out;
    for (QLabel *label : m_content->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            out << label->text();
    return out;
}

} // namespace doduvadiv::app
