// Renders the program's face for the README: the tray icon (as the tray shows it and
// enlarged), its menu, the hint, the balance table, the history and settings windows and a
// balloon, from the accounts and the
// history of a working folder (the demo folder after a round). Offscreen; no tray needed.
// Usage: sdm_screenshots <working folder> <output folder>
#include "app/AppContext.h"
#include "face/history/HistoryWindow.h"
#include "face/settings/SetupWindow.h"
#include "face/table/BalanceCells.h"
#include "face/table/BalanceTableWindow.h"
#include "face/tray/Balloon.h"
#include "face/tray/TrayHint.h"
#include "face/tray/TrayIcon.h"
#include "util/SdmError.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QTableView>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

bool save(const QImage &image, const QString &path)
{
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// The icon on a tray-coloured strip, as a user sees it, beside an enlargement.
QImage trayPicture(const QImage &icon)
{
    const int zoom = 8;
    QImage out(24 + 16 * zoom + 16, 16 * zoom + 8, QImage::Format_ARGB32);
    out.fill(QColor(0x30, 0x34, 0x3a));
    QPainter p(&out);
    p.drawImage(QPoint(4, (out.height() - 16) / 2), icon);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QRect(24 + 8, 4, 16 * zoom, 16 * zoom), icon);
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: sdm_screenshots <working folder> <output folder>\n");
        return 2;
    }
    sdm::AppContext ctx;
    ctx.programPath = QCoreApplication::applicationFilePath(); // the activity log goes beside it
    ctx.workDir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + QLatin1Char('/');
    const QString out = QDir(QString::fromLocal8Bit(argv[2])).absolutePath() + QLatin1Char('/');
    QDir().mkpath(out);
    try {
        sdm::InitCommon(ctx);
        sdm::LoadCatalogueAndAccounts(ctx);
        sdm::LoadOptions(ctx);
        sdm::LoadHistoryIntoRecords(ctx);
    } catch (...) {
        std::fprintf(stderr, "%s\n", qPrintable(sdm::currentExceptionMessage()));
        return 1;
    }

    bool ok = true;
    sdm::TrayIcon tray(ctx, [] { return true; });
    tray.UpdateTray();
    ok &= save(trayPicture(tray.currentImage()), out + QStringLiteral("tray-icon.png"));

    tray.refreshMenu();
    QMenu *menu = tray.menu();
    menu->popup(QPoint(200, 200));
    ok &= save(menu->grab().toImage(), out + QStringLiteral("tray-menu.png"));
    menu->hide();

    sdm::TrayHint hint(ctx);
    hint.SetInfoTrayTip();
    hint.ShowAtPoint(QPoint(600, 500));
    ok &= save(hint.grab().toImage(), out + QStringLiteral("tray-hint.png"));
    hint.HideHint();

    sdm::WindowOpeners openers;
    sdm::BalanceTableWindow table(ctx, nullptr, openers);
    table.refreshAll();
    table.resize(900, 220);
    table.show();
    QApplication::processEvents();
    ok &= save(table.grab().toImage(), out + QStringLiteral("balance-table.png"));

    // The history window: the first account's stored results, then every account's balance.
    sdm::ShowHistoryForPhone(ctx, 1, &table);
    auto *history = table.findChild<sdm::TfrmHistoryPhone *>();
    if (history) {
        history->resize(900, 420);
        QApplication::processEvents();
        ok &= save(history->grab().toImage(), out + QStringLiteral("history-table.png"));
        history->openFor(0);
        QApplication::processEvents();
        ok &= save(history->grab().toImage(), out + QStringLiteral("history-balances.png"));
        history->close();
    } else {
        std::fprintf(stderr, "the history window did not open\n");
        ok = false;
    }

    // The settings window: the account rows and the connection page.
    {
        sdm::TfrmSetup setup(ctx, {});
        setup.loadFromProgram(); // as the program does before every showing
        setup.resize(900, 560);
        setup.show();
        QApplication::processEvents();
        ok &= save(setup.grab().toImage(), out + QStringLiteral("settings-phones.png"));
        setup.showPage(sdm::SetupPage::Connection);
        QApplication::processEvents();
        ok &= save(setup.grab().toImage(), out + QStringLiteral("settings-connection.png"));
        setup.showPage(sdm::SetupPage::Columns);
        QApplication::processEvents();
        ok &= save(setup.grab().toImage(), out + QStringLiteral("settings-columns.png"));
        setup.reject();
    }

    // The balloon the table shows over the balance column's header.
    const sdm::BalloonText header = sdm::headerBalloon(sdm::Col::Balance);
    sdm::BalloonControl balloon;
    balloon.Title = header.title;
    balloon.Text = QStringList{header.text};
    balloon.BalloonType = sdm::blnInfo;
    balloon.AnimationType = sdm::baNone;
    balloon.PixelCoordinateX = 400;
    balloon.PixelCoordinateY = 300;
    sdm::Balloon *shown = balloon.Show();
    QApplication::processEvents();
    ok &= shown && save(shown->grab().toImage(), out + QStringLiteral("balloon.png"));
    sdm::BalloonControl::CloseAll();
    return ok ? 0 : 1;
}
