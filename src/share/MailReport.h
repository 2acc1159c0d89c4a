#pragma once
// The balance report sent by mail: which accounts it lists and the texts of its three body
// formats, built without sending; and the sending of it after a round, at the daily time
// and from the settings window's test button.

#include "app/AppContext.h"

#include <QObject>
#include <QStringList>
#include <functional>

namespace sdm {

// Returned when only marked accounts are asked for and none is marked.
extern const char *const kNoMarkedPhonesText;
// Written before a send error in Errors.txt.
extern const char *const kMailNotSentPrefix;
// The settings window's information box after a test mail went out.
extern const char *const kTestMailSentText;

struct MailReport
{
    QString error;          // the reason nothing is sent, for the caller to show
    QStringList htmlLines;  // the small HTML table, a complete page
    QStringList plainLines; // "name: balance" per account
    int accounts = 0;       // accounts listed; 0: nothing to send, and no error
};

// The report of the monitored accounts by the options given (the ones being edited in the
// settings window for a test).
MailReport BuildMailReport(const AppContext &ctx, const TOptions &o, bool onlyMarked);

// "Balance dd-mm-yy hh-nn".
QString MailSubject(const QDateTime &now);

// What is mailed: the body's lines and whether they are HTML.
struct MailBody
{
    QStringList lines;
    bool html = false;
};
// The body of the chosen format. The full format is the information page without its
// first line (the XML declaration); `infoPage` builds it.
MailBody ChooseMailBody(const MailReport &report, const TOptions &o, const std::function<QString()> &infoPage);

// Where the sending runs from and what it may use beside the context.
struct MailChannel
{
    QObject *context = nullptr;        // the callbacks run in its thread; dropped when it is gone
    std::function<QString()> infoPage; // the web server's information page
    QString caFile;                    // certificates to trust beside the system's
};

using MailDone = std::function<void(const QString &error)>;

// The work of RequestCycleHooks::sendMail: the report by the current options, sent in the
// background; every failure goes to Errors.txt. `done` (optional) is told the outcome.
void SendBalanceInfoToMail(AppContext &ctx, bool onlyMarked, const MailChannel &channel, MailDone done = {});

// The settings window's test with the options as edited; `done` gets an empty text on
// success or the reason. Send failures also go to Errors.txt.
void SendTestMail(AppContext &ctx, const TOptions &o, const MailChannel &channel, MailDone done);

} // namespace sdm
