#include "parsers/BalanceParser_Tele2.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/BalanceParser_RegExp_Shared.h"
#include "parsers/RegExpr.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_Tele2(const QStringList &pages, TIssa &issa)
{
    guarded("BalanceParser_Tele2.ParseBalance_Tele2", [&] {
        using namespace rxp;
        const QString text = JoinPagesAsLines(pages);
        ClearIssa(issa);
        QString value;

        // The attribute name in either letter case, the value with or without quotes: older
        // browsers wrote class=balance, current ones class="balance". A UTF-8 page read as
        // cp1251 writes its no-break, thin space or minus sign as two or three characters.
        issa.Balance = amount(Utf8ToAnsi(group(QStringLiteral("(?i:class)=\"?balance.*?>(.*?)<"), text)));
        if (issa.Balance.isZero())
            issa.Balance = amount(Utf8ToAnsi(group(QStringLiteral("(?-s)class=\"balance\".*?alt=\"(.*?)\""), text)));

        RegExpr name(QStringLiteral("user-name.*?alt=\"(.*?)\".*?alt=\"(.*?)\".*?alt=\"(.*?)\""));
        if (name.exec(text))
            issa.UserName = Utf8ToAnsiIfNeeded(name.match(1) + QLatin1Char(' ') + name.match(2) + QLatin1Char(' ')
                                               + name.match(3));

        // The first "tariff-name" is the page header's, the account's own plan is the second.
        RegExpr tariff(QStringLiteral("tariff-name.*?>(.*?)<"));
        if (tariff.exec(text) && tariff.execNext())
            issa.TarifPlan = Utf8ToAnsiIfNeeded(tariff.match(1));

        issa.SpendBalance = amount(group(QStringLiteral("js-total-amount.*?>(.*?)<"), text));

        // The greedy ".*" makes each search start from the last mention of the package. The
        // UTF-8 forms find the words in pages delivered in UTF-8 and read as cp1251; the plain
        // forms beside them find the same words in the text the browser hands over decoded.
        const QString internetMb = QStringLiteral("(?s)payment-name.*Интернет.*?([\\d| |,+\\.]+) из.*?Мб");
        const QString internetPackage
            = QStringLiteral("(?s)payment-name.*Пакет интернета.*?>.*?>\\s*([\\d| |,+\\.]+) из");
        cascade(
            {Utf8Expression(internetMb), internetMb,
             QStringLiteral("(?s)payment-name.*Интернет.*?([\\d| |,+\\.]+) из \\d"), Utf8Expression(internetPackage),
             internetPackage},
            text,
            [&](const QString &v) {
                issa.Internet = amountNumber(v);
                return issa.Internet != 0;
            },
            false);

        if (issa.SMS == 0)
            issa.SMS = integer(group(QStringLiteral("(?s)payment-name.*SMS.*?(\\d+) из.*?штук"), text));

        const QString calls = QStringLiteral("(?s)payment-name.*Звонки.*?(\\d+) из.*?мин");
        cascade(
            {Utf8Expression(calls), calls}, text,
            [&](const QString &v) {
                issa.Minutes = integer(v);
                return issa.Minutes != 0;
            },
            false);

        // The newest design lists the package remainders in one line; it wins.
        if (find(QStringLiteral(">Доступно по условиям тарифа(.*?)\\n"), text, &value)) {
            value.replace(QLatin1Char('>'), QLatin1Char('\n'));
            const QStringList lines = SplitLinesForWalk(value, 0);
            for (const QString &line : lines) {
                QString n;
                if (find(QStringLiteral("(?i)([\\d|.|,]+).*?(ГБ|МБ)"), line, &n))
                    issa.Internet = amountNumber(n);
                if (find(QStringLiteral("(?i)(\\d+).*?мин"), line, &n))
                    issa.Minutes = integer(n);
                if (find(QStringLiteral("(?i)(\\d+).*?SMS"), line, &n))
                    issa.SMS = integer(n);
            }
        }
    });
}

} // namespace sdm
