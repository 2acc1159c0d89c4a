#pragma once
// Reads the answer fetched by the MgfKV request into the account record.

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

void ParseBalance_MegafonKV(const QString &answer, TIssa &issa);

} // namespace sdm
