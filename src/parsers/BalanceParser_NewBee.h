#pragma once
// Reads the Beeline self-service pages (Russian, Ukrainian and Kazakh sites of one design):
// the financial pages of the older and newer designs, the unbilled-calls page, the
// corporate-prepaid pages with the list of services switched on, and the contract's name
// and number that every page parser takes from the second page kept.
//
// `pages` is the record's Pages of this query, oldest first.

#include "accounts/Issa.h"

#include <QString>
#include <QStringList>

namespace sdm {

// Financial page of the older design (the profile page: currency rows, tariff, status).
void ParseBalans_BeeNew1(const QString &page, const QStringList &pages, TIssa &issa);
// Financial page of the newer design ("Текущий баланс").
void ParseBalans_BeeNew2(const QString &page, const QStringList &pages, TIssa &issa);
// Unbilled-calls page: remaining minutes and messages. Adds to what ParseBalans_BeeNew2
// read; resets nothing.
void ParseMinutes_BeeNew2(const QString &page, const QStringList &pages, TIssa &issa);
// Corporate-prepaid pages, all of `pages` (the page just loaded is the last) as one text;
// the services list too when `url` is the services page. Needs at least three pages.
void ParseBalans_BeeNew3(const QStringList &pages, const QString &url, TIssa &issa);

// UserName and LicSchet from the contract's rows of a page; nothing else is touched.
void ParseContract_BeeNew(const QString &page, TIssa &issa);
// UslugiOn and UslugiOnText (format BeeLine) from the services switched on; both stay as
// they were when the text lists none.
void ParseServices_Bee(const QString &text, TIssa &issa);
// The two costs of "Name (one-time/periodic)"; both 0 when the name has no such pair.
void ParseCostPair(const QString &name, double &cost1, double &cost2);

} // namespace sdm
