#pragma once
// Reads the answer of an external plug-in library: a text of tagged values,
// "<Balance>12.5</Balance><UserName>...</UserName>...", each tag's first occurrence.

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

// A non-empty <Error> fails the query as a passing failure and leaves the record as it was.
void ParseBalance_IssaPlugin(const QString &answer, TIssa &issa);

} // namespace sdm
