#pragma once
// The program as a query worker: started by the worker pool with /QueryWorker and the
// program's working folder, it owns one browser and runs the query of one account per job
// (request procedure, page hand-off, parsers) exactly as the program does, then answers
// with the record. It reads the catalogue and the options of the working folder and never
// writes a file of the program: log lines, errors and fetched services lists go back in
// messages; the program stores the result in its history.
//
// Jobs arrive on standard input and answers leave on standard output (query/WorkerProtocol.h);
// the real standard output is taken over for the frames, so that nothing the browser or a
// library prints can break the conversation.

#include "app/AppContext.h"
#include "query/WorkerProtocol.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <deque>
#include <memory>

namespace sdm {

class EngineBridge;
class QtMessageRouting;

class QueryWorker : public QObject
{
    Q_OBJECT
public:
    // ctx: workDir and programPath set; the rest is filled here.
    explicit QueryWorker(AppContext &ctx, QtMessageRouting *qtMessages = nullptr, QObject *parent = nullptr);
    ~QueryWorker() override;

    // Loads catalogue and options, says "ready" and serves jobs until told to quit or the
    // program closes the pipe. Returns the exit code.
    int run();

private:
    void onInput();
    void runNext();
    QueryAnswer runJob(const QueryJob &job);
    void send(const QCborMap &message);
    void finish(int code);

    AppContext &m_ctx;
    QtMessageRouting *m_qtMessages;
    std::unique_ptr<EngineBridge> m_engine;
    std::unique_ptr<QSocketNotifier> m_input;
    QTemporaryDir m_scratch;
    int m_out = -1; // the frames' file descriptor
    FrameReader m_reader;
    std::deque<QueryJob> m_jobs;
    bool m_busy = false;
    bool m_quit = false;
    QStringList m_errors;                // Errors.txt lines of the running job
    QVector<OperatorMessage> m_messages; // of the running job
    QString m_options;                   // Options.ini text of the last job that carried one
};

// main() of a worker process; Qt's own messages go to the program's log when routing is given.
int RunQueryWorker(AppContext &ctx, QtMessageRouting *qtMessages = nullptr);

} // namespace sdm
