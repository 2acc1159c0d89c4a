#pragma once
// What every page parser shares: text and number routines with the exact rules the parsers
// were written against, the line walk, and the two services-list formats.
//
// A parser is a free function (answer text, TIssa &) that resets the record with ClearIssa,
// fills the fields it finds and reports an operator's error in ErrorMsg/RequestState; any
// exception leaves it wrapped with "Module.Function -- > ". Texts are QString here: pages are
// decoded from cp1251 before they reach a parser. Every conversion uses "." as the decimal
// separator whatever the locale.

#include "accounts/Issa.h"
#include "util/Money.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace sdm {

// ---- Text routines ----

// "&nbsp;", "&lt;", "&gt;", "&quote;" (to ";"), "&amp;", "&quot;", in this order, each
// case-insensitively and everywhere. Nothing else is decoded.
QString HtmlToStr(const QString &text);
// Drops the first comment, everything before the first tag, then the tags from the front
// for as long as a "<" comes before the first ">"; decodes entities; trims.
// Text before the first tag is lost: "Баланс: <b>12</b> руб" gives "12 руб".
QString RemoveTags(const QString &text);
// Trimmed text of at least one character that starts with "<" and ends with ">".
bool IsTag(const QString &text);
// The tag-free text between the markers (case-insensitive); a marker that is not found
// does not cut. Markers that are tags are looked for in the raw text.
QString GetStringParam(const QString &text, const QString &before, const QString &after, const QString &def);
// As GetStringParam, but empty (so the default) when neither marker is found.
QString GetStringParam2(const QString &text, const QString &before, const QString &after, const QString &def);
// GetStringParam as an amount: "," is a decimal point; "$", blanks and non-breaking
// spaces are dropped; the default when the rest is not a number.
Money GetSingleParam(const QString &text, const QString &before, const QString &after, double def);
int GetIntegerParam(const QString &text, const QString &before, const QString &after, int def);

// 1-based position of sub in text ignoring case; 0 when absent or when sub is empty.
int PosNoCase(const QString &sub, const QString &text);
// The trimmed text between the markers. A missing before-marker still drops as many
// characters as it is long; a missing after-marker does not cut. Tags stay.
QString GetBetween(const QString &text, const QString &before, const QString &after, const QString &def);
// "," is a decimal point, blanks are dropped (non-breaking spaces are not).
Money StrToCurrNorm(const QString &text, double def);
// Text that was UTF-8 on the wire but was read as cp1251 ("Р" plus a continuation byte
// for most Cyrillic letters) is decoded again as UTF-8. Anything else comes back unchanged;
// so does a text that is not valid UTF-8 in its cp1251 bytes.
QString Utf8ToAnsiIfNeeded(const QString &text);
// Case-sensitive, untrimmed text between "<tag>" and the first "</tag>"; empty when
// either is missing.
QString GetTagValue(const QString &text, const QString &tag);

// ---- Time forms ----

void SecondsToMinSec(int totalSeconds, qint32 &minutes, qint32 &seconds);
// "A:B" into two integers (0 when a part is not a number); without ":" the whole text is A.
void SplitColonPair(const QString &text, qint32 &a, qint32 &b);
// "HH:MM:SS" (also "MM:SS" and ":MM:SS") into minutes and seconds; any other length
// leaves both untouched.
void ClockToMinSec(const QString &text, qint32 &minutes, qint32 &seconds);
// "M:S" as fractional minutes; "M" alone is whole minutes.
double MinSecToMinutes(const QString &text);
// Fractional minutes into whole minutes and seconds (both truncated).
void MinutesToMinSec(double value, qint32 &minutes, qint32 &seconds);

// ---- Numbers ----
// "decimal": optional sign, digits, optional "." part and exponent, surrounding blanks.
// "integer": optional sign and digits, "$" in front of hexadecimal digits.

bool TryStrToFloat(const QString &text, double *value);
double StrToFloatDef(const QString &text, double def);
int StrToIntDef(const QString &text, int def);
// A decimal as a four-decimal amount; fails for numbers a 64-bit amount cannot hold.
bool TryStrToCurr(const QString &text, Money *value);
Money StrToCurrDef(const QString &text, Money def);
// A double as a four-decimal amount, 0 when it does not fit.
Money MoneyFromDouble(double value);

// The "no number" sentinel as an amount: parsers that must tell a missing number from 0
// convert with kNoNumber as the default and test the result with IsNoNumber.
inline Money NoNumberMoney() { return Money::fromRaw(qint64(kNoNumber) * 10000); }
inline bool IsNoNumber(Money value) { return value == NoNumberMoney(); }
inline bool IsNoNumber(double value) { return value == double(kNoNumber); }

// Trims characters up to and including the blank at both ends (non-breaking spaces stay).
QString TrimBlanks(const QString &text);

// ---- The line walk ----

constexpr int kLineWalkPadding = 50;
// The text's lines (split at CR LF, LF or CR) followed by `padding` empty lines, so that
// reading k lines below any line never runs off the end.
QStringList SplitLinesForWalk(const QString &text, int padding = kLineWalkPadding);
// Pages joined in load order, each starting on a new line.
QString JoinPagesAsLines(const QStringList &pages);

// ---- Services lists ----

struct TServiceMts
{
    QString Name; // a service without a name is counted but gets no line
    QString DateOn;
    double Cost = 0;
};

struct TServiceBeeLine
{
    QString Name;
    double Cost1 = 0; // one-time
    double Cost2 = 0; // periodic
};

// "%.2n": two decimals, "." and a non-breaking space between thousands.
QString FormatMoneyN2(double value);
// At most two decimals, no trailing zeros and no trailing point: 3.5, 12, 0.25.
QString FormatCostShort(double value);

// Sets UslugiOnText and UslugiOn in format MTS; returns false and leaves both fields as they
// were when no service has a name.
bool SetServicesMts(TIssa &issa, const QVector<TServiceMts> &services);
// Sets UslugiOnText and UslugiOn in format BeeLine; returns false and leaves both fields as
// they were when the list is empty.
bool SetServicesBeeLine(TIssa &issa, const QVector<TServiceBeeLine> &services);

} // namespace sdm
