#pragma once
// The display-free steps of ProcessReceiveDocument. The session runs them in this order:
//   1. WhatKindOfFile (WhatKindOfFile.h)            -> ReceivedPage::kind
//   2. the MTS Belarus extra page (browser; WantsMtsBelarusTariffs in PageSteps.h)
//   3-4. DecideKind                                  permanent error, option-driven kinds
//   5. the MTS assistant's dynamic balance (browser; NeedsMtsDynamicBalance in PageSteps.h)
//   6-9. PrepareAndKeepPage                          page text, keeping, page limit, debug files
//   10-13. the action of the kind (parser dispatch), then, for completion kinds,
//          FinishProcessDocument (FinishDocument.h) and AfterRequest.
// Error kinds are acted on with ApplyErrorKind (PageKinds.h).

#include "accounts/Issa.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace sdm {

struct TOptions;
struct TMiscOptions;

// The settings the hand-off reads.
struct HandoffSettings
{
    bool saveUrlAndCookies = false;          // Debug/SaveUrlAndCookies
    bool saveLogFiles = false;               // Debug/SaveLogFiles
    bool byBlockStatus = false;              // Hidden/ByBlockStatus
    bool mtsGetBalanceFromFirstPage = false; // cbMTSGetBalanceFromFirstPage
    bool beelineOnlyBalance = false;         // cbBeelineOnlyBalance
    int cbUslugiOn = 0;                      // column key: 0 off, 1 checked, 2 greyed
    bool nullIsError = true;                 // cbNullIsError

    static HandoffSettings fromOptions(const TOptions &options, const TMiscOptions &misc);
};

// One completed page on its way through the hand-off.
struct ReceivedPage
{
    QString html;    // page text (outer HTML, or the saved source)
    QString text;    // second text (inner text), or the same as html
    QString address; // the page's address, or a request procedure's tag
    QString workingHtml;
    int kind = 0;
    // The text that kind 88 reports; the session keeps it as its PendingError.
    bool hasPendingError = false;
    QString pendingError;
    QString page; // the text kept in Pages (after step 6)
    bool kept = false;

    ReceivedPage(QString html, QString text, QString address);
    void setPendingError(const QString &message);
};

// The text of a page that a request procedure hands over to end the query with its own
// message: html is exactly this, text is the message.
extern const QString kPermanentErrorPage; // "PermanentError"

// Kept entries of Pages after which the query ends (the 16th ends it).
constexpr int kMaxKeptPages = 15;

// Steps 3 and 4: a permanent error page becomes kind 88 (RequestState 3); the MTS assistant
// and Beeline prepaid kinds change with the options. servicesDue is asked only where a kind
// depends on it (NeedServicesRefresh of the query's login).
void DecideKind(ReceivedPage &p, TIssa &record, const HandoffSettings &settings,
                const std::function<bool()> &servicesDue);

// What the page preparation needs of the query session.
struct PageSessionInfo
{
    QString lastUrl;
    QString lastCookies;
    QString password; // the account's password: masked in every comment and file
    QString dataDir;  // the program's data folder (the working directory)
    QDateTime now;    // the query clock's time, for the time-stamped page file
    bool debugFlag = false;
    std::function<void(const QString &)> log; // the activity log (LogWB)
};

// Steps 6 to 9: the working html (an XML answer rebuilt from the viewer page for the
// XML-from-text kinds), the kept page (preformatted kinds escaped in <pre>, the address and
// cookie comments when wanted), keeping it in Pages, the 15-page limit, the page files.
// Raises file errors of the page files with their routine names.
void PrepareAndKeepPage(ReceivedPage &p, TIssa &record, const HandoffSettings &settings, const PageSessionInfo &info);

// Keeps a page text in Pages: nothing for a page with an empty body ("<body></body>", any
// letter case); otherwise the text, "\n\r\n\r" and "<!-- " + the address + " -->", the
// password masked in the address. Returns whether an entry was added.
bool AddLoadedPage(QStringList &pages, const QString &page, const QString &lastUrl,
                   const QString &password = QString());

// The 16th kept entry ends the query: kind 88 with the page-limit text, RequestState 3.
bool ApplyPageLimit(ReceivedPage &p, TIssa &record);
extern const QString kTooManyPagesMessage;

} // namespace sdm
