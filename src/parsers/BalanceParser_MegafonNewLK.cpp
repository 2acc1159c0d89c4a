/*
 * Turns the kept pages of the operator's personal cabinet into the account record. The pages are
 * joined into one text and the record is cleared, and a captcha page ends the read as a user-side
 * failure. Each field is then tried against an ordered list of expressions through cascade. The
 * taker writes the field and reports whether the value counts, so the first non-zero or non-empty
 * value stands. JSON values embedded in newer pages are read last and overwrite what the HTML
 * gave.
 */
#include "parsers/BalanceParser_MegafonNewLK.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/BalanceParser_RegExp_Shared.h"
#include "util/SdmError.h"

namespace sdm {

Money ParseSignedAmount(const QString &text)
{
    Money value;
    // Only a positive result from LeadingMoney lets the parsed value through; otherwise a default
    // Money comes back, so text that does not open with a sum never yields a partly read value.
    return LeadingMoney(text, &value) > 0 ? value : Money();
}

void ParseBalance_MegafonNewLK(const QStringList &pages, TIssa &issa)
{
    guarded("ParseBalance_MegafonNewLK", [&] {
        using namespace rxp;
        // Joined before the record is cleared, since the pages may be a list the record itself
        // holds.
        const QString text = JoinPagesAsLines(pages);
        ClearIssa(issa);

        // Checked before any field is read, so the fields stay as ClearIssa left them and only the
        // error text, the request state and Success are set.
        if (text.contains(QLatin1String("captcha"))) {
            issa.ErrorMsg = QStringLiteral("Личный кабинет показал графический защитный код (капчу). "
                                           "Распознать автоматически - невозможно!");
            issa.RequestState = RequestFailedUser;
            issa.Success = false;
            return;
        }

        // Every design the cabinet has had, newest last; the first that gives a value wins.
        cascade(
            {QStringLiteral("<p>Баланс</p><h4>.*?>(.*?)<"), QStringLiteral("<p>Баланс</p><h4>(.*?)<"),
             QStringLiteral("<h4>Баланс</h4>.*?>.*?>(.*?)<"), QStringLiteral("<h4>Баланс</h4><h3>(.*?)<"),
             QStringLiteral("lk_top_bar_balans.*?>.*?>(.*?)<"),
             QStringLiteral("lk_header_balance.*?>.*?>.*?>.*?>.*?>(.*?)<"),
             QStringLiteral("lk_top_bar_balans.*?>(.*?)<"),
             QStringLiteral("Баланс счёта:.*?<\\/i>\\s*(%1)").arg(MoneyExpression()),
             QStringLiteral("lk_svg_user_balans.*?>.*?>.*?>(.*?) \\?")},
            text,
            [&](const QString &v) {
                issa.Balance = ParseSignedAmount(v);
                // A zero balance counts as no match, so a genuine zero lets every later design be
                // tried.
                return !issa.Balance.isZero();
            },
            false);

        cascade(
            {QStringLiteral("(?i-s)>Бонусные баллы.*?>.*?>(.*?)<"),
             QStringLiteral("<h4>Бонусные баллы</h4><h3>\\s*(.*?)<")},
            text,
            [&](const QString &v) {
                issa.Balance2 = amount(v);
                return !issa.Balance2.isZero();
            },
            false);

        issa.KreditLimit = amount(group(QStringLiteral("(?i-s)Предоставленный лимит.*?>.*?>(.*?)<"), text));

        cascade(
            {QStringLiteral("ui-avatar-field.*?<h4>(.*?)<"), QStringLiteral("lk-userProfileInfo-name.*?>(.*?)<")}, text,
            [&](const QString &v) {
                issa.UserName = v;
                return !v.isEmpty();
            },
            false);

        issa.TarifPlan = group(QStringLiteral("(?s)private-office-info.*?>.*?Тариф.*?>(.*?)<"), text);

        // Builds a minutes taker. The inner lambda copies dropBlanks because the outer call's
        // parameter is gone by the time cascade calls it, while issa is held by reference so the
        // result lands in the record.
        const auto takeMinutes = [&](bool dropBlanks) {
            return [&issa, dropBlanks](const QString &v) {
                issa.Minutes = integer(dropBlanks ? withoutBlanks(v) : v);
                return issa.Minutes != 0;
            };
        };
        // The second list runs only when the first returns false. Its expressions let blanks split
        // the digits, so "1 200" goes through withoutBlanks and becomes 1200.
        cascade({QStringLiteral("Минуты на домашн.*?Общий объём.*?span>(.*?)<"),
                 QStringLiteral("(?i-s)Осталось: </SPAN>(.*?)<SPAN> мин</SPAN>")},
                text, takeMinutes(false), true)
            || cascade({QStringLiteral("Осталось (.*?) (минут|минуты|минута) </span>"),
                        QStringLiteral("(?i)<span>([\\d| ]+)</span> / [\\d| ]+ мин")},
                       text, takeMinutes(true), true);

        cascade(
            {QStringLiteral("Интернет<.*?Общий объём.*?span>(.*?)<"),
             QStringLiteral("(?i-s)Осталось: </SPAN>(.*?)<SPAN> Mb</SPAN>"),
             QStringLiteral("Осталось (.*?) (МБ|ГБ|Мб|Гб) </span>"),
             QStringLiteral("(?i-s)Осталось: </SPAN>(.*?)<SPAN> кб\\.</SPAN>"),
             QStringLiteral("(?i-s)Осталось: </SPAN>(.*?)<SPAN> Гб</SPAN>"),
             QStringLiteral("<span>([\\d+,]+)</span> / \\d+ МБ"),
             QStringLiteral("<span>([\\d+,]+)</span> / [\\d+,]+ ГБ")},
            text,
            [&](const QString &v) {
                issa.Internet = amountNumber(v);
                return issa.Internet != 0;
            },
            true);

        // The tiers are joined by ||, so a later tier runs only when every earlier one found no
        // non-zero count.
        cascade(
            {QStringLiteral("SMS.*?Общий объём.*?span>(.*?)<")}, text,
            [&](const QString &v) {
                issa.SMS = integer(v);
                return issa.SMS != 0;
            },
            true)
            || cascade(
                {QStringLiteral("(?i)<span>([\\d| ]+)</span> / [\\d| ]+ шт")}, text,
                [&](const QString &v) {
                    issa.SMS = integer(withoutBlanks(v));
                    return issa.SMS != 0;
                },
                true)
            // This design's counter must be a number: anything else fails the query loudly.
            || cascade(
                {QStringLiteral("</span><span> Осталось (\\d+) (штук|штуки|штука|SMS) </span>")}, text,
                [&](const QString &v) {
                    issa.SMS = strictInteger(v);
                    return issa.SMS != 0;
                },
                true);

        if (text.contains(QStringLiteral("Номер заблокирован")))
            issa.BlockStatus = QStringLiteral("Заблокирован");

        // Newer cabinets embed their data as JSON; it wins over the HTML.
        QString value;
        // Each JSON key overwrites its field only when found, so pages without JSON keep their
        // HTML values. The balance runs up to the first closing brace: {"balance": 12.5} gives
        // "12.5".
        if (find(QStringLiteral("\"balance\"\\s*:\\s*(.*?)}"), text, &value))
            issa.Balance = amount(value);
        if (find(QStringLiteral("\"limit\":(.*?),"), text, &value))
            issa.KreditLimit = amount(value);
        // The name counts only inside an object that holds nothing but "name"; a name key among
        // other keys does not match.
        if (find(QStringLiteral("{\\s*\"name\"\\s*:\\s*\"(.*?)\"\\s*}"), text, &value))
            issa.UserName = Utf8ToAnsiIfNeeded(value);
        if (find(QStringLiteral("\"tariffName\"\\s*:\\s*\"(.*?)\""), text, &value)) {
            issa.TarifPlan = Utf8ToAnsiIfNeeded(value);
            // A JSON answer shown by the current browser comes back as page text, its "&" escaped.
            issa.TarifPlan.replace(QLatin1String("&amp;mdash;"), QLatin1String("-"));
            issa.TarifPlan.replace(QLatin1String("&mdash;"), QLatin1String("-"));
        }
    });
}

} // namespace sdm
