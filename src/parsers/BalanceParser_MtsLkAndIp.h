#pragma once
// Reads the MTS personal cabinet and the Internet assistant, every regional variant and
// design of them, from the account's kept pages and the browser's final address.

#include "accounts/Issa.h"

#include <QString>
#include <QStringList>

namespace sdm {

class TLogger;

// pages: the account's kept pages, oldest first; url: the last address the browser showed
// (a services page address also reads the services list). Progress goes to the log when
// one is given.
void ParseBalans_Mts(const QStringList &pages, const QString &url, TIssa &issa, TLogger *logger = nullptr);

// The services list of the assistant's services page into UslugiOn / UslugiOnText; both
// stay as they were when no named service is found.
void ParseServices_Mts(const QStringList &pages, TIssa &issa, TLogger *logger = nullptr);

} // namespace sdm
