/*
 * Turns the data prepared for the history window into Qt Charts charts, each created with new and
 * handed to the caller. The dynamics chart lays six line series over one time axis and a left or
 * right value axis, the bar charts use a category axis, and the pie has no axes. Series and axes
 * added to a chart belong to it, so deleting the chart frees them too.
 */
#include "face/history/HistoryCharts.h"

#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QValueAxis>

namespace sdm {

namespace {

// Reads the chosen member of each point through the pointer-to-member value; x is the point's time
// in milliseconds since the epoch, the form a QDateTimeAxis expects. With labels on, each point
// shows its y value beside it.
QLineSeries *lineSeries(QChart *chart, const QString &name, const std::vector<DynamicsPoint> &points,
                        double DynamicsPoint::*value, bool labels)
{
    auto *s = new QLineSeries(chart);
    s->setName(name);
    for (const DynamicsPoint &p : points)
        s->append(double(p.when.toMSecsSinceEpoch()), p.*value);
    s->setPointsVisible(true);
    s->setPointLabelsVisible(labels);
    s->setPointLabelsFormat(QStringLiteral("@yPoint"));
    chart->addSeries(s);
    return s;
}

// A hidden series keeps its legend entry, greyed, so it can be shown again.
void showMarker(QLegendMarker *m)
{
    m->setVisible(true);
    // Only the label's alpha changes, so its hue is kept: 0.4 while the series is hidden, 1.0 once
    // it is shown again.
    QColor c = m->labelBrush().color();
    c.setAlphaF(m->series()->isVisible() ? 1.0 : 0.4);
    m->setLabelBrush(c);
}

void legendTogglesSeries(QChart *chart)
{
    // Markers exist only for series already added to the chart, so this runs after every series is
    // in; a series added later would get no toggle.
    for (QLegendMarker *m : chart->legend()->markers()) {
        showMarker(m);
        QObject::connect(m, &QLegendMarker::clicked, chart, [m] {
            m->series()->setVisible(!m->series()->isVisible());
            showMarker(m);
        });
    }
}

// A single-set bar chart: categories name the bars in order, the value axis stands on the left,
// and the legend is hidden because there is only one set.
QChart *barChart(const QString &title, const QStringList &categories, QBarSet *set, bool labels)
{
    auto *chart = new QChart;
    chart->setTitle(title);
    auto *series = new QBarSeries(chart);
    series->append(set);
    series->setLabelsVisible(labels);
    chart->addSeries(series);
    auto *x = new QBarCategoryAxis(chart);
    x->append(categories);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto *y = new QValueAxis(chart);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    chart->legend()->setVisible(false);
    return chart;
}

} // namespace

QChart *DynamicsChart(const std::vector<DynamicsPoint> &points, bool labels)
{
    auto *chart = new QChart;
    auto *x = new QDateTimeAxis(chart);
    // The format follows the first point's label: a '(' in it gives day, month and time, anything
    // else the full date; with no points the date form is used.
    x->setFormat(points.size() > 0 && points.front().label.contains(QLatin1Char('(')) ? QStringLiteral("dd.MM hh:mm")
                                                                                      : QStringLiteral("dd.MM.yyyy"));
    chart->addAxis(x, Qt::AlignBottom);
    auto *left = new QValueAxis(chart);
    chart->addAxis(left, Qt::AlignLeft);
    auto *right = new QValueAxis(chart);
    chart->addAxis(right, Qt::AlignRight);

    struct Def
    {
        const char *name;
        double DynamicsPoint::*value;
        bool rightAxis;
    };
    // Order matters: only the first entry is shown at the start and coloured point by point, the
    // others start hidden. Minutes, their average and the internet series use the right axis, the
    // money series the left.
    const Def defs[] = {
        {"Баланс", &DynamicsPoint::balance, false},   {"Израсходовано", &DynamicsPoint::spent, false},
        {"Минуты", &DynamicsPoint::minutes, true},    {"Ср. расход мин/день", &DynamicsPoint::minAverage, true},
        {"Интернет", &DynamicsPoint::internet, true}, {"Ср. расход в день", &DynamicsPoint::realAverage, false},
    };
    bool first = true;
    for (const Def &d : defs) {
        QLineSeries *s = lineSeries(chart, QString::fromUtf8(d.name), points, d.value, labels);
        s->attachAxis(x);
        s->attachAxis(d.rightAxis ? right : left);
        if (first) {
            // Each balance point gets its own colour, blue at zero or above and red below:
            // balances 12.5, 0 and -3 give blue, blue and red.
            QHash<int, QHash<QXYSeries::PointConfiguration, QVariant>> colours;
            for (int i = 0; i < int(points.size()); ++i)
                colours[i][QXYSeries::PointConfiguration::Color]
                    = points[i].balance >= 0 ? QColor(Qt::blue) : QColor(Qt::red);
            s->setPointsConfiguration(colours);
        } else {
            s->setVisible(false);
        }
        first = false;
    }
    legendTogglesSeries(chart);
    return chart;
}

QChart *DailyChart(const DailyBars &bars, bool minutes, bool labels)
{
    auto *set
        = new QBarSet(minutes ? QStringLiteral("Расход по дням минут") : QStringLiteral("Расход по дням баланса"));
    for (double v : bars.values)
        set->append(v);
    // The set's label doubles as the chart title, so the minutes and balance forms are told apart
    // by the title alone.
    return barChart(set->label(), bars.labels, set, labels);
}

QChart *CurrentBalanceChart(const std::vector<BalanceBar> &bars, bool labels)
{
    auto *chart = new QChart;
    auto *series = new QBarSeries(chart);
    // One set per account: each bar has its own colour and its name in the legend.
    for (const BalanceBar &b : bars) {
        auto *set = new QBarSet(b.caption);
        set->append(b.balance);
        series->append(set);
    }
    series->setLabelsVisible(labels);
    chart->addSeries(series);
    auto *y = new QValueAxis(chart);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    return chart;
}

QChart *PeriodBarChart(const std::vector<TExpense> &spent, bool labels)
{
    auto *set = new QBarSet(QStringLiteral("Потраченная сумма"));
    QStringList categories;
    for (const TExpense &e : spent) {
        // Bars and category labels are appended in the same order, so bar i belongs to spent[i].
        set->append(e.Spent);
        // The labels and their turning both depend on the number of accounts; when
        // PeriodLabelsTurned says so, the category labels stand upright at -90 degrees.
        categories << PeriodBarLabel(e, spent.size());
    }
    QChart *chart = barChart(QStringLiteral("Потраченная сумма за расчетный период по каждому телефону"), categories,
                             set, labels);
    if (PeriodLabelsTurned(spent.size()))
        chart->axes(Qt::Horizontal).constFirst()->setLabelsAngle(-90);
    return chart;
}

QChart *PeriodPieChart(const std::vector<TExpense> &spent, bool labels)
{
    auto *chart = new QChart;
    chart->setTitle(QStringLiteral("Потраченная сумма за расчетный период по каждому телефону"));
    auto *series = new QPieSeries(chart);
    // Each account becomes a slice sized by its share of the total spent.
    for (const TExpense &e : spent)
        series->append(e.Caption, e.Spent);
    series->setLabelsVisible(labels);
    chart->addSeries(series);
    return chart;
}

} // namespace sdm
