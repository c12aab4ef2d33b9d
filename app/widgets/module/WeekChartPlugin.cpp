// The charts module: WeekChart drawn with Qt Charts, loaded by the program
// through WeekChart::make when the first chart is made.
#include "widgets/ShowThrough.h"
#include "widgets/WeekChart.h"

#include <QGraphicsLayout>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>

namespace doduvadiv::app {

namespace {

// One week in milliseconds, 604,800,000: the spacing of the ticks and the padding around a lone
// week.
constexpr qint64 weekMs = 7LL * 24 * 3600 * 1000;

// The view is both the widget and the WeekChart, so when the parent widget deletes its child, the
// chart goes with it. Each draw throws away the series and axes and builds them anew.
class QtWeekChart : public QChartView, public WeekChart {
public:
    explicit QtWeekChart(QWidget *parent) : QChartView(new QChart, parent) {
        chart()->legend()->hide();
        chart()->setBackgroundVisible(false);
        chart()->setMargins(QMargins(0, 0, 0, 0));
        chart()->layout()->setContentsMargins(0, 0, 0, 0);
        setRenderHint(QPainter::Antialiasing);
        showThrough(this);
        setFrameShape(QFrame::NoFrame);
    }

    QWidget *widget() override { return this; }

    // Counts the points of the one scatter series that draw adds; before the first draw there is
    // none and the result is 0.
    int pointCount() const override {
        for (QAbstractSeries *s : chart()->series())
            if (auto *points = qobject_cast<QScatterSeries *>(s))
                return int(points->count());
        return 0;
    }

    void draw(const QList<Week> &weeks, const Look &look) override {
        QChart *c = chart();
        c->removeAllSeries();
        // removeAxis hands ownership back to the caller, hence the delete. The loop runs over a
        // returned list, so removing axes from the chart does not disturb it.
        for (QAbstractAxis *axis : c->axes())
            c->removeAxis(axis), delete axis;
        auto *line = new QLineSeries;
        // The same points as the visible line, in a separate series, because this one belongs to
        // the area and is deleted with it.
        auto *upper = new QLineSeries;
        auto *dots = new QScatterSeries;
        // Starting at 1 keeps the value axis from collapsing to an empty range when there are no
        // weeks or all values are zero.
        double top = 1;
        for (const Week &w : weeks) {
            const double x = double(w.start.toMSecsSinceEpoch());
            line->append(x, w.value);
            upper->append(x, w.value);
            dots->append(x, w.value);
            top = std::max(top, w.value);
        }
        auto *area = new QAreaSeries(upper);
        upper->setParent(area); // the area does not own its line; removing the series would leave it behind
        QLinearGradient fill(0, 0, 0, 1);
        // Coordinates run from 0 to 1 over the filled shape, so the fade spans its height whatever
        // the size of the chart.
        fill.setCoordinateMode(QGradient::ObjectBoundingMode);
        QColor high = look.accent, low = look.accent;
        high.setAlphaF(0.35);
        low.setAlphaF(0.02);
        fill.setColorAt(0, high);
        fill.setColorAt(1, low);
        area->setBrush(fill);
        area->setPen(Qt::NoPen);
        line->setPen(QPen(look.accent, 2));
        dots->setColor(look.accent);
        dots->setBorderColor(look.accent);
        dots->setMarkerSize(7);
        // Series added later are drawn on top: shade, then line, then dots.
        c->addSeries(area);
        c->addSeries(line);
        c->addSeries(dots);

        QColor grid = look.ink;
        grid.setAlphaF(0.12);
        auto *x = new QDateTimeAxis;
        x->setFormat(QStringLiteral("MMM d"));
        auto *y = new QValueAxis;
        y->setLabelFormat(QStringLiteral("%d"));
        for (QAbstractAxis *axis : {static_cast<QAbstractAxis *>(x), static_cast<QAbstractAxis *>(y)}) {
            axis->setLabelsColor(look.ink);
            axis->setGridLineColor(grid);
            axis->setLinePenColor(grid);
            axis->setLabelsFont(look.labels);
        }
        // One tick per week from the first to the last.
        qint64 first = 0, last = 0;
        if (!weeks.isEmpty()) {
            first = weeks.front().start.toMSecsSinceEpoch();
            last = weeks.back().start.toMSecsSinceEpoch();
        }
        // A single week, or weeks that do not advance in time, would give an empty range. The axis
        // then runs from one week before the first start to one week after, with three ticks and
        // the dot in the middle. With no weeks, first is 0 and the axis surrounds 1 January 1970.
        if (weeks.size() < 2 || last <= first) {
            x->setRange(QDateTime::fromMSecsSinceEpoch(first - weekMs, Qt::UTC),
                        QDateTime::fromMSecsSinceEpoch(first + weekMs, Qt::UTC));
            x->setTickCount(3);
        } else {
            x->setRange(QDateTime::fromMSecsSinceEpoch(first, Qt::UTC), QDateTime::fromMSecsSinceEpoch(last, Qt::UTC));
            // Starts 21 days apart give 21 / 7 + 1 = 4 ticks, one per week. The cap of 60 limits
            // the labels over a long span.
            x->setTickCount(int(std::min<qint64>((last - first) / weekMs + 1, 60)));
        }
        // Leaves a tenth of headroom, so a top of 10 gives a range up to 11, which
        // applyNiceNumbers then widens to round tick values.
        y->setRange(0, top * 1.1);
        y->applyNiceNumbers();
        c->addAxis(x, Qt::AlignBottom);
        c->addAxis(y, Qt::AlignLeft);
        // The axes must already be in the chart when a series is attached; each series needs both
        // to share one scale.
        for (QAbstractSeries *s : c->series()) {
            s->attachAxis(x);
            s->attachAxis(y);
        }
    }
};

} // namespace

class WeekChartPlugin : public QObject, public WeekChartMaker {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID DODUVADIV_WEEK_CHART_MAKER_IID)
    Q_INTERFACES(doduvadiv::app::WeekChartMaker)

public:
    // The parent owns the new chart, and the plugin keeps no pointer to it.
    WeekChart *makeChart(QWidget *parent) override { return new QtWeekChart(parent); }
};

} // namespace doduvadiv::app

#include "WeekChartPlugin.moc"
