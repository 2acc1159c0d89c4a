/*
 * Turns each completed page of the query window into the query's next move. Run classifies the
 * page with WhatKindOfFile, lets the MTS Belarus tariffs page and the MTS assistant's late balance
 * extend or change it, and keeps it. Act then hands it to the kind's parser, drives the site's
 * next step or applies the kind's error. The record is copied before Act, and for completion kinds
 * Finish and AfterRequest still run when Act throws; the first exception is raised afterwards.
 * HandoffContextFor builds the context these methods read, and the query's shared state goes
 * through QuerySession's state(), above all QueryDone, LastUrl, PendingError and QueryPagesFrom.
 */
#include "engine/PageHandoffEngine.h"

#include "accounts/OperatorCatalogue.h"
#include "accounts/OperatorHosts.h"
#include "accounts/Options.h"
#include "accounts/UslugiOnStore.h"
#include "engine/EmbeddedBrowser.h"
#include "engine/PageDrivenSteps.h"
#include "handoff/DebugPages.h"
#include "handoff/FinishDocument.h"
#include "handoff/HandoffServices.h"
#include "handoff/PageKinds.h"
#include "handoff/PageSteps.h"
#include "util/DateTime.h"
#include "util/SdmError.h"

#include <QDir>
#include <exception>

namespace sdm {

namespace {

// The record's message, set only when a parser throws and leaves ErrorMsg empty.
const QString kUnrecognisedError = QStringLiteral("Произошла нераспознанная ошибка. Подробности см. в Errors.txt");

// What parsers read of the record's Pages: this query's pages only, so that a parser that
// counts pages from the start does not count the page of an earlier query.
QStringList QueryPages(QuerySession &wb)
{
    const QStringList &pages = wb.Issa().Pages;
    // qBound keeps the start inside the list. With 5 pages, a QueryPagesFrom of 7 gives mid(5), an
    // empty list, and one of -1 gives all 5 pages, so a stale start never reads past the end.
    return pages.mid(qBound(0, wb.state().QueryPagesFrom, int(pages.size())));
}

} // namespace

HandoffContext HandoffContextFor(const TOptions &options, const TMiscOptions &misc, const TOperatorCatalogue &catalogue,
                                 const PhoneSettings &phones, UslugiOnStore *services, HistoryStore *history,
                                 IniFile *optionsIni, const Clock &clock, const QString &workDir, TLogger *logger,
                                 TShowOperatorMessage showMessage)
{
    HandoffContext c(clock);
    c.settings = HandoffSettings::fromOptions(options, misc);
    c.kinds = KindContextFromCatalogue(catalogue);
    c.parsers = TParserTable::BuiltIn(optionsIni, std::move(showMessage), logger);
    c.services = services;
    c.history = history;
    c.dataDir = workDir;
    // The callbacks hold pointers to the account settings and the clock, not copies, which is why
    // both must outlive the context; the averaging options, by contrast, are captured by value as
    // they are read now.
    const PhoneSettings *rows = &phones;
    const GlobalAverageOptions averaging = GlobalAveraging(options);
    c.alias = [rows](int n) { return rows->Alias(n); };
    c.exSetup = [rows](int n) { return rows->row(n).ExSetup; };
    const Clock *today = &clock;
    // The date is read from the clock at each call, so a query after midnight uses the new day's
    // date.
    c.averagePeriodDays
        = [rows, averaging, today](int n) { return rows->AverageDaysForPhone(n, averaging, today->now().date()); };
    return c;
}

PageHandoffEngine::PageHandoffEngine(HandoffContext ctx) : m_ctx(std::move(ctx))
{
    // Run and Act dereference kinds.hosts on every page without a check, so a context without it
    // is refused here.
    if (!m_ctx.kinds.hosts)
        throw SdmError(QStringLiteral("PageHandoffEngine: не заданы адреса сайтов операторов"));
}

QDateTime PageHandoffEngine::Now() const { return m_ctx.clock.now(); }

// The data folder is the context's own when set, then the query's DataFolder setting, then the
// process's current directory.
QString PageHandoffEngine::DataDir(QuerySession &wb) const
{
    if (!m_ctx.dataDir.isEmpty())
        return m_ctx.dataDir;
    if (!wb.Context().settings.DataFolder.isEmpty())
        return wb.Context().settings.DataFolder;
    return QDir::currentPath();
}

bool PageHandoffEngine::NeedServicesRefresh(QuerySession &wb, const QString &login) const
{
    // Without a services store only the option decides. With one, the login's stored state is
    // weighed against now, and a problem the check reports is logged without changing its answer.
    if (!m_ctx.services)
        return ServicesWanted(m_ctx.settings.cbUslugiOn);
    QString problem;
    const bool due = sdm::NeedServicesRefresh(login, m_ctx.settings.cbUslugiOn, *m_ctx.services, Now(), &problem);
    if (!problem.isEmpty())
        wb.LogWB(problem);
    return due;
}

void PageHandoffEngine::ProcessReceiveDocument(QuerySession &wb, const QString &html, const QString &text,
                                               const QString &address)
{
    // Everything Run throws passes through guarded under this name, which the header gives as the
    // prefix of the raised message.
    guarded("TfrmWB.ProcessReceiveDocument", [&] { Run(wb, html, text, address); });
}

void PageHandoffEngine::Run(QuerySession &wb, const QString &html, const QString &text, const QString &address)
{
    TIssa &record = wb.Issa();
    const OperatorHosts &hosts = *m_ctx.kinds.hosts;

    // 1. The kind.
    KindContext kinds = m_ctx.kinds;
    // The catalogue part is a per-page copy, so filling in the query's time-out switch and last
    // html never alters m_ctx.
    kinds.timeOutEnabled = wb.TimeOutEnabled();
    kinds.lastHtml = wb.state().LastHtml;
    const KindResult r = WhatKindOfFile(html, address, kinds);
    ReceivedPage p(html, text, address);
    p.kind = r.kind;
    if (r.hasPendingError)
        p.setPendingError(r.pendingError);
    if (r.setUseProductView2)
        wb.state().UseProductView2 = true;
    wb.LogWB(QStringLiteral("Тип страницы: %1").arg(p.kind));
    // When the classification asks for a fresh fetch, a second's wait comes before the uncached
    // navigation; the current page is still processed below.
    if (!r.navigateNoCache.isEmpty()) {
        wb.Wait(1000);
        wb.NavigateNoCache(r.navigateNoCache, true);
    }

    // 2. The MTS Belarus assistant shows the blocking status on a second page.
    if (WantsMtsBelarusTariffs(p.kind, address, m_ctx.settings.byBlockStatus, hosts))
        AppendMtsBelarusTariffs(wb, p, hosts);

    // 3-4. Permanent errors of the procedures, option-driven kinds.
    DecideKind(p, record, m_ctx.settings, [&] { return NeedServicesRefresh(wb, wb.QueryLogin()); });

    // 5. The MTS assistant's balance arrives after the page.
    if (NeedsMtsDynamicBalance(p.kind, p.html)) {
        // Abandoned leaves without keeping or acting on the page. Scripts off and a missing
        // balance both become the pending-error kind carrying their message, which Act then
        // applies as the query's error.
        switch (WaitForMtsDynamicBalance(wb, p, wb.QueryPassword())) {
        case TDynamicBalance::Abandoned: return;
        case TDynamicBalance::ScriptsOff:
            p.kind = PageKind::PendingErrorKind;
            p.setPendingError(kScriptingOffMessage);
            break;
        case TDynamicBalance::Missing:
            p.kind = PageKind::PendingErrorKind;
            p.setPendingError(kAssistantUnavailableMessage);
            break;
        case TDynamicBalance::Shown: break;
        }
    }

    // 6-9. The page as kept, the page limit, the page files.
    PageSessionInfo info;
    info.lastUrl = wb.state().LastUrl;
    info.lastCookies = wb.state().LastCookies;
    info.password = wb.QueryPassword();
    info.dataDir = DataDir(wb);
    info.now = Now();
    info.debugFlag = DebugFlagExists(info.dataDir);
    info.log = [&wb](const QString &line) { wb.LogWB(line); };
    // PrepareAndKeepPage can set a pending error. Copying it into the state matters because Act's
    // ApplyErrorKind reads the state's PendingError, not the page's.
    PrepareAndKeepPage(p, record, m_ctx.settings, info);
    if (p.hasPendingError)
        wb.state().PendingError = p.pendingError;

    // 10.
    const TIssa before = record;

    // 11-12. The action; the record of a completion kind is completed whatever it did.
    std::exception_ptr error;
    // Act's exception is held rather than raised so that a completion kind is still completed. The
    // first error wins: Act's before Finish's, and Finish's before AfterRequest's.
    try {
        Act(wb, p, before);
    } catch (...) {
        error = std::current_exception();
    }
    // Non-completion kinds skip both calls, and their error, if any, is raised at once below.
    if (IsCompletionKind(p.kind)) {
        try {
            Finish(wb, before);
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
        try {
            wb.AfterRequest();
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    }
    // 13.
    if (error)
        std::rethrow_exception(error);
}

bool PageHandoffEngine::Parse(QuerySession &wb, const ReceivedPage &p)
{
    TIssa &record = wb.Issa();
    // A kind names its parser and, for some kinds, a second one. Both must be registered, which
    // lets Act call the BeeBalance second parser without another check.
    const TKindParser kp = ParserOfKind(p.kind);
    const TParserFn parse = m_ctx.parsers.Find(kp.name);
    if (!parse || (!kp.second.isEmpty() && !m_ctx.parsers.Has(kp.second))) {
        record.ErrorMsg = UnsupportedKindMessage(p.kind);
        record.RequestState = kUnsupportedKindState;
        wb.LogWB(record.ErrorMsg);
        wb.state().QueryDone = true;
        return false;
    }

    TParseInput in;
    // The parser reads the working html, the page's text or the browser's saved source, as the
    // kind's table entry says.
    switch (kp.source) {
    case TParseSource::Html: in.page = p.workingHtml; break;
    case TParseSource::Text: in.page = p.text; break;
    case TParseSource::SavedSource: in.page = wb.Browser().SavedSource(); break;
    }
    in.pages = QueryPages(wb);
    in.lastUrl = wb.state().LastUrl;
    in.alias = m_ctx.alias ? m_ctx.alias(wb.state().CurrentPhoneID) : QString();
    in.workDir = DataDir(wb);
    in.now = Now();
    // Only the custom kind gets the account's custom operator description.
    if (p.kind == PageKind::Custom)
        in.custom = wb.Host().CustomOperator(wb.state().CurrentPhoneID);

    wb.LogWB(QStringLiteral("Разбор страницы: ") + kp.name);
    try {
        parse(in, record);
    } catch (...) {
        // What a failed parser left is no result: the completion keeps the previous one.
        if (record.ErrorMsg.isEmpty())
            record.ErrorMsg = kUnrecognisedError;
        // A state the parser already moved on is left as it is; only idle or running becomes a
        // failed pass. The exception then goes on to Run, which still completes a completion kind.
        if (record.RequestState == RequestIdle || record.RequestState == RequestRunning)
            record.RequestState = RequestFailedPassing;
        throw;
    }
    return true;
}

void PageHandoffEngine::KeepServices(QuerySession &wb, const TIssa &before)
{
    TIssa &record = wb.Issa();
    // Without a store, the record's services fields are put back from before, so a parse cannot
    // replace the last known list.
    if (!m_ctx.services) {
        record.UslugiOn = before.UslugiOn;
        record.UslugiOnText = before.UslugiOnText;
        return;
    }
    KeepServicesAfterParse(record, before, wb.state().LastUrl, wb.QueryLogin(), *m_ctx.services, Now());
}

void PageHandoffEngine::Finish(QuerySession &wb, const TIssa &before)
{
    const int n = wb.state().CurrentPhoneID;
    // The finishing context is built afresh for the current account. Its callbacks let
    // FinishProcessDocument log, end the query and refresh the balance table without knowing the
    // query window.
    FinishContext fc(m_ctx.clock);
    fc.phoneId = n;
    fc.userPhone = wb.Host().UserPhone(n);
    fc.alias = m_ctx.alias ? m_ctx.alias(n) : QString();
    if (m_ctx.exSetup)
        fc.exSetup = m_ctx.exSetup(n);
    fc.nullIsError = m_ctx.settings.nullIsError;
    fc.history = m_ctx.history;
    if (m_ctx.averagePeriodDays)
        fc.averagePeriodDays = m_ctx.averagePeriodDays(n);
    fc.log = [&wb](const QString &line) { wb.LogWB(line); };
    fc.queryDone = [&wb] { wb.state().QueryDone = true; };
    fc.refreshTable = [&wb] { wb.Host().RefreshBalanceTable(); };
    FinishProcessDocument(wb.Issa(), before, fc);
}

void PageHandoffEngine::Act(QuerySession &wb, ReceivedPage &p, const TIssa &before)
{
    using namespace PageKind;
    TIssa &record = wb.Issa();
    const OperatorHosts &hosts = *m_ctx.kinds.hosts;

    // Error kinds end the query before any parser or site step runs.
    if (IsErrorKind(p.kind)) {
        ApplyErrorKind(record, p.kind, wb.state().PendingError);
        wb.LogWB(QStringLiteral("Ошибка: ") + record.ErrorMsg);
        wb.state().QueryDone = true;
        return;
    }

    switch (p.kind) {
    case None:
    case IUrl:
    case ErrorOccurred: return; // the query waits for another page or for its time-out
    case MtsLK:
    case MtsLkAndIp:
    case MtsAssistant:
    case BmTelecom:
        // QueryDone is set only after a successful parse; when Parse returns false it has already
        // ended the query with the unsupported-kind message.
        if (Parse(wb, p)) {
            KeepServices(wb, before);
            wb.state().QueryDone = true;
        }
        return;
    case LightEnter:
    case LightMenu:
    // The kind's own number is the dialogue step handed to the timer.
    case LightInput: StartLightStep(wb, p.kind); return;
    case LightTarif:
        if (Parse(wb, p))
            StartLightStep(wb, LightTarif);
        return;
    case LightLogout: wb.state().QueryDone = true; return;
    case Custom:
        Parse(wb, p); // the completion ends the query whatever the parser found
        return;
    case SmartsOfficeLogin: wb.SubmitSMARTofficeLoginForm(); return;
    case IssaLoginForm:
    case SubmitFormForProgram: wb.SubmitIssa(); return;
    case MtsWelcome: GoToMtsAccountStatus(wb); return;
    case MtsAccountStatus: GoToMtsServices(wb); return;
    case BashLogin: wb.SubmitBashLoginForm(); return;
    case MegafonGo2Page: wb.JS(QStringLiteral("go2Page()")); return;
    case IFon:
        if (Parse(wb, p)) {
            wb.state().QueryDone = true;
            wb.SetCookieValue(QStringLiteral("JSESSIONID"), QStringLiteral("null"), QString());
        }
        return;
    case BeeOldLogin: wb.BeelineSubmitForm(); return;
    // The waiting page is asked for again by the re-request timer, not here.
    case PleaseWait: StartGoToChecking(wb, p.address); return;
    case BeeOldAccount:
        if (Parse(wb, p))
            BeelineExit(wb);
        return;
    case BeeOldSessionEnded:
        // A new session is started and the query ends without parsing anything.
        BeelineNewSession(wb);
        wb.state().QueryDone = true;
        return;
    case BeeEcareLogin:
    case BeeMenu:
    case BeeFilter:
    case BeePrepaidBalance:
    case BeeRefreshedBalance:
    case BeeFinancialInfo:
    case BeeNoBalanceMenu: BeeCorpStep(wb, p.kind, hosts); return;
    case BeeProfile:
        if (Parse(wb, p)) {
            BeeCorpLogout(wb);
            wb.state().QueryDone = true;
        }
        return;
    case BeePrepaidServices:
        if (Parse(wb, p)) {
            KeepServices(wb, before);
            wb.state().QueryDone = true;
        }
        return;
    case BeeBalance:
        if (Parse(wb, p)) {
            // The unbilled-calls page is fetched after the balance parse. It is added to
            // record.Pages before its parser runs, so QueryPages already includes it. When the
            // fetch returns empty (stopped or timed out), that parse is skipped, but the log-out
            // and the end of the query still happen.
            const QString unbilled = FetchBeeUnbilledCalls(wb);
            if (!unbilled.isEmpty()) {
                wb.LogWB(QStringLiteral("Добавляем страницу к \"загруженным\""));
                AddLoadedPage(record.Pages, unbilled, wb.state().LastUrl, wb.QueryPassword());
                TParseInput in;
                in.page = unbilled;
                in.pages = QueryPages(wb);
                in.lastUrl = wb.state().LastUrl;
                m_ctx.parsers.Find(ParserOfKind(p.kind).second)(in, record);
            }
            BeeCorpLogout(wb);
            wb.state().QueryDone = true;
        }
        return;
    default: break;
    }

    // Every other kind with a parser: parse, and the query is done.
    if (!ParserOfKind(p.kind).name.isEmpty() && Parse(wb, p))
        wb.state().QueryDone = true;
}

} // namespace sdm
