// Text, number and time routines shared by the page parsers, the line walk and the
// services-list formats.
#include "parsers/BalanceParser_Common.h"
#include "parsers/RegExpr.h"
#include "util/Cp1251.h"

#include <QtTest>

using namespace sdm;

namespace {
// A no-break space (U+00A0) built once, so rows can splice it into inputs and expectations where a
// literal would not show and would be easy to lose in an edit.
const QString nbsp = QString(QChar(0x00A0));
}

// Data-driven QtTest class: each X_data slot adds columns and named rows, and the matching X slot
// runs once per row, reading the columns with QFETCH; the names and types given to addColumn must
// match the QFETCH lines exactly, or the fetch fails at run time.
class TstParserCommon : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The rows show how tag removal scans: text before the first tag is dropped, and removal stops
    // at the first '>' that comes before a '<'.
    void removeTags_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // "Баланс: " sits before the first tag "<b>", so it is dropped; "</b>" goes, which leaves
        // "12 руб".
        QTest::newRow("text before the first tag is lost") << "Баланс: <b>12</b> руб"
                                                           << "12 руб";
        QTest::newRow("no tag") << "12"
                                << "12";
        // The entity turns into an ordinary blank, not a no-break space, so "1&nbsp;234" compares
        // equal to "1 234".
        QTest::newRow("entity") << "<td>1&nbsp;234</td>"
                                << "1 234";
        QTest::newRow("comment") << "<!-- a --><td>5</td>"
                                 << "5";
        // An unterminated "<!--" removes everything from it to the end, including the tagged 6.
        QTest::newRow("comment without end cuts to the end") << "<td>5</td><!-- open <b>6</b>"
                                                             << "5";
        // Only the first comment is handled as a comment; the later "<!--b-->" goes as an ordinary
        // tag from '<' to '>', so 1 and 2 join into "12".
        QTest::newRow("only the first comment") << "<!--a--><p>1<!--b-->2"
                                                << "12";
        // After "<b>" the scan meets " > " before the next '<' and stops, so "<i>" stays in the
        // output.
        QTest::newRow("stops at a > before the first <") << "<b>x > y <i>z"
                                                         << "x > y <i>z";
        // A '<' with no closing '>' is not a tag and is kept with the text after it.
        QTest::newRow("unclosed tag stays") << "<b>1</b><i"
                                            << "1<i";
        // Tabs, blanks, CR and LF are trimmed at both ends, while the no-break space between the
        // digits survives.
        QTest::newRow("trims controls, keeps nbsp inside") << "<td>\t 1" + nbsp + "2 \r\n</td>"
                                                           << "1" + nbsp + "2";
        QTest::newRow("empty") << ""
                               << "";
    }
    // Compares RemoveTags on the row's text with the expected column.
    void removeTags()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(RemoveTags(text), expected);
    }

    // Rows fix which entities HtmlToStr decodes, that it ignores letter case, and the order of the
    // replacements, which decides what a doubly escaped entity becomes.
    void htmlToStr_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // In the stated order "&lt;" runs before "&amp;", so an escaped "&lt;" decodes once only.
        QTest::newRow("escaped lt decodes one level") << "&AMP;lt;"
                                                      << "&lt;";
        // Entity names match in any letter case, so "&LT;" and "&Gt;" both decode.
        QTest::newRow("any case") << "&LT;b&Gt;"
                                  << "<b>";
        // The spelling "&quote" is removed entirely and only its ';' stays: "a&quote;b" gives
        // "a;b".
        QTest::newRow("quote with e is a semicolon") << "a&quote;b"
                                                     << "a;b";
        // "&amp;" is decoded before "&quot;", so the "&quot;" it produces is decoded again into
        // '"'.
        QTest::newRow("amp before quot") << "&amp;quot;"
                                         << "\"";
        // "&nbsp;" is replaced before "&amp;", so the "&nbsp;" produced from "&amp;nbsp;" stays as
        // text.
        QTest::newRow("nbsp before amp") << "&amp;nbsp;"
                                         << "&nbsp;";
        // Any entity outside the handled set, named or numeric, passes through unchanged.
        QTest::newRow("nothing else") << "&copy;&#160;"
                                      << "&copy;&#160;";
    }
    void htmlToStr()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(HtmlToStr(text), expected);
    }

    // GetStringParam and GetStringParam2 run on the same rows with the same default "D"; they
    // differ when a marker is missing or empty, where the first falls back to the cleaned text and
    // the second to the default.
    void getStringParam_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("plain");  // GetStringParam, default "D"
        QTest::addColumn<QString>("second"); // GetStringParam2, default "D"
        QTest::newRow("markers found") << "<td>Баланс: 12,50 руб.</td>"
                                       << "Баланс:"
                                       << "руб"
                                       << "12,50"
                                       << "12,50";
        QTest::newRow("markers ignore case") << "<td>БАЛАНС: 7 РУБ</td>"
                                             << "баланс:"
                                             << "руб"
                                             << "7"
                                             << "7";
        // Neither marker is found: the plain form returns the whole text without tags, and the
        // second form returns "D".
        QTest::newRow("markers not found") << "<td>Баланс: 12,50</td>"
                                           << "Долг"
                                           << "коп"
                                           << "Баланс: 12,50"
                                           << "D";
        // With only the before-marker found, both forms take everything after it: "3 р".
        QTest::newRow("only before found") << "<td>Долг 3 р</td>"
                                           << "Долг"
                                           << "коп"
                                           << "3 р"
                                           << "3 р";
        // Empty markers give the plain form the tag-stripped, entity-decoded text "a&b" with the
        // trailing blank trimmed, while the second form falls back to "D".
        QTest::newRow("empty markers") << "<td>a&amp;b </td>"
                                       << ""
                                       << ""
                                       << "a&b"
                                       << "D";
        // The markers are looked up in the raw text while it still has its tags, so "<td class=x>"
        // and "</td>" can serve as markers.
        QTest::newRow("tag markers work on raw text") << "<td class=x>12</td><td>13</td>"
                                                      << "<td class=x>"
                                                      << "</td>"
                                                      << "12"
                                                      << "12";
        // Nothing is left between the marker and the end, so both forms return the default instead
        // of an empty string.
        QTest::newRow("nothing left gives the default") << "<td>Баланс:</td>"
                                                        << "Баланс:"
                                                        << ""
                                                        << "D"
                                                        << "D";
        // Removing tags twice decodes an escaped entity twice.
        QTest::newRow("double decoding") << "<p>&amp;lt;</p>"
                                         << ""
                                         << ""
                                         << "<"
                                         << "D";
    }
    // Each row checks both functions, so a change to one form shows up against the other.
    void getStringParam()
    {
        QFETCH(QString, text);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, plain);
        QFETCH(QString, second);
        QCOMPARE(GetStringParam(text, before, after, "D"), plain);
        QCOMPARE(GetStringParam2(text, before, after, "D"), second);
    }

    // Raw amounts are in ten-thousandths: 12.5 is stored as 125000. GetIntegerParam gives -1 for
    // anything that is not a whole number.
    void numberParams_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("single"); // GetSingleParam raw amount, default kNoNumber
        QTest::addColumn<int>("integer");   // GetIntegerParam, default -1
        // The comma is the decimal separator and blanks group thousands: 1234.56 × 10000 =
        // 12345600.
        QTest::newRow("comma and blanks") << "1 234,56" << qint64(12345600) << -1;
        QTest::newRow("dollar and blank") << "$ 12.5" << qint64(125000) << -1;
        // The no-break space between thousands inside <b> is removed along with the tags: 1000 ×
        // 10000 = 10000000.
        QTest::newRow("nbsp thousands") << "<b>1" + nbsp + "000</b>" << qint64(10000000) << -1;
        QTest::newRow("currency word") << "12.5 руб" << qint64(125000) << -1;
        // A word that is not a currency makes the amount fail, giving the kNoNumber sentinel.
        QTest::newRow("letters fail") << "12.5 мин" << NoNumberMoney().raw() << -1;
        QTest::newRow("negative") << "<td>-3,5</td>" << qint64(-35000) << -1;
        QTest::newRow("integer") << "42" << qint64(420000) << 42;
        // The integer reader takes "$1F" as hexadecimal 31, while the amount reader rejects it.
        QTest::newRow("hex integer") << "$1F" << NoNumberMoney().raw() << 31;
        QTest::newRow("exponent") << "1e3" << qint64(10000000) << -1;
        // 0.00005 is half of the smallest unit and rounds up to raw 1.
        QTest::newRow("rounds the fifth decimal") << "0.00005" << qint64(1) << -1;
        // 1e300 cannot be held as a raw amount, so the sentinel comes back.
        QTest::newRow("too large for an amount") << "1e300" << NoNumberMoney().raw() << -1;
        // 99999999999 fits as an amount (raw 999999999990000) but not in an int, so the integer
        // reader returns its default -1.
        QTest::newRow("too large for an integer") << "99999999999" << qint64(999999999990000) << -1;
        QTest::newRow("empty") << "" << NoNumberMoney().raw() << -1;
    }
    void numberParams()
    {
        QFETCH(QString, text);
        QFETCH(qint64, single);
        QFETCH(int, integer);
        // Empty markers make both readers parse the whole text; .raw() compares the exact
        // ten-thousandths instead of a double.
        QCOMPARE(GetSingleParam(text, "", "", kNoNumber).raw(), single);
        QCOMPARE(GetIntegerParam(text, "", "", -1), integer);
    }

    // The sentinel stays distinct from a real zero, and its double value equals kNoNumber.
    void noNumberSentinel()
    {
        QVERIFY(IsNoNumber(GetSingleParam("нет", "", "", kNoNumber)));
        QVERIFY(!IsNoNumber(GetSingleParam("0", "", "", kNoNumber)));
        QCOMPARE(NoNumberMoney().toDouble(), double(kNoNumber));
    }

    // The default -1 given to StrToCurrNorm shows up as raw -10000 whenever the text is rejected.
    void strToCurrNorm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("raw");
        // Blanks around the number are trimmed and "1 234,5" becomes 1234.5, raw 12345000.
        QTest::newRow("comma, blanks") << " 1 234,5 " << qint64(12345000);
        QTest::newRow("nbsp between thousands") << "1" + nbsp + "234" << qint64(12340000);
        QTest::newRow("dollar in front") << "$5" << qint64(50000);
        // "12 5" is not a valid thousands grouping, since a group needs three digits, so the
        // default -1 (raw -10000) comes back.
        QTest::newRow("blanks inside a group") << "12 5" << qint64(-10000);
        QTest::newRow("plain") << "-0.25" << qint64(-2500);
    }
    void strToCurrNorm()
    {
        QFETCH(QString, text);
        QFETCH(qint64, raw);
        QCOMPARE(StrToCurrNorm(text, -1).raw(), raw);
    }

    // The one reading of a sum: signs, gaps between thousands, both decimal separators,
    // currency around the number; and what is no sum.
    void moneyText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // empty: no sum
        // U+2212, the minus sign, counted as a sign just like '-'.
        const QString minus = QString(QChar(0x2212));
        QTest::newRow("gap") << "1 234,56"
                             << "1234.56";
        QTest::newRow("gap, negative") << "-1 234,56"
                                       << "-1234.56";
        QTest::newRow("minus sign") << minus + "234,56"
                                    << "-234.56";
        // An en dash works as a sign, and a blank may follow the sign.
        QTest::newRow("dash, blank after the sign") << "\u2013 7,25"
                                                    << "-7.25";
        // A hyphen standing apart, with blanks around the whole text, still makes the sum
        // negative.
        QTest::newRow("hyphen apart") << " - 1 234,5 "
                                      << "-1234.5";
        QTest::newRow("plus") << "+12,50 р"
                              << "12.5";
        QTest::newRow("no-break space") << "1" + nbsp + "234,56"
                                        << "1234.56";
        // Entities are decoded first, then "руб." with its point is taken as a currency after the
        // number.
        QTest::newRow("entity, currency") << "1&nbsp;234,56&nbsp;руб."
                                          << "1234.56";
        // The thin space (U+2009) and the narrow no-break space (U+202F) are also accepted between
        // groups.
        QTest::newRow("thin space") << "1\u2009234,56"
                                    << "1234.56";
        QTest::newRow("narrow no-break space") << "1\u202F234,56"
                                               << "1234.56";
        QTest::newRow("millions, point") << "12 345 678.90"
                                         << "12345678.9";
        QTest::newRow("dollar in front") << "$ 12.5"
                                         << "12.5";
        QTest::newRow("euro in front") << "€12.34"
                                       << "12.34";
        // A currency made of letters with points ("у.е.") is recognised after the number.
        QTest::newRow("conventional units") << "12,34 у.е."
                                            << "12.34";
        QTest::newRow("hryvnias") << "45,60 грн"
                                  << "45.6";
        QTest::newRow("currency in capitals") << "-5.25 РУБ."
                                              << "-5.25";
        // A leading point with no integer part reads as 0.5, and a trailing point with no decimals
        // reads as a whole number.
        QTest::newRow("no integer part") << ".5"
                                         << "0.5";
        QTest::newRow("no decimals after the point") << "5."
                                                     << "5";
        QTest::newRow("exponent") << "1e3"
                                  << "1000";
        // A word after the number that is not a currency means the text is no sum.
        QTest::newRow("other word") << "12.5 мин"
                                    << "";
        // After a gap the group must have exactly three digits, and the first group at most three,
        // so "1 23" and "1000 200" are rejected.
        QTest::newRow("short group") << "1 23"
                                     << "";
        QTest::newRow("long first group") << "1000 200"
                                          << "";
        QTest::newRow("two blanks") << "1  234"
                                    << "";
        // A second point or a comma used for thousands makes the text ambiguous, so it is no sum.
        QTest::newRow("two points") << "1.234.567"
                                    << "";
        QTest::newRow("comma thousands") << "1,234.56"
                                         << "";
        // Nothing may follow the currency, so a second number after it rejects the whole text.
        QTest::newRow("number after the currency") << "12,5 руб 3"
                                                   << "";
        QTest::newRow("sign only") << "-"
                                   << "";
        QTest::newRow("empty") << ""
                               << "";
        // Unlike GetIntegerParam, this reader rejects hexadecimal.
        QTest::newRow("hexadecimal") << "$1F"
                                     << "";
        QTest::newRow("too large") << "1e300"
                                   << "";
    }
    // Starting the output at raw 7 shows that a failed read leaves it as it was; a successful read
    // must equal Money::fromDouble of the expected text.
    void moneyText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        Money value = Money::fromRaw(7);
        const bool read = TryMoneyText(text, &value);
        // The returned flag must agree with the row, where an empty expectation means no sum.
        QCOMPARE(read, !expected.isEmpty());
        QCOMPARE(value, read ? Money::fromDouble(expected.toDouble()) : Money::fromRaw(7));
    }

    // The sum a text starts with; what follows it only decides whether the number may go on.
    void leadingMoney_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("mayBeCut");
        QTest::addColumn<QString>("expected"); // empty: no sum
        // taken is the count of characters consumed from the start of the text, leading blanks
        // included.
        QTest::addColumn<int>("taken");
        // "1 234,56" is 8 characters; the currency and the words after it decide nothing here and
        // are not counted.
        QTest::newRow("words after it") << "1 234,56 руб. 12 мин" << false << "1234.56" << 8;
        // The leading blank and "-12,50" make 7; since tags follow, the number cannot go on even
        // though mayBeCut is set.
        QTest::newRow("tags after it") << " -12,50</b> р" << true << "-12.5" << 7;
        // Once decimals appear no group can follow, so "12,5" is taken alone (4 characters) and "
        // 300" is left.
        QTest::newRow("decimals end it") << "12,5 300" << false << "12.5" << 4;
        // A three-digit group after a blank joins the number, so 150 and 300 read as 150300.
        QTest::newRow("blank group of three") << "150 300" << false << "150300" << 7;
        // A group of the wrong length after a gap makes the start ambiguous, so nothing is taken
        // and the value stays at raw 7.
        QTest::newRow("other number after it") << "5 10" << false << "" << 0;
        QTest::newRow("long group after it") << "100 2000" << false << "" << 0;
        // With mayBeCut set, a text that ends where the number could still go on (inside a group,
        // after a gap, after the comma or decimals, inside an entity) yields nothing.
        QTest::newRow("cut inside a group") << "1 23" << true << "" << 0;
        QTest::newRow("cut after a gap") << "1 " << true << "" << 0;
        // The same "1 " as the row above: when the text cannot be cut, the trailing gap ends the
        // number and 1 is taken.
        QTest::newRow("a gap at the end") << "1 " << false << "1" << 1;
        QTest::newRow("cut after the comma") << "1 234," << true << "" << 0;
        QTest::newRow("cut inside an entity") << "1&nb" << true << "" << 0;
        QTest::newRow("cut after the decimals") << "1 234,5" << true << "" << 0;
        QTest::newRow("whole text") << "1 234,5" << false << "1234.5" << 7;
        // The sum must come first, so leading words give 0.
        QTest::newRow("words first") << "руб. 12" << false << "" << 0;
    }
    void leadingMoney()
    {
        QFETCH(QString, text);
        QFETCH(bool, mayBeCut);
        QFETCH(QString, expected);
        QFETCH(int, taken);
        Money value = Money::fromRaw(7);
        // The count is cast to int for the comparison; on 0 the value must still be raw 7.
        QCOMPARE(int(LeadingMoney(text, &value, mayBeCut)), taken);
        QCOMPARE(value, expected.isEmpty() ? Money::fromRaw(7) : Money::fromDouble(expected.toDouble()));
    }

    // The number an expression captures in running text: its gaps, never a neighbour.
    void moneyExpression_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("captured");
        // The capture stops before the currency, so the minutes that follow are never joined to
        // the sum.
        QTest::newRow("currency and minutes after it") << "Баланс: 1 234,56 руб. 12 мин"
                                                       << "1 234,56";
        // Decimals end the number, so the 567 after the blank is not taken as a group.
        QTest::newRow("table of two numbers") << "<td>12,34 567</td>"
                                              << "12,34";
        // A group longer than three digits after a gap is never joined, and neither is a short
        // group after a long first group.
        QTest::newRow("long second number") << "100 2000"
                                            << "100";
        QTest::newRow("long first number") << "1000 200"
                                           << "1000";
        // A dash with blanks on both sides is taken as a separator, so the capture is "277" with
        // no sign.
        QTest::newRow("separating dash") << "Лицевой счет - 277"
                                         << "277";
        // A minus sign attached to the digits is part of the capture.
        QTest::newRow("minus sign") << "Баланс:\u2212234,56"
                                    << "\u2212234,56";
        // The digits of the date do not match as a sum; the capture is the signed amount after the
        // colon.
        QTest::newRow("date passed over") << "на 01.02.2018: -12,34"
                                          << "-12,34";
        // "&nbsp;" counts as a gap inside the number, while the one before the currency stays
        // outside the capture.
        QTest::newRow("entities") << ">1&nbsp;234,56&nbsp;руб"
                                  << "1&nbsp;234,56";
    }
    void moneyExpression()
    {
        QFETCH(QString, text);
        QFETCH(QString, captured);
        // MoneyExpression is wrapped in one group so that RegExGroup1 returns the whole match.
        QCOMPARE(RegExGroup1(QStringLiteral("(%1)").arg(MoneyExpression()), text), captured);
    }

    // PosNoCase returns a 1-based position, and 0 both when the needle is missing and when it is
    // empty.
    void posAndBetween()
    {
        QCOMPARE(PosNoCase("", "abc"), 0);
        // Case is ignored across Cyrillic: the 'б' of "баланс" is the 5th character of "Ваш
        // баланс".
        QCOMPARE(PosNoCase("БАЛАНС", "Ваш баланс"), 5);
        QCOMPARE(PosNoCase("x", "abc"), 0);
        // A before-marker that is not found still skips its own length from the start: "xy" makes
        // the start index 2, so "cd" is read up to "e".
        QCOMPARE(GetBetween("abcdef", "xy", "e", "D"), QStringLiteral("cd"));
        // The markers ignore case, and the blanks around the result are trimmed.
        QCOMPARE(GetBetween("a <b> 12 </b>", "<B>", "</b>", "D"), QStringLiteral("12"));
        QCOMPARE(GetBetween("abc", "", "", "D"), QStringLiteral("abc"));
        // When nothing is left after the marker, or the marker is longer than the text, the
        // default is returned.
        QCOMPARE(GetBetween("ab", "ab", "", "D"), QStringLiteral("D"));
        QCOMPARE(GetBetween("a", "xyz", "", "D"), QStringLiteral("D")); // marker longer than the text
    }

    void utf8ToAnsi_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Builds the misread form: the UTF-8 bytes of the text decoded as cp1251, which is what a
        // UTF-8 page read as cp1251 looks like.
        const QString utf8AsCp1251 = fromCp1251(QStringLiteral("Тариф «Всё» Р").toUtf8());
        QTest::newRow("UTF-8 read as cp1251") << utf8AsCp1251 << QStringLiteral("Тариф «Всё» Р");
        QTest::newRow("cp1251 without the lead byte") << "Баланс 12"
                                                      << "Баланс 12";
        // A letter that can start a UTF-8 sequence when written in cp1251 does not trigger a
        // conversion unless the text really forms UTF-8.
        QTest::newRow("cp1251 with Р stays") << "Рубли и Рубль"
                                             << "Рубли и Рубль";
        QTest::newRow("ASCII") << "abc"
                               << "abc";
        // Characters outside cp1251 show that the text is already proper Unicode, so it is
        // returned unchanged.
        QTest::newRow("already Unicode beyond cp1251") << "Р 漢"
                                                       << "Р 漢";
    }
    void utf8ToAnsi()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(Utf8ToAnsiIfNeeded(text), expected);
    }

    // GetTagValue matches the tag name case-sensitively and needs both the opening and the closing
    // tag; the content comes back untrimmed.
    void getTagValue()
    {
        QCOMPARE(GetTagValue("<Balance> 12.5 </Balance>", "Balance"), QStringLiteral(" 12.5 "));
        QCOMPARE(GetTagValue("<balance>1</balance>", "Balance"), QString());
        QCOMPARE(GetTagValue("<Balance>1", "Balance"), QString());
        // A closing tag before the opening one gives an empty result even though a complete pair
        // follows.
        QCOMPARE(GetTagValue("</A>x<A>1</A>", "A"), QString());
        // An empty element gives a null QString, the same as a missing one.
        QCOMPARE(GetTagValue("<A></A>", "A"), QString());
    }

    // Which form ClockToMinSec reads is chosen by the text's length: 8 characters for h:m:s, 5 for
    // m:s, 6 for a leading ':' and m:s; any other length writes nothing.
    void timeForms_data()
    {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("seconds");
        // The outputs start at 7/8: a routine that leaves them untouched keeps those.
        QTest::newRow("clock 8") << "clock"
                                 << "01:02:03" << 62 << 3;
        // 01:02:03 folds the hours into minutes: 1 × 60 + 2 = 62, with 3 seconds.
        QTest::newRow("clock 5") << "clock"
                                 << "05:07" << 5 << 7;
        QTest::newRow("clock 6") << "clock"
                                 << ":05:07" << 5 << 7;
        QTest::newRow("clock 4 untouched") << "clock"
                                           << "5:07" << 7 << 8;
        // Parts that are not numbers count as 0: hours "ab" → 0, so minutes 0 × 60 + 2 = 2, and
        // seconds "xx" → 0.
        QTest::newRow("clock garbage parts") << "clock"
                                             << "ab:02:xx" << 2 << 0;
        QTest::newRow("pair") << "pair"
                              << "12:34" << 12 << 34;
        // SplitColonPair reads each side separately, so a bad side becomes 0 while the other is
        // still taken; with no colon the seconds are 0.
        QTest::newRow("pair bad part") << "pair"
                                       << "x:34" << 0 << 34;
        QTest::newRow("pair without colon") << "pair"
                                            << "15" << 15 << 0;
    }
    void timeForms()
    {
        QFETCH(QString, routine);
        QFETCH(QString, text);
        QFETCH(int, minutes);
        QFETCH(int, seconds);
        // 7 and 8 are start values that no row produces, so a routine that writes nothing is
        // caught.
        qint32 m = 7;
        qint32 s = 8;
        if (routine == QLatin1String("clock"))
            ClockToMinSec(text, m, s);
        else
            SplitColonPair(text, m, s);
        QCOMPARE(m, minutes);
        QCOMPARE(s, seconds);
    }

    // MinSecToMinutes trims blanks and adds the seconds as a fraction: 10:30 → 10 + 30/60 = 10.5.
    void minutesConversions()
    {
        QCOMPARE(MinSecToMinutes(" 10:30 "), 10.5);
        QCOMPARE(MinSecToMinutes(":30"), 30.0); // leading ":" dropped: whole minutes
        QCOMPARE(MinSecToMinutes("7"), 7.0);
        QCOMPARE(MinSecToMinutes(""), 0.0);
        // A point is not accepted as a separator, so "1.5" gives 0.
        QCOMPARE(MinSecToMinutes("1.5"), 0.0);
        qint32 m = 0;
        qint32 s = 0;
        // The fraction becomes seconds: 0.75 × 60 = 45.
        MinutesToMinSec(12.75, m, s);
        QCOMPARE(m, 12);
        QCOMPARE(s, 45);
        // An out-of-range value gives 0 minutes instead of an overflowed count.
        MinutesToMinSec(1e300, m, s);
        QCOMPARE(m, 0);
        // 125 seconds = 2 × 60 + 5.
        SecondsToMinSec(125, m, s);
        QCOMPARE(m, 2);
        QCOMPARE(s, 5);
    }

    // SplitLinesForWalk breaks on CRLF, LF and a lone CR, then adds kLineWalkPadding empty lines
    // at the end.
    void lineWalk()
    {
        // The trailing "\n" adds no extra line, so four text lines plus the padding remain.
        const QStringList lines = SplitLinesForWalk("a\r\nb\nc\rd\n");
        QCOMPARE(lines.size(), 4 + kLineWalkPadding);
        QCOMPARE(lines.mid(0, 5), QStringList({"a", "b", "c", "d", ""}));
        QCOMPARE(lines.last(), QString());
        // Empty input yields the padding alone, and an empty line between two others is kept.
        QCOMPARE(SplitLinesForWalk("").size(), kLineWalkPadding);
        QCOMPARE(SplitLinesForWalk("a\n\nb").mid(0, 3), QStringList({"a", "", "b"}));
        // With padding 0, splitting what JoinPagesAsLines built gives back the original pages.
        QCOMPARE(SplitLinesForWalk(JoinPagesAsLines({"p1</html>", "<html>p2"}), 0),
                 QStringList({"p1</html>", "<html>p2"}));
    }

    // UslugiOn holds the total cost with two decimals and thousands grouped by no-break spaces,
    // followed by "[paid/total]" with the total zero-padded to two digits; when every cost is zero
    // only "[count]" is written.
    void servicesMts()
    {
        TIssa issa;
        // The nameless entry is counted and its cost added, but it gets no <S> line; the paid
        // count is 2 (costs 1.5 and 10) out of 3, for a total of 11.50.
        QVERIFY(SetServicesMts(
            issa, {{"Определитель", "01.02.2018", 0}, {"GPRS", "03.02.2018", 1.5}, {"", "", 10}})); // counted, no line
        QCOMPARE(issa.UslugiOn, QStringLiteral("11.50 [2/03]"));
        QCOMPARE(issa.UslugiOnText,
                 QStringLiteral("<Services format=\"MTS\">\r\n"
                                "<S><Name>Определитель</Name><DateOn>01.02.2018</DateOn><Cost>0</Cost></S>\r\n"
                                "<S><Name>GPRS</Name><DateOn>03.02.2018</DateOn><Cost>1.5</Cost></S>\r\n"
                                "</Services>"));

        // 1234.5 + 0.126 = 1234.626, shown as "1 234.63"; the single cost is rounded to two places
        // as "0.13".
        QVERIFY(SetServicesMts(issa, {{"A", "", 1234.5}, {"B", "", 0.126}}));
        QCOMPARE(issa.UslugiOn, "1" + nbsp + "234.63 [2/02]");
        QVERIFY(issa.UslugiOnText.contains("<Cost>0.13</Cost>"));

        QVERIFY(SetServicesMts(issa, {{"A", "", 0}, {"B", "", 0}, {"C", "", 0}}));
        QCOMPARE(issa.UslugiOn, QStringLiteral("[3]"));

        // A list whose only entry is nameless returns false and leaves UslugiOn as it was.
        QVERIFY(!SetServicesMts(issa, {{"", "", 5}}));
        QCOMPARE(issa.UslugiOn, QStringLiteral("[3]")); // untouched
    }

    // UslugiOn is "(sum1/sum2) [paid/count]" in the short number form, with no zero padding of the
    // count; the <S> lines keep the name as given and write both costs with two decimals.
    void servicesBeeLine()
    {
        TIssa issa;
        QVERIFY(SetServicesBeeLine(issa, {{"Определитель номера (0/3,5)", 0, 3.5}}));
        QCOMPARE(issa.UslugiOn, QStringLiteral("(0/3.5) [1/1]"));
        QCOMPARE(
            issa.UslugiOnText,
            QStringLiteral("<Services format=\"BeeLine\">\r\n"
                           "<S><Name>Определитель номера (0/3,5)</Name><Cost1>0.00</Cost1><Cost2>3.50</Cost2></S>\r\n"
                           "</Services>"));
        // An entry counts as paid if either cost is non-zero: B and C give 2 of 3, with sums 10 +
        // 0.5 = 10.5 and 2.25.
        QVERIFY(SetServicesBeeLine(issa, {{"A", 0, 0}, {"B", 10, 0}, {"C", 0.5, 2.25}}));
        QCOMPARE(issa.UslugiOn, QStringLiteral("(10.5/2.25) [2/3]"));
        // With every cost zero only "[1]" is written, and an empty list returns false, leaving the
        // field untouched.
        QVERIFY(SetServicesBeeLine(issa, {{"A", 0, 0}}));
        QCOMPARE(issa.UslugiOn, QStringLiteral("[1]"));
        QVERIFY(!SetServicesBeeLine(issa, {}));
        QCOMPARE(issa.UslugiOn, QStringLiteral("[1]"));
    }

    // FormatMoneyN2 always writes two decimals and groups thousands with no-break spaces;
    // FormatCostShort does not group and drops trailing zeros.
    void numberFormats_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("n2");
        QTest::addColumn<QString>("shortForm");
        QTest::newRow("small") << 11.5 << "11.50"
                               << "11.5";
        QTest::newRow("whole") << 12.0 << "12.00"
                               << "12";
        QTest::newRow("millions") << 1234567.891 << "1" + nbsp + "234" + nbsp + "567.89"
                                  << "1234567.89";
        QTest::newRow("negative") << -1000.0 << "-1" + nbsp + "000.00"
                                  << "-1000";
        // 0.004 rounds to zero in both forms.
        QTest::newRow("rounds away") << 0.004 << "0.00"
                                     << "0";
    }
    void numberFormats()
    {
        QFETCH(double, value);
        QFETCH(QString, n2);
        QFETCH(QString, shortForm);
        QCOMPARE(FormatMoneyN2(value), n2);
        QCOMPARE(FormatCostShort(value), shortForm);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TstParserCommon)
#include "tst_parsercommon.moc"
