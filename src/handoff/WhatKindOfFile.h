#pragma once
// Classification of a completed page into its page kind.

#include <QString>
#include <functional>

namespace sdm {

class OperatorHosts;
class TOperatorCatalogue;

// What the classification reads besides the page: the site marks, the built-in catalogue
// entries it compares addresses with, and the query's state.
struct KindContext
{
    const OperatorHosts *hosts = nullptr; // required
    // LoginURL of the built-in catalogue entry with this ShortName ("iFon", "MgfML"); empty
    // when there is none.
    std::function<QString(const QString &shortName)> entryLoginUrl;
    // ShortName of the built-in Beeline corporate entry.
    QString beeCorpShortName = QStringLiteral("BeeС");
    bool timeOutEnabled = true; // the query's time-out has not fired
    QString lastHtml;           // text of the last completed page
};

struct KindResult
{
    int kind = 0;
    // Set by the rules that choose kind 88 with a text of their own.
    bool hasPendingError = false;
    QString pendingError;
    // The MTS assistant of this account lists its services on "product-2-view.aspx".
    bool setUseProductView2 = false;
    // The Skylink Kuban statistics site asked for its balance page: the engine waits a
    // second and navigates there with the no-cache parameter.
    QString navigateNoCache;
};

// The site marks and entries of the catalogue (which must outlive the context); the query's
// state is the caller's to fill.
KindContext KindContextFromCatalogue(const TOperatorCatalogue &catalogue);

// The page kind of a page. Rules raise nothing of their own; an error is re-raised as
// "TfrmWB.WhatKindOfFile -- > " + message.
KindResult WhatKindOfFile(const QString &html, const QString &address, const KindContext &ctx);

} // namespace sdm
