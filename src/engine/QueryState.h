#pragma once
// What one query of the query window knows about itself while it runs. The request
// procedures, the log-in forms, the page-driven steps and the page hand-off all read and
// write it through QuerySession::state(); the session replaces it with a fresh one when a
// query starts. The names are the ones the logs and the procedures use.

#include "accounts/OperatorCatalogue.h"

#include <QHash>
#include <QString>

namespace sdm {

struct QueryState
{
    // The account's position N. Set when the query starts; read by everything that touches
    // the account record (Issa(), the hand-off, the document-complete handlers).
    int CurrentPhoneID = 0;
    // Entries of the record's Pages from before this query (the page the request cycle
    // leaves from the previous round): the record keeps them, parsers get what follows.
    // Set when the query starts; read by the hand-off.
    int QueryPagesFrom = 0;
    // The catalogue entry with the account's login and password. Set when the query starts;
    // read by the request choice, the procedures, the log-in forms and the masking of logs.
    TIssaUrlInfo QueryEntry;
    // The query is over. Written by the procedures, the hand-off (completion, error kinds),
    // a failed load and a failing document handler; the session's wait for the query ends
    // on it.
    bool QueryDone = false;
    // A document completed (or a download or a failed load ended) since someone cleared it.
    // Cleared by whoever navigates and then waits; set by the document-complete, download
    // and load-failure handlers; WaitForDocument waits for it.
    bool DocumentLoaded = false;
    // The last completed document, its address and the cookies at that moment. Written by
    // the document-complete, download and load-failure handlers; read by the procedures,
    // the log-in forms, the page-driven steps and the hand-off.
    QString LastHtml;
    QString LastUrl;
    QString LastCookies;
    // The error text a page of the error kind 88 reported. Written by the hand-off when it
    // classifies a page; read by the hand-off when an error kind ends the query.
    QString PendingError;
    // The step of the light (dialogue) site the dialogue timer runs next. Written by the
    // hand-off when a page of kinds 15 to 18 arrives; read by the page-driven steps.
    quint8 LightStep = 15;
    // Where re-requests of the dialogue site go. Written by the request choice (the log-in
    // address); read by the page-driven steps.
    QString BaseUrl;
    // The services page of the second product view. Written by the hand-off when it
    // recognises that view (cleared by the request start); read by the page-driven steps.
    bool UseProductView2 = false;
    // The query's time-out fired. Written by the time-out timer; read by the tests and logs.
    bool TimeoutFlag = false;
    // A page that failed to load ended the query: nothing more goes to the parsers. Written
    // by the load-failure handler; read by the hand-off entry and the scripted steps.
    bool FailedLoad = false;
    // How often each log-in routine has posted the password in this query. Written and read
    // by the log-in forms: a form that comes back after two posts ends the query.
    QHash<QString, int> PasswordPosts;
    // That page failed for want of a connection to the site (refused, reset, no answer, no
    // such host). Written by the load-failure handler; read when the query ends.
    bool NoConnection = false;
    // The error status (400 and above) the site sent with the top document at HttpErrorUrl.
    // Written when the browser reports it, just before that document completes; read and
    // cleared by the document-complete handler.
    int HttpErrorStatus = 0;
    QString HttpErrorUrl;
};

} // namespace sdm
