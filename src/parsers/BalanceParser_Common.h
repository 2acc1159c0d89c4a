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
// GetStringParam read as a sum of money (TryMoneyText); the default when it is none.
Money GetSingleParam(const QString &text, const QString &before, const QString &after, double def);
int GetIntegerParam(const QString &text, const QString &before, const QString &after, int def);

// 1-based position of sub in text ignoring case; 0 when absent or when sub is empty.
int PosNoCase(const QString &sub, const QString &text);
// The trimmed text between the markers. A missing before-marker still drops as many
// characters as it is long; a missing after-marker does not cut. Tags stay.
QString GetBetween(const QString &text, const QString &before, const QString &after, const QString &def);
// The text read as a sum of money (TryMoneyText); the default when it is none.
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

// ---- Sums of money ----
// The one reading of a sum of money as pages write it, whatever the page: an optional sign
// ("-", "+", the minus sign U+2212 or the dash U+2013), the digits, an optional decimal part
// after "," or ".". Thousands may be parted by one blank, no-break space (also as "&nbsp;")
// or thin space (U+2009, U+202F), but only after a first group of one to three digits and
// only before exactly three digits that end the group: "1 234,56" and "12 345 678" are one
// sum each, while "1000 200", "5 10" and "12,5 300" start with a sum of their own. Two
// numbers that a single blank parts and whose second has three digits ("150 300") read as
// one sum: pages write thousands that way.

// The expression (dialect of RegExpr.h) that matches such a sum in running text, without a
// group of its own: put it inside the group that captures the value. The sign must touch the
// digits here ("Лицевой счет - 123" is no negative number), and a number never starts inside
// another one or ends before more digits.
const QString &MoneyExpression();
// The whole text is a sum: blanks around it, a blank after the sign, a currency sign before it
// ("$", "€", "£", "₽"), a currency word after it ("руб.", "р", "грн", "у.е." ...), an
// exponent and a decimal part without the integer one (".5") are allowed. Nothing else may
// stand in the text. Fails for sums a 64-bit amount cannot hold.
bool TryMoneyText(const QString &text, Money *value);
Money MoneyTextDef(const QString &text, Money def);
// The sum that starts the text (after blanks and a currency sign), whatever words follow it:
// "1 234,56 руб. 12 мин" gives 1234.56. Returns the length of text it took, 0 (value
// untouched) when the text does not start with a sum or when a number without decimals is
// followed by a blank and more digits ("5 10", "1 23"; "12,5 300" reads 12.5). With
// `mayBeCut` (the text may end where a page was cut), a sum that nothing but blanks, a
// separator or the start of "&nbsp;" follows is not read either: the page may have lost the
// rest of the number ("1 234,5" of "1 234,56", "1 " of "1 234").
qsizetype LeadingMoney(const QString &text, Money *value, bool mayBeCut = false);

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
