/*
 * Three lookups over the argument list, each returning its first match: a bare switch, the rest
 * after a fixed prefix, and the value of a name=value pair.
 */
#include "app/CommandLine.h"

namespace sdm {

bool hasSwitch(const QStringList &args, const QString &name)
{
    for (const QString &a : args) {
        if ((a.startsWith(QLatin1Char('/')) || a.startsWith(QLatin1Char('-')))
            && a.mid(1).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString prefixedValue(const QStringList &args, const QString &prefix)
{
    for (const QString &a : args) {
        if (a.startsWith(prefix, Qt::CaseInsensitive))
            return a.mid(prefix.size());
    }
    return QString();
}

// An argument starting with "=" has no name and is skipped. Spaces around the name are ignored, so
// " Login =x" gives "x".
QString namedValue(const QStringList &args, const QString &name)
{
    for (const QString &a : args) {
        const int eq = a.indexOf(QLatin1Char('='));
        if (eq > 0 && a.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return a.mid(eq + 1);
    }
    return QString();
}

} // namespace sdm
