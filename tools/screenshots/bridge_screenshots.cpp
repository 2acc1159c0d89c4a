// Renders the program's browser windows for the README, against the demo operator site: the
// plug-in editor after a run of the example plug-in and its results report, the pages that
// run kept in the loaded-pages viewer, and the personal cabinet logged in. Offscreen.
// Usage: sdm_bridge_screenshots <working folder> <output folder> <demo site address>
#include "app/AppContext.h"
#include "face/editor/PluginEditorWindow.h"
#include "face/editor/PluginMessageWindow.h"
#include "program/CabinetWindow.h"
#include "program/LoadedPagesWindow.h"
#include "program/PluginTestRunner.h"
#include "util/Cp1251.h"
#include "util/SdmError.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWebEngineView>

#include <cstdio>

namespace {

bool save(QWidget *w, const QString &path)
{
    if (!w || !w->grab().toImage().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// Lets the browser paint what it has loaded.
void settle(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: sdm_bridge_screenshots <working folder> <output folder> <demo site address>\n");
        return 2;
    }
    sdm::AppContext ctx;
    ctx.programPath = QCoreApplication::applicationFilePath();
    ctx.workDir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + QLatin1Char('/');
    const QString out = QDir(QString::fromLocal8Bit(argv[2])).absolutePath() + QLatin1Char('/');
    const QString site = QString::fromLocal8Bit(argv[3]);
    QDir().mkpath(out);
    ctx.optionsIni.setFileName(ctx.path(QStringLiteral("Options.ini")));
    ctx.optionsIni.load();
    sdm::LoadOptions(ctx);
    bool ok = true;

    // The editor with the example plug-in, run for one of the demo site's accounts.
    const QString example = sdm::fromCp1251([] {
        QFile f(QStringLiteral(SALDOMIR_SOURCE_DIR "/plugins/examples/get_balance.jssdm"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }());
    const QString pluginPath = ctx.path(QStringLiteral("get_balance.jssdm"));
    {
        QFile f(pluginPath);
        if (example.isEmpty() || !f.open(QIODevice::WriteOnly)
            || f.write(sdm::toCp1251(QString(example).replace(QStringLiteral("http://127.0.0.1:19780"), site))) < 0) {
            std::fprintf(stderr, "cannot prepare the example plug-in\n");
            return 1;
        }
    }
    QString page;
    QString report;
    {
        auto *browser = new sdm::EnginePluginTestBrowser(ctx);
        sdm::TfrmCreateEditPlugin editor(ctx.optionsIni, ctx.workDir, std::unique_ptr<sdm::PluginTestBrowser>(browser));
        editor.resize(1100, 820);
        editor.show();
        editor.loadPlugin(pluginPath);
        editor.findChild<QLineEdit *>(QStringLiteral("edLogin"))->setText(QStringLiteral("9004445566"));
        editor.findChild<QPushButton *>(QStringLiteral("bnStartStop"))->click();
        settle(1500);
        auto *shown = editor.findChild<sdm::PluginMessageWindow *>(QStringLiteral("frmReport"));
        ok &= save(&editor, out + QStringLiteral("plugin-editor.png"));
        ok &= save(shown, out + QStringLiteral("plugin-report.png"));
        page = browser->outerHtml();
        if (shown) {
            report = shown->html();
            shown->close();
        }
        QFile::remove(pluginPath);
    }

    // The pages that run kept, in the viewer that runs no script and loads nothing.
    {
        sdm::TfrmLoadedPages pages(ctx);
        pages.resize(900, 600);
        pages.setPages(QStringLiteral("Загруженная информация по телефону № 9004445566"), {page, report});
        pages.show();
        pages.showPage(1); // the account page, not the report
        settle(1500);
        ok &= save(&pages, out + QStringLiteral("loaded-pages.png"));
    }

    // The personal cabinet, logged in on the demo site.
    {
        QTemporaryDir profile;
        sdm::CabinetBrowser cabinet(profile.path(), QStringLiteral("Интернет-служба: Основной"));
        cabinet.resize(1000, 650);
        cabinet.show();
        sdm::TGoToIssaRec r;
        r.URL = site + QStringLiteral("/demo/login.html");
        r.LoginField = QStringLiteral("login");
        r.PasswordField = QStringLiteral("password");
        r.Script = QStringLiteral("document.forms.LoginForm.submit()");
        bool done = false;
        cabinet.logIn(QString(), r, QStringLiteral("9001112233"), QStringLiteral("demo"),
                      [&done](const QString &) { done = true; });
        QDeadlineTimer deadline(30000);
        while (!done && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        settle(2500);
        ok &= save(&cabinet, out + QStringLiteral("cabinet.png"));
    }
    return ok ? 0 : 1;
}
