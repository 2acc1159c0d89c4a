// Serves the information page of 1310 monitored accounts for bench_infoserver.sh: the
// real server, built and cached on the main thread as in the program. Writes the page's
// bytes next to it so a reference web server can serve the same page as a static file.
// Usage: bench_infoserver <port> <page file>
#include "app/AppContext.h"
#include "share/InfoWebServer.h"
#include "util/DateTime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <random>

using namespace sdm;

namespace {

void fillContext(AppContext &ctx)
{
    // The fixed seed makes every run produce the same records, and so the same page bytes, which
    // keeps the server's page and the static file comparable; amounts are drawn between -500 and
    // 5000.
    std::mt19937 rnd(1310);
    std::uniform_real_distribution<double> money(-500, 5000);
    ctx.phones.setPhoneCount(kMaxPhones);
    // Each listed column key is switched on by setting it to 1.
    for (const char *key :
         {"cbAlias", "cbBalance2", "cbSpendBalance", "cbKreditLimit", "cbAverage", "cbBalDelta", "cbNoChangeDays",
          "cbSMS", "cbMin", "cbInternet", "cbLicSchet", "cbTarifPlan", "cbBlockStatus"})
        ctx.options.columns.setValue(QString::fromLatin1(key), 1);
    ctx.options.WWWShowSumm = true;
    const QDateTime base(QDate(2026, 1, 1), QTime(8, 0));
    for (int n = 1; n <= kMaxPhones; ++n) {
        TPhoneSetting &s = ctx.phones.editRow(n);
        // The number is "916" plus 1000000 + 37·n padded to seven digits, so row 1 gets
        // 9161000037.
        s.Number = QStringLiteral("916%1").arg(1000000 + n * 37, 7, 10, QLatin1Char('0'));
        s.Monitor = true;
        // Two rows in three get an alias; rows with n divisible by 3 keep an empty one.
        s.Alias = n % 3 ? QStringLiteral("Сотрудник %1").arg(n) : QString();
        TIssa &i = ctx.issas[n];
        i.PhoneNumber = s.Number;
        // Every 50th row keeps only its number, so the page also shows accounts that were never
        // queried.
        if (n % 50 == 0)
            continue; // never queried
        i.Success = n % 11 != 0;
        i.Balance = Money::fromDouble(money(rnd));
        i.Balance2 = Money::fromDouble(n % 4 ? 0 : money(rnd));
        i.SpendBalance = Money::fromDouble(std::abs(money(rnd)) / 10);
        i.KreditLimit = Money::fromDouble(n % 5 ? 0 : 1000);
        i.Average = std::abs(money(rnd)) / 30;
        i.BalDelta = money(rnd) / 10;
        i.NoChangeDays = n % 13;
        i.SMS = n % 6 * 10;
        i.Minutes = n % 400;
        i.Seconds = n % 60;
        // Rows with n divisible by 19 get -3; the others get (n % 8) · 1024.5, so row 3 gets
        // 3073.5.
        i.Internet = n % 19 == 0 ? -3 : (n % 8) * 1024.5;
        i.LicSchet = QStringLiteral("LS-%1").arg(n * 13);
        i.TarifPlan = QStringLiteral("Тариф %1").arg(n % 12);
        i.BlockStatus = n % 29 ? QStringLiteral("Активный") : QStringLiteral("Заблокирован");
        // Query times are spaced 1931 seconds apart from the base, so row 1 falls at 08:32:11 on
        // the base day.
        i.LastQueryTime = toOleDate(base.addSecs(qint64(n) * 1931));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Exactly two arguments are required: the port and the page file.
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_infoserver <port> <page file>\n");
        return 2;
    }
    AppContext ctx;
    fillContext(ctx);
    ctx.options.WWWEnabled = true;
    // A port that is not a number converts to 0.
    ctx.options.WWWPort = QString::fromLocal8Bit(argv[1]).toInt();
    ctx.options.WWWPassword = QStringLiteral("bench");
    InfoWebServer server(ctx);
    // If apply() returns false, the program exits with 1 before any page is written.
    if (!server.apply())
        return 1;
    QFile page(QString::fromLocal8Bit(argv[2]));
    if (!page.open(QIODevice::WriteOnly))
        return 1;
    InfoAnswer answer;
    answer.kind = InfoAnswer::Kind::InfoPage;
    QElapsedTimer built;
    built.start();
    // Only this first answerBody call is timed, and its bytes reach the file before app.exec
    // starts serving clients.
    page.write(server.answerBody(answer)); // the first answer builds the page
    std::printf("page built in %lld ms\n", built.elapsed());
    page.close();
    // The port is read back from the server rather than from the argument.
    std::printf("listening on %u\n", unsigned(server.port()));
    std::fflush(stdout);
    // The event loop serves requests until the process is stopped.
    return app.exec();
}
