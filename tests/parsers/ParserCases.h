#pragma once
// Shared by the parser tests: answer fixtures of tests/data/parsers/ and a compact view of
// the record a parser filled.

#include "accounts/Issa.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <functional>

namespace parsercases {

// One answer case: a file is one page, a folder holds the pages in name order. Every file is
// read as the browser hands it over, as cp1251 (a UTF-8 page arrives misread).
inline QStringList pages(const QString &relative)
{
    const QString path = sdmtest::dataPath("parsers/" + relative);
    QStringList files;
    if (QFileInfo(path).isDir()) {
        for (const QString &f : QDir(path).entryList(QDir::Files, QDir::Name))
            files << path + "/" + f;
    } else {
        files << path;
    }
    QStringList out;
    for (const QString &f : files)
        out << sdm::fromCp1251(sdmtest::readBytes(f));
    return out;
}

// Every case of a parser's fixture folder.
inline QStringList cases(const QString &parser)
{
    return QDir(sdmtest::dataPath("parsers/" + parser)).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
}

inline QString num(double v) { return QString::number(v, 'g', 15); }

// The number fields of the record that are not zero, as "Field=value".
inline QStringList filledNumbers(const sdm::TIssa &r)
{
    QStringList out;
    auto number = [&](const char *name, double v) {
        if (v != 0)
            out << QString::fromLatin1(name) + QLatin1Char('=') + num(v);
    };
    number("Balance", r.Balance.toDouble());
    number("Balance2", r.Balance2.toDouble());
    number("SpendBalance", r.SpendBalance.toDouble());
    number("KreditLimit", r.KreditLimit.toDouble());
    number("Average", r.Average);
    number("Recomend", r.Recomend);
    number("SMS", r.SMS);
    number("SMS_RUB", r.SMS_RUB);
    number("Minutes", r.Minutes);
    number("Seconds", r.Seconds);
    number("SpendMin", r.SpendMin);
    number("MinSonet", r.MinSonet);
    number("MinLocal", r.MinLocal);
    number("Internet", r.Internet);
    number("InternetRUB", r.InternetRUB);
    number("RequestState", r.RequestState);
    return out;
}

// The result fields that are not empty or zero, as "Field=value", sorted.
inline QStringList filled(const sdm::TIssa &r)
{
    QStringList out = filledNumbers(r);
    auto text = [&](const char *name, const QString &v) {
        if (!v.isEmpty())
            out << QString::fromLatin1(name) + QLatin1Char('=') + v;
    };
    text("LicSchet", r.LicSchet);
    text("Contract", r.Contract);
    text("UserName", r.UserName);
    text("PhoneReal", r.PhoneReal);
    text("TarifPlan", r.TarifPlan);
    text("BlockStatus", r.BlockStatus);
    text("AnyString", r.AnyString);
    text("Currenc", r.Currenc);
    text("TurnOffStr", r.TurnOffStr);
    text("BeeExpired", r.BeeExpired);
    text("ErrorMsg", r.ErrorMsg);
    out.sort();
    return out;
}

inline QString joined(QStringList fields)
{
    fields.sort();
    return fields.join(" | ");
}

// A record left over from an earlier query: a parser must reset it, Pages aside.
inline sdm::TIssa usedRecord()
{
    sdm::TIssa r;
    r.Balance3 = sdm::Money::fromDouble(1);
    r.UslugiOn = QStringLiteral("[1]");
    r.ErrorMsg = QStringLiteral("old");
    r.RequestState = sdm::RequestFailedPassing;
    r.SMS = 5;
    r.Pages = QStringList{QStringLiteral("page")};
    return r;
}
// What usedRecord() shows in filled() when a parser left it alone.
inline QStringList usedRecordFields() { return {"ErrorMsg=old", "RequestState=2", "SMS=5"}; }

using Parser = std::function<void(const QStringList &pages, sdm::TIssa &)>;

} // namespace parsercases
