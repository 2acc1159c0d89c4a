#pragma once
// Reads the Beeline account page of the older self-service.

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

void ParseBalans_Bee(const QString &page, TIssa &issa);

} // namespace sdm
