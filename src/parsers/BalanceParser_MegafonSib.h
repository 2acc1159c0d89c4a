#pragma once
// Reads the service-guide page of the Siberian region.

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

void ParseBalance_MegafonSib(const QString &page, TIssa &issa);

} // namespace sdm
