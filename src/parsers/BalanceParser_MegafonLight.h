#pragma once
// Reads the tariff page of the light self-service dialogue: values between comment markers
// of the page as the browser holds it.

#include "accounts/Issa.h"

#include <QDateTime>
#include <QString>

namespace sdm {

// now: the query's time, for TurnOff (days between now and the date the balance is valid to).
void ParseBalans_MegafonLight(const QString &page, TIssa &issa, const QDateTime &now);

} // namespace sdm
