// Spreadsheet export of the balance table at full size: 1310 monitored accounts with most
// columns filled. Measures building the sheet and writing the .xlsx workbook, next to
// writing the same cells as tab-separated text (the reference), median of 5.
//
//   bench_export
#include "app/AppContext.h"
#include "report/BalanceExport.h"
#include "util/SdmError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>

using namespace sdm;

namespace {

// Fills all kMaxPhones rows, both the phone settings and the query records, from a fixed seed, so
// every run exports the same values.
void fillAccounts(AppContext &ctx)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> money(-50, 2000);
    ctx.phones.setPhoneCount(kMaxPhones);
    ctx.options.cbMarkIfBalance = true;
    ctx.options.edBalanceLessThen = QStringLiteral("100");
    for (int n = 1; n <= kMaxPhones; ++n) {
        TPhoneSetting &row = ctx.phones.editRow(n);
        // Numbers are "9" followed by 100000000 + n * 7919, so n = 1 gives "9100007919". The step
        // is positive, so no two rows share a number.
        row.Number = QStringLiteral("9%1").arg(100000000 + n * 7919);
        row.Alias = QStringLiteral("Абонент %1").arg(n);
        row.Monitor = true;
        row.ExSetup.Indication = QStringLiteral("Группа %1").arg(n % 12);
        // n times a constant is masked to the low 24 bits, so each colour fits in 0xRRGGBB.
        row.ExSetup.IndicColor = TColor((quint32(n) * 2654435u) & 0xFFFFFFu);
        TIssa &issa = ctx.issas[n];
        issa.PhoneNumber = row.Number;
        issa.UserName = QStringLiteral("Иванов Иван Иванович %1").arg(n);
        // Money is drawn from [-50, 2000), so some balances are negative. The divisions scale the
        // range for the other figures: SpendBalance ranges from -5 to 200.
        issa.Balance = Money::fromDouble(money(rng));
        issa.Balance2 = Money::fromDouble(money(rng));
        issa.SpendBalance = Money::fromDouble(money(rng) / 10);
        issa.RealAverage = money(rng) / 30;
        issa.BalDelta = money(rng) / 10;
        issa.BalDeltaQuery = money(rng) / 100;
        issa.TurnOff = n % 40;
        issa.CalcTurnOff = n % 37;
        issa.Minutes = n % 600;
        issa.Seconds = n % 60;
        issa.MinAverage = money(rng) / 100;
        // Every 50th account gets -3 instead of a random amount.
        issa.Internet = n % 50 == 0 ? -3 : money(rng);
        issa.TarifPlan = QStringLiteral("Тариф «Всё включено» %1").arg(n % 9);
        issa.BlockStatus = QStringLiteral("Активный");
        issa.LicSchet = QString::number(500000000 + n);
        issa.USDRate = 92.1234;
        // n / 1310.0 adds less than about one day and grows with n, so the query times increase
        // from row to row.
        issa.LastQueryTime = 46000 + n / 1310.0;
        issa.Success = true;
    }
}

// The reference: the same cells as text, one line per row, tab-separated.
void writeText(const ExportSheet &sheet, const QString &path)
{
    // A failed open throws SdmError, which main catches and reports with exit code 1.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw SdmError(f.errorString());
    QStringList line;
    for (const QString &h : sheet.headers)
        line << h;
    f.write(line.join(QLatin1Char('\t')).toUtf8() + '\n');
    for (const std::vector<ExportCell> &row : sheet.rows) {
        line.clear();
        // Text cells are written as they are and empty numeric cells as an empty field. Other
        // numbers get 15 significant digits, so 92.1234 is written as "92.1234".
        for (const ExportCell &c : row)
            line << (c.kind == ExportCellKind::Text ? c.text
                     : c.isEmpty()                  ? QString()
                                                    : QString::number(c.number, 'g', 15));
        f.write(line.join(QLatin1Char('\t')).toUtf8() + '\n');
    }
}

// Returns the upper middle of the sorted values; for the five samples used here that is index 2,
// the true median.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        AppContext ctx;
        fillAccounts(ctx);
        // The temporary directory and the files written into it are removed when dir goes out of
        // scope.
        QTemporaryDir dir;
        std::vector<double> build, xlsx, text;
        size_t rows = 0, columns = 0;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            // The sheet is rebuilt on every pass, and both files are overwritten under the same
            // names each time.
            const ExportSheet sheet = BalanceExportSheet(ctx, false);
            build.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            WriteXlsx(sheet, dir.filePath(QStringLiteral("Balance.xlsx")), QStringLiteral("Баланс"));
            xlsx.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            writeText(sheet, dir.filePath(QStringLiteral("Balance.txt")));
            text.push_back(t.nsecsElapsed() / 1e6);
            rows = sheet.rows.size();
            columns = sheet.columns.size();
        }
        // The whole export is the sum of two medians, not the median of per-run sums.
        const double whole = median(build) + median(xlsx);
        std::printf("balance export, %zu accounts x %zu columns, median of 5:\n", rows, columns);
        std::printf("  sheet from the records        %8.2f ms\n", median(build));
        std::printf("  .xlsx workbook written        %8.2f ms\n", median(xlsx));
        std::printf("  whole export                  %8.2f ms\n", whole);
        // The 0.001 ms floor keeps the ratio finite when the text write measures as zero.
        std::printf("  reference: same cells as text %8.2f ms  ratio %.1f\n", median(text),
                    whole / std::max(median(text), 0.001));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_export: %s\n", e.what());
        return 1;
    }
    return 0;
}
