#include "app/QtMessageRouting.h"

#include "accounts/Logger.h"

#include <QString>

#include <cstdio>

namespace sdm {
namespace {

// The handler is a plain function: it finds the log here.
TLogger *g_log = nullptr;

void routeMessage(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    // The browser's dump of its graphics set-up (every start without a GPU) is no news.
    if (context.category && qstrcmp(context.category, "qt.webenginecontext") == 0)
        return;
    if (g_log)
        g_log->Log(QStringLiteral("Qt: ") + msg, type == QtCriticalMsg || type == QtFatalMsg);
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", msg.toLocal8Bit().constData());
}

} // namespace

QtMessageRouting::QtMessageRouting() : m_previous(qInstallMessageHandler(routeMessage)) {}

QtMessageRouting::~QtMessageRouting()
{
    g_log = nullptr;
    qInstallMessageHandler(m_previous);
}

void QtMessageRouting::attach(TLogger *log) { g_log = log; }

} // namespace sdm
