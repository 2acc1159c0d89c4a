#pragma once
// The page hand-off of the query window: every completed page is classified, kept, and
// either handed to the operator's parser (then the record is completed), used for the next
// step of the site, or turned into the query's error.

#include "accounts/PhoneSettings.h"
#include "engine/QuerySession.h"
#include "handoff/PageHandoff.h"
#include "handoff/WhatKindOfFile.h"
#include "query/HandoffTable.h"

#include <QString>
#include <functional>

namespace sdm {

class Clock;
class IniFile;
class PhoneSettings;
class TLogger;
class TOperatorCatalogue;
class HistoryStore;
class UslugiOnStore;
struct TMiscOptions;
struct TOptions;

// What the hand-off reads of the program besides the query window.
struct HandoffContext
{
    explicit HandoffContext(const Clock &clock) : clock(clock) {}

    HandoffSettings settings;
    // Site marks and the catalogue entries the classification compares with (hosts required;
    // KindContextFromCatalogue fills it). The query's own state is filled per page.
    KindContext kinds;
    TParserTable parsers = TParserTable::BuiltIn();
    // "UslugiOn.ini"; null: services lists are not kept and the record keeps its last list.
    UslugiOnStore *services = nullptr;
    // The history store; null while history is off.
    HistoryStore *history = nullptr;
    const Clock &clock; // the program's clock; it must outlive the hand-off
    // Per account N: Alias(N), the account's corrections and switches, its averaging period.
    std::function<QString(int n)> alias;
    std::function<TExSetupPhone(int n)> exSetup;
    std::function<int(int n)> averagePeriodDays;
    // The program's data folder (page files, debug flag); the query's data folder when empty.
    QString dataDir;
};

// The hand-off context of the running program: its options, catalogue and account settings,
// the services store, the history store (null while off) and the in-memory Options.ini.
// Every object given must outlive the hand-off.
HandoffContext HandoffContextFor(const TOptions &options, const TMiscOptions &misc, const TOperatorCatalogue &catalogue,
                                 const PhoneSettings &phones, UslugiOnStore *services, HistoryStore *history,
                                 IniFile *optionsIni, const Clock &clock, const QString &workDir,
                                 TLogger *logger = nullptr, TShowOperatorMessage showMessage = {});

class PageHandoffEngine : public PageHandoffSink
{
public:
    explicit PageHandoffEngine(HandoffContext ctx);

    // Steps 1 to 13 of the hand-off. Raises "TfrmWB.ProcessReceiveDocument -- > " + message,
    // after the record of a completion kind has been completed.
    void ProcessReceiveDocument(QuerySession &wb, const QString &html, const QString &text,
                                const QString &address) override;

    HandoffContext &Context() { return m_ctx; }

    // Completes the query's record the way a parsed page is completed (a plug-in that filled
    // the record itself); before is the record as it was before.
    void FinishRecord(QuerySession &wb, const TIssa &before) { Finish(wb, before); }

    // NeedServicesRefresh of a login: the services pages are due.
    bool NeedServicesRefresh(QuerySession &wb, const QString &login) const;

private:
    void Run(QuerySession &wb, const QString &html, const QString &text, const QString &address);
    void Act(QuerySession &wb, ReceivedPage &p, const TIssa &before);
    // Runs the kind's parser; false (and the query ended with the unsupported-kind message)
    // when the program has no parser for the kind.
    bool Parse(QuerySession &wb, const ReceivedPage &p);
    void KeepServices(QuerySession &wb, const TIssa &before);
    void Finish(QuerySession &wb, const TIssa &before);
    QString DataDir(QuerySession &wb) const;
    QDateTime Now() const;

    HandoffContext m_ctx;
};

} // namespace sdm
