#pragma once
// Reading the program's command line: switches with "/" or "-" in front, any case, and
// name=value arguments.

#include <QString>
#include <QStringList>

namespace sdm {

// True when some argument is "/name" or "-name" (letter case ignored).
bool hasSwitch(const QStringList &args, const QString &name);

// The rest of the first argument that starts with prefix (letter case ignored), e.g.
// "/OutFile=". Null when no argument does.
QString prefixedValue(const QStringList &args, const QString &prefix);

// The value of a name=value argument (name compared without regard to case); null when absent.
QString namedValue(const QStringList &args, const QString &name);

} // namespace sdm
