/*
 * Estimates a column's change per day by walking back from rows[from] with two tracks, one
 * following falls and one rises. Each break closes the run into the track's summed change s and
 * summed days t. The track with more continuing steps gives |s|/|t|.
 */
#include "history/RealAverage.h"

#include <cmath>

namespace sdm {

double CalcRealAverageRuns(const std::vector<HistoryPoint> &rows, std::size_t from, int dayLimit)
{
    if (from >= rows.size())
        return 0;
    struct Track
    {
        double a, va, b, vb;
        double s = 0, t = 0;
        int n = 0;
        void close()
        {
            s += va - vb;
            t += b - a;
        }
        void restart(const HistoryPoint &p)
        {
            a = b = p.date;
            va = vb = p.value;
        }
    };
    const HistoryPoint &first = rows[from];
    Track tr[2];
    tr[0].restart(first);
    tr[1].restart(first);
    const double limit = first.date - dayLimit;
    double lastReached = first.date;

    for (std::size_t i = from + 1; i < rows.size(); ++i) {
        const HistoryPoint &p = rows[i];
        lastReached = p.date;
        if (dayLimit != 0 && p.date < limit)
            break;
        // Track 0: falling (or flat) as time goes forward, i.e. not lower going back.
        if (p.value >= tr[0].vb) {
            ++tr[0].n;
            tr[0].vb = p.value;
            tr[0].b = p.date;
        } else {
            tr[0].close();
            tr[0].restart(p);
        }
        // Track 1: rising (or flat) as time goes forward.
        if (p.value <= tr[1].vb) {
            ++tr[1].n;
            tr[1].vb = p.value;
            tr[1].b = p.date;
        } else {
            tr[1].close();
            tr[1].restart(p);
        }
    }
    Track &t = tr[tr[0].n < tr[1].n ? 1 : 0];
    // lastReached above limit means the loop ran out of rows before any row reached back dayLimit
    // days, so the history is too short.
    if (dayLimit != 0 && lastReached > limit)
        return 0;
    t.close();
    if (t.t == 0)
        return 0;
    // Example: dates 10, 9, 8 with values 50, 60, 70 keep track 0 for two steps, so s = 50 - 70
    // and t = 8 - 10, giving 10 per day.
    return std::fabs(t.s) / std::fabs(t.t);
}

} // namespace sdm
