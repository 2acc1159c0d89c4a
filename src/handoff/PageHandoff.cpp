/*
 * Turns each completed page into its kept form on the account record. Settings are copied once
 * from the options, DecideKind may change the page's kind, and PrepareAndKeepPage builds the
 * working and kept texts, appends the entry to Pages, applies the page limit and writes the page
 * files. Both error paths, the permanent-error page and the page limit, switch the page to kind
 * 88, set RequestState to RequestFailedUser and store the message on the page for the later
 * error-kind action.
 */
#include "handoff/PageHandoff.h"

#include "accounts/Options.h"
#include "handoff/DebugPages.h"
#include "handoff/PageKinds.h"
#include "handoff/PageText.h"
#include "handoff/SecretMask.h"

namespace sdm {

const QString kPermanentErrorPage = QStringLiteral("PermanentError");
const QString kTooManyPagesMessage
    = QStringLiteral("Загружено слишком много страниц (>15). Возможно, Интернет-сервис некорректно работает!");

HandoffSettings HandoffSettings::fromOptions(const TOptions &options, const TMiscOptions &misc)
{
    HandoffSettings s;
    s.saveUrlAndCookies = misc.SaveUrlAndCookies;
    s.saveLogFiles = misc.SaveLogFiles;
    s.byBlockStatus = misc.ByBlockStatus;
    s.mtsGetBalanceFromFirstPage = options.MtsGetBalanceFromFirstPage;
    s.beelineOnlyBalance = options.BeeLineGetOnlyBalance;
    s.cbUslugiOn = options.columns.value(QStringLiteral("cbUslugiOn"));
    s.nullIsError = options.NullIsError;
    return s;
}

// workingHtml is declared after html, so it is initialised from the member that already holds the
// moved text, not from the moved-from parameter.
ReceivedPage::ReceivedPage(QString html_, QString text_, QString address_)
    : html(std::move(html_)), text(std::move(text_)), address(std::move(address_)), workingHtml(html)
{
}

void ReceivedPage::setPendingError(const QString &message)
{
    hasPendingError = true;
    pendingError = message;
}

void DecideKind(ReceivedPage &p, TIssa &record, const HandoffSettings &settings,
                const std::function<bool()> &servicesDue)
{
    // This is an exact comparison, so only a page whose whole html equals the marker becomes kind
    // 88; the switch below then takes its default branch.
    if (p.html == kPermanentErrorPage) {
        p.kind = PageKind::PendingErrorKind;
        record.RequestState = RequestFailedUser;
        p.setPendingError(p.text);
    }
    // servicesDue is called only for kinds 28 and 80. When it is empty the services count as not
    // due, so kind 28 becomes 65 and kind 80 becomes 78.
    auto due = [&] { return servicesDue ? servicesDue() : false; };
    switch (p.kind) {
    case PageKind::MtsWelcome:
        if (settings.mtsGetBalanceFromFirstPage)
            p.kind = PageKind::MtsAssistant;
        break;
    case PageKind::MtsAccountStatus:
        if (!due())
            p.kind = PageKind::MtsAssistant;
        break;
    case PageKind::BeeRefreshedBalance:
        if (settings.beelineOnlyBalance)
            p.kind = PageKind::BeePrepaidServices;
        break;
    case PageKind::BeeFinancialInfo:
        if (!due())
            p.kind = PageKind::BeePrepaidServices;
        break;
    default: break;
    }
}

bool AddLoadedPage(QStringList &pages, const QString &page, const QString &lastUrl, const QString &password)
{
    if (page.contains(QStringLiteral("<body></body>"), Qt::CaseInsensitive))
        return false;
    pages.append(page + QStringLiteral("\n\r\n\r") + QStringLiteral("<!-- ") + MaskPassword(lastUrl, password)
                 + QStringLiteral(" -->"));
    return true;
}

bool ApplyPageLimit(ReceivedPage &p, TIssa &record)
{
    // The check runs on the whole Pages list. With 15 entries nothing happens and the 16th
    // triggers it; any later call with that list triggers it again.
    if (record.Pages.size() <= kMaxKeptPages)
        return false;
    p.kind = PageKind::PendingErrorKind;
    record.RequestState = RequestFailedUser;
    p.setPendingError(kTooManyPagesMessage);
    return true;
}

void PrepareAndKeepPage(ReceivedPage &p, TIssa &record, const HandoffSettings &settings, const PageSessionInfo &info)
{
    // 6. The page as it is kept.
    if (IsXmlFromTextKind(p.kind))
        p.workingHtml = XmlAnswerFromViewerPage(p.html, p.text);
    // The XML rebuild runs first, so kinds in both lists escape the rebuilt answer, not the
    // browser's text.
    p.page = p.workingHtml;
    if (IsPreformattedKind(p.kind))
        p.page = QStringLiteral("<pre>\r\n") + HtmlEscape(p.workingHtml) + QStringLiteral("\r\n</pre>");
    if (settings.saveUrlAndCookies) {
        p.page += QStringLiteral("\r\n\r\n<!-- URL: ") + MaskPassword(info.lastUrl, info.password)
                  + QStringLiteral(" -->");
        p.page += QStringLiteral("\r\n\r\n<!-- Cookies: ") + MaskPassword(info.lastCookies, info.password)
                  + QStringLiteral(" -->");
    }

    // 7. Keep it; the collected Skylink documents and the program's own log-in page are not.
    p.kept = false;
    // Kinds 20 and 59 and an empty text are never added. AddLoadedPage may still refuse a page
    // with an empty body, which leaves kept false.
    if (p.kind != PageKind::SkyM && p.kind != PageKind::SubmitFormForProgram && !p.page.isEmpty()) {
        if (info.log)
            info.log(QStringLiteral("Добавляем страницу к \"загруженным\""));
        p.kept = AddLoadedPage(record.Pages, p.page, info.lastUrl, info.password);
    }

    // 8. A site that keeps sending pages ends the query.
    ApplyPageLimit(p, record);

    // 9. Page files.
    if (settings.saveLogFiles)
        SaveHtmlLog(info.dataDir, p.page, info.now, info.password);
    // The page limit's result is not checked, so the page files are still written for the page
    // that ended the query. The debug pages get the working html rather than the kept text.
    if (info.debugFlag)
        SaveDebugPages(info.dataDir, p.workingHtml, record.Pages, info.password);
}

} // namespace sdm
