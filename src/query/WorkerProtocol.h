#pragma once
// The conversation between the program and a query worker: the program itself started as
// a worker owns one browser and runs the query of one account at a time; the program keeps
// the accounts, the files and the history and hands each query over as a job.
//
// Transport: the worker's standard input (jobs) and standard output (answers). Every
// message is one frame: a 4-byte big-endian length, then that many bytes of a CBOR map.
// Every map carries "v" (the protocol version, kWorkerProtocolVersion) and "type":
//
//   worker -> program  "ready"   {pid}                      once, when the browser is up
//   program -> worker  "job"     QueryJob                   one query
//   worker -> program  "log"     {line, error}              a line of the activity log, as it happens
//   worker -> program  "deadline" {ms}                      the running query's time-out was set anew:
//                                                           it now ends ms from now
//   worker -> program  "answer"  QueryAnswer                the query is over
//   program -> worker  "stop"    {}                         stop the running query (user's stop)
//   program -> worker  "quit"    {}                         end after the running query
//
// Maps are keyed by field names; a reader ignores keys it does not know and takes the
// default for a key that is missing, so that a field added later does not break the other
// side within one version. A change in meaning raises the version; a frame of another
// version is refused. Nothing here is logged: a job carries the account's password.

#include "accounts/Issa.h"
#include "accounts/PhoneSettings.h"
#include "util/IniFile.h"

#include <QByteArray>
#include <QCborMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace sdm {

constexpr int kWorkerProtocolVersion = 1;
// A frame longer than this is garbage, not a message (kept pages of one query are far less).
constexpr qint64 kMaxWorkerFrameBytes = 64 * 1024 * 1024;
// Read as values, a frame costs memory per item, not per byte: a frame holding more items
// or deeper containers than any message needs is refused before it is read.
constexpr qint64 kMaxWorkerFrameItems = 100000;
constexpr int kMaxWorkerFrameDepth = 16;

// One account's query as the program hands it to a worker.
struct QueryJob
{
    quint64 id = 0; // unique per program run; the answer must name it
    int n = 0;      // the account's row
    int pauseMs = 0;
    TIssa record;      // as the program holds it, with the pages of the previous round
    TPhoneSetting row; // the account's settings row, password in plain text
    // The services pages are due for this login (the program reads UslugiOn.ini).
    bool servicesDue = false;
    // The balance table is on the screen as the query is handed out (a plug-in's
    // request.infoWindowVisible).
    bool infoWindowVisible = false;
    // Options.ini as the program holds it now (its settings may have changed since the
    // worker started); empty: the worker keeps what it has.
    QString options;
};

// A services list the worker's query fetched: the program writes it to UslugiOn.ini.
struct ServicesWrite
{
    QString login;
    QString text;
    double time = 0; // OLE date of the fetch
};

// The end of a query: the record as the query left it (Success, ErrorMsg, RequestState,
// the parsed fields, Pages), the lines for Errors.txt and the services lists to keep. The
// program stores the result in the history; the worker never writes the program's files.
// A value of Options.ini the query changed (a parser keeps what it showed the user there).
struct OptionWrite
{
    QString section;
    QString key;
    QString value;
};

// A message of the operator that a parser wants the user to see.
struct OperatorMessage
{
    QString title;
    QString text;
};

struct QueryAnswer
{
    quint64 id = 0;
    int n = 0;
    TIssa record;
    QStringList errors;
    QVector<ServicesWrite> services;
    QVector<OptionWrite> optionWrites;
    QVector<OperatorMessage> messages;
    int loadedPages = 0; // pages the browser completed for this query
    // The query ended because its site did not answer: its time-out fired, or no connection
    // to the site could be made. The program skips a site that keeps doing so.
    bool siteSilent = false;
};

// The values of `after` that are new or differ from `before`, in the file's order.
QVector<OptionWrite> ChangedOptions(const IniFile &before, const IniFile &after);

// Frames.
QByteArray encodeFrame(const QCborMap &message);

// Collects bytes as they arrive and hands out whole messages. After a fault (a frame too
// long or beyond the item caps, bytes that are no CBOR map, another version) it stays failed: the stream cannot be
// trusted to find the next frame.
class FrameReader
{
public:
    void append(const QByteArray &bytes);
    // The next whole message, or nothing when none is complete (or the stream failed).
    std::optional<QCborMap> next();
    bool failed() const { return !m_error.isEmpty(); }
    const QString &error() const { return m_error; }
    // Bytes waiting for the rest of their frame.
    qint64 pending() const { return m_buffer.size(); }

private:
    QByteArray m_buffer;
    QString m_error;
};

// Messages.
QString messageType(const QCborMap &message);
QCborMap message(const QString &type);

QCborMap encodeJob(const QueryJob &job);
// Raises SdmError when the map is no job.
QueryJob decodeJob(const QCborMap &message);
QCborMap encodeAnswer(const QueryAnswer &answer);
QueryAnswer decodeAnswer(const QCborMap &message);

// The record as a map of its fields (every field, by name) and back.
QCborMap encodeIssa(const TIssa &issa);
TIssa decodeIssa(const QCborMap &map);

} // namespace sdm
