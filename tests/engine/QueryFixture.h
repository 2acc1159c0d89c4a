#pragma once
// A query window's surroundings for the engine tests: one account, a catalogue entry, an
// activity log and Errors.txt in a temporary folder, a hand-off seam that a test fills with
// what it needs, and the program's request choice, which a test may take over.

#include "accounts/Logger.h"
#include "accounts/OperatorCatalogue.h"
#include "accounts/OperatorHosts.h"
#include "engine/QuerySession.h"
#include "engine/RequestIssa.h"
#include "support/FixedClock.h"
#include "support/OperatorSimulator.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"
#include "util/Wait.h"

#include <QFile>
#include <functional>
#include <memory>

namespace sdmtest {

class TestHost : public sdm::TQueryHost
{
public:
    sdm::IssaArray issas;
    sdm::TIssaUrlInfo entry;
    QString login = QStringLiteral("9001112233");
    QString password = QStringLiteral("demo");
    QString region = QStringLiteral("ТЕСТ");
    sdm::TCustomOperator custom;
    QStringList hintStatuses;
    int siteDidNotAnswer = 0; // times the query said its site did not answer

    sdm::TIssa &Issa(int n) override { return issas[n]; }
    sdm::TIssaUrlInfo IssaUrlForPhone(int) override { return entry; }
    QString UserPhone(int) override { return login; }
    QString Password(int) override { return password; }
    QString Region(int) override { return region; }
    sdm::TCustomOperator CustomOperator(int) override { return custom; }
    void SetTrayHintStatus(const QString &text) override { hintStatuses << text; }
    void SiteDidNotAnswer() override { ++siteDidNotAnswer; }
};

class TestHandoff : public sdm::PageHandoffSink
{
public:
    std::function<void(sdm::QuerySession &, const QString &, const QString &, const QString &)> onPage;
    QStringList addresses;
    void ProcessReceiveDocument(sdm::QuerySession &wb, const QString &html, const QString &text,
                                const QString &address) override
    {
        addresses << address;
        if (onPage)
            onPage(wb, html, text, address);
    }
};

// The program's request choice (TRequestIssa) over a catalogue of the query's operator
// hosts, as they are when the query starts.
class TestProcedures : public sdm::TRequestProcedures
{
public:
    // Runs first; returning true means the test started the request itself, false leaves
    // it to the program's choice.
    std::function<bool(sdm::QuerySession &)> start;

    void StartRequest(sdm::QuerySession &wb) override
    {
        if (start && start(wb))
            return;
        m_catalogue = std::make_unique<sdm::TOperatorCatalogue>(wb.Context().hosts);
        m_catalogue->unical_ChangeStaticOperators();
        sdm::TProcedureContext pctx;
        pctx.catalogue = m_catalogue.get();
        m_procedures = std::make_unique<sdm::TRequestIssa>(pctx);
        m_procedures->StartRequest(wb);
    }

private:
    std::unique_ptr<sdm::TOperatorCatalogue> m_catalogue;
    std::unique_ptr<sdm::TRequestIssa> m_procedures;
};

struct QueryFixture
{
    TempWorkDir work;
    sdm::RunFlags flags;
    sdm::TEngineState state;
    sdm::OperatorHosts hosts;
    std::unique_ptr<sdm::TLogger> log;
    std::unique_ptr<sdm::TErrorLog> errors;
    TestHost host;
    TestHandoff handoff;
    TestProcedures procedures;
    sdm::FixedClock clock{QDateTime(QDate(2026, 12, 12), QTime(10, 0))};
    sdm::TQueryContext ctx{flags, state, hosts, procedures, clock};

    QueryFixture()
    {
        log = std::make_unique<sdm::TLogger>(work.file(QStringLiteral("Saldomir.log.txt")), true);
        errors = std::make_unique<sdm::TErrorLog>(work.file(QStringLiteral("Errors.txt")));
        ctx.log = log.get();
        ctx.errors = errors.get();
        ctx.handoff = &handoff;
        ctx.settings.DataFolder = work.path();
    }

    // A catalogue entry whose log-in page is on the simulator.
    void setEntry(const QString &shortName, const QString &loginUrl, const QString &loginName = QStringLiteral("login"),
                  const QString &passwName = QStringLiteral("password"), const QString &loginStr = QString())
    {
        host.entry = sdm::TIssaUrlInfo();
        host.entry.ShortName = shortName;
        host.entry.LongName = QStringLiteral("Тестовый оператор");
        host.entry.LoginURL = loginUrl;
        host.entry.LoginName = loginName;
        host.entry.PasswName = passwName;
        host.entry.LoginStr = loginStr;
    }

    QString activityLog() const { return readText(work.file(QStringLiteral("Saldomir.log.txt"))); }
    QString errorsTxt() const { return readText(work.file(QStringLiteral("Errors.txt"))); }

    static QString readText(const QString &path)
    {
        QString text;
        return sdm::readTextFile(path, &text) ? text : QString();
    }
};

} // namespace sdmtest
