/*
 * Builds the balance report and mails it. BuildMailReport makes the HTML table and the plain lines
 * in one pass over the phones, and ChooseMailBody picks one of them or the information page.
 * sendReport joins the two, fills an SmtpMessage from the options and hands it to
 * SendSmtpMessageAsync. The two public senders differ in which options they read, in the
 * marked-only flag and in whether failures before sending are logged.
 */
#include "share/MailReport.h"

#include "accounts/DisplayFormat.h"
#include "share/SmtpMail.h"

namespace sdm {

const char *const kNoMarkedPhonesText = "\"Подсвеченных\" телефонов нет !";
const char *const kMailNotSentPrefix = "Письмо с информацией о балансе не отправлено по причине: ";
const char *const kTestMailSentText = "Тестовое письмо успешно отправлено !";

MailReport BuildMailReport(const AppContext &ctx, const TOptions &o, bool onlyMarked)
{
    MailReport r;
    const GlobalMarkOptions marks = GlobalMarks(o);
    const int count = ctx.phones.PhoneCount();
    r.htmlLines << QStringLiteral("<html>") << QStringLiteral("<body>")
                << QStringLiteral("<table style=\"font-family: Arial; font-size: 11px; color: #000000;\">");
    // Phones are numbered from 1 to PhoneCount, and the same number indexes ctx.issas. An
    // unmonitored phone is always skipped; a phone that NeedMark rejects is skipped only with
    // onlyMarked.
    for (int n = 1; n <= count; ++n) {
        if (!ctx.phones.row(n).Monitor || (onlyMarked && !ctx.phones.NeedMark(n, ctx.issas[n], marks)))
            continue;
        const TIssa &issa = ctx.issas[n];
        const QString name = PhoneAliasEx(issa);
        const QString balance = formatMoney(issa.Balance.toDouble(), o.Digits);
        const QString background = ColorToHtml(issa.Success ? o.bgNormalColor : o.bgErrorColor);
        const QString color
            = ctx.phones.NeedMarkBalance(n, issa, marks) ? QStringLiteral("#FF0000") : QStringLiteral("#000000");
        r.htmlLines << QStringLiteral("<tr bgcolor=%1><td>%2</td><td> - </td><td><strong><font color=%3>%4</font>"
                                      "</strong><br></td></tr>")
                           .arg(background, name.toHtmlEscaped(), color, balance.toHtmlEscaped());
        // The name is padded to 15 characters, so "Home" gets 11 blanks before ": " and the
        // balance.
        r.plainLines << name.leftJustified(15) + QStringLiteral(": ") + balance;
        ++r.accounts;
    }
    // A fresh report carries only the error, without the half-built HTML. Without onlyMarked, zero
    // accounts leave no error, and sendReport finishes without sending.
    if (onlyMarked && r.accounts == 0) {
        MailReport none;
        none.error = QString::fromUtf8(kNoMarkedPhonesText);
        return none;
    }
    r.htmlLines << QStringLiteral("</table>") << QStringLiteral("</body>") << QStringLiteral("</html>");
    return r;
}

QString MailSubject(const QDateTime &now)
{
    return QStringLiteral("Balance ") + now.toString(QStringLiteral("dd-MM-yy hh-mm"));
}

MailBody ChooseMailBody(const MailReport &report, const TOptions &o, const std::function<QString()> &infoPage)
{
    MailBody b;
    if (o.AsHtmlFull) {
        if (!infoPage)
            throw SdmError(QStringLiteral("Страница информации в этой версии программы недоступна."));
        // The page is split on CR LF and its first line is dropped; split yields at least one
        // element, so removeFirst always has one.
        b.lines = infoPage().split(QStringLiteral("\r\n"));
        b.lines.removeFirst();
        b.html = true;
    } else if (o.AsHtml) {
        b.lines = report.htmlLines;
        b.html = true;
    } else {
        b.lines = report.plainLines;
    }
    return b;
}

namespace {

// Builds and sends the report; `done` gets the error text. Send failures are always
// logged; the failures before sending only when `logAll` (automatic sending).
void sendReport(AppContext &ctx, const TOptions &o, bool onlyMarked, const MailChannel &channel, bool logAll,
                MailDone done)
{
    // Reports to done on every path, but writes to Errors.txt only when logAll is set. Send errors
    // are logged later in the callback, whatever logAll says.
    auto fail = [&](const QString &error) {
        if (logAll)
            ctx.appendError(QString::fromUtf8(kMailNotSentPrefix) + error);
        done(error);
    };
    SmtpMessage m;
    try {
        MailReport report;
        guarded("TfrmMain.SendBalanceInfoToMail", [&] { report = BuildMailReport(ctx, o, onlyMarked); });
        if (!report.error.isEmpty())
            return fail(report.error);
        if (report.accounts == 0)
            return done(QString());
        guarded("TfrmMain.SendBalanceInfoToMail", [&] {
            const MailBody body = ChooseMailBody(report, o, channel.infoPage);
            m.server = o.SmtpServer;
            m.from = o.FromAddress;
            m.to = o.MailAddress;
            m.user = o.SmtpLogin;
            // Without MailAuth the password stays empty, and SendSmtpMessage then skips
            // authentication.
            m.password = o.MailAuth ? o.SmtpPassword : QString();
            m.subject = MailSubject(ctx.now());
            m.mailer = ctx.programName;
            m.bodyLines = body.lines;
            m.html = body.html;
            m.allowPlainPassword = o.AllowPlainPasswordAuth;
            m.caFile = channel.caFile;
        });
    } catch (...) {
        // Anything thrown while building reaches done here, such as ChooseMailBody's refusal when
        // infoPage is missing.
        return fail(currentExceptionMessage());
    }
    AppContext *c = &ctx;
    // The callback runs later on channel.context's thread, so done is moved into it.
    SendSmtpMessageAsync(m, ctx.now(), channel.context, [c, done = std::move(done)](const QString &error) {
        if (!error.isEmpty())
            c->appendError(QString::fromUtf8(kMailNotSentPrefix) + error);
        done(error);
    });
}

} // namespace

void SendBalanceInfoToMail(AppContext &ctx, bool onlyMarked, const MailChannel &channel, MailDone done)
{
    // An empty done becomes a no-op, since sendReport calls it on every path.
    sendReport(
        ctx, ctx.options, onlyMarked, channel, true, done ? std::move(done) : [](const QString &) {});
}

void SendTestMail(AppContext &ctx, const TOptions &o, const MailChannel &channel, MailDone done)
{
    // The test also takes the marked-only choice from the edited options (SendOnlyRed).
    sendReport(
        ctx, o, o.SendOnlyRed, channel, false, done ? std::move(done) : [](const QString &) {});
}

} // namespace sdm
