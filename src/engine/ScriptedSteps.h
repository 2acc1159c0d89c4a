#pragma once
// The steps the scripted request procedures are written in: open a page and wait for it,
// run a script that loads the next page, fill a form field, keep a page in the account's
// Pages, test whether the query may go on, and hand the pages over.

#include "engine/EmbeddedBrowser.h"
#include "engine/QuerySession.h"
#include "query/QueryText.h"
#include "util/Wait.h"

#include <QCoreApplication>

namespace sdm {

class TSteps
{
public:
    enum class Open {
        NoCache, // NavigateNoCache with the cache-defeating parameter
        NoParam, // NavigateNoCache without it
        Plain,   // the plain form of NavigateNoCache
    };

    explicit TSteps(QuerySession &wb) : wb(wb) {}

    void open(const QString &address, Open mode = Open::NoCache)
    {
        wb.state().DocumentLoaded = false;
        if (mode == Open::Plain)
            wb.NavigateNoCache(address);
        else
            wb.NavigateNoCache(address, mode == Open::NoCache);
        wb.WaitForDocument();
    }

    void run(const QString &script)
    {
        wb.state().DocumentLoaded = false;
        wb.JS(script);
        wb.WaitForDocument();
    }

    // A script template with one "%s".
    void fill(const QString &templ, const QString &value) { wb.JSFormat(templ, {value}); }

    // The page as the browser holds it.
    void keep() { keep(wb.Browser().SavedSource()); }
    void keepDocument() { keep(wb.Browser().DocumentOuterHtml()); }
    void keepBody() { keep(wb.Browser().BodyOuterHtml()); }
    void keep(const QString &text) { wb.AddLoadedPage(wb.Issa().Pages, text); }

    // The query may go on: not stopped, not timed out, no page failed to load, the
    // program not ending.
    bool guard() const
    {
        return !wb.StopRequested() && wb.TimeOutEnabled() && !wb.state().FailedLoad && !wb.Context().flags.terminating
               && !QCoreApplication::closingDown();
    }

    void handoff(const QString &tag, const QString &html = QString(), const QString &text = QString())
    {
        wb.ProcessReceiveDocument(html, text, tag);
    }

    void wait(int ms) { wb.Wait(ms); }
    void log(const QString &text) { wb.LogWB(text); }

    QString login() const { return ScriptLogin(wb.QueryLogin()); }
    QString password() const { return ScriptText(wb.QueryPassword()); }

    QuerySession &wb;
};

} // namespace sdm
