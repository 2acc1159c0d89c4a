#pragma once
// The hand-off table: which parser reads the pages of each page kind, and what it is handed.
// One built-in table lists every kind that ends in a parser with the parser's name (its key
// in logs and in TParserTable); the parsers the program does not have yet are listed there
// too, so a query that reaches their kinds ends with a clear message instead of waiting for
// the time-out, and a new parser is one line of the table.

#include "accounts/Issa.h"
#include "accounts/PhoneSettings.h"

#include "parsers/BalanceParser_SkylinkSpb.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

namespace sdm {

class IniFile;
class TLogger;

// Which text of the page a kind hands to its parser as TParseInput::page.
enum class TParseSource {
    Html,        // the working html (after the page preparation)
    Text,        // the second text of the page (the document's inner text)
    SavedSource, // the current document as the browser holds it
};

// Everything a parser of the table may read; each parser takes what it needs.
struct TParseInput
{
    QString page;           // by the kind's TParseSource
    QStringList pages;      // the account's Pages
    QString lastUrl;        // LastUrl of the session
    QString alias;          // Alias(N)
    QString workDir;        // the program's data folder
    TCustomOperator custom; // the account's user-defined operator (kind 22)
    QDateTime now;          // the query's clock
};

using TParserFn = std::function<void(const TParseInput &input, TIssa &record)>;

class TParserTable
{
public:
    // The parsers the program has, by name. The Skylink St Petersburg parser keeps the
    // operator's message in the in-memory Options.ini and shows it: it is there only with options.
    static TParserTable BuiltIn(IniFile *options = nullptr, TShowOperatorMessage showMessage = {},
                                TLogger *logger = nullptr);

    void Set(const QString &name, TParserFn fn);
    void Remove(const QString &name);
    // A null function when the program has no parser of that name.
    TParserFn Find(const QString &name) const;
    bool Has(const QString &name) const { return m_parsers.contains(name); }
    QStringList Names() const { return m_parsers.keys(); }

private:
    QHash<QString, TParserFn> m_parsers;
};

// The parser of a page kind, from the built-in table; name is empty for kinds that do not
// parse. A named parser the program does not have yet is missing from BuiltIn().
struct TKindParser
{
    QString name;
    TParseSource source = TParseSource::Html;
    // A second parser that the kind's action also needs (kind 82: the unbilled-calls page).
    QString second;
};

TKindParser ParserOfKind(int kind);

// The message and RequestState of a query that reached a page its program cannot read yet.
QString UnsupportedKindMessage(int kind);
constexpr quint8 kUnsupportedKindState = RequestFailedPassing;

} // namespace sdm
