/*
 * StartUp::run prepares a run: common initialisation, Qt messages routed into the log, the
 * working-folder warning recorded, Errors.txt emptied, a confirmation for an unsuitable folder,
 * then the catalogue, the accounts and the windows. Any exception is written to `err` and yields
 * false.
 */
#include "app/StartUp.h"

#include "app/QtMessageRouting.h"
#include "app/SystemIntegration.h"
#include "util/SdmError.h"

namespace sdm {

bool StartUp::run(AppContext &ctx, AppWindows &windows, QTextStream &err) const
{
    try {
        InitCommon(ctx);
        if (qtMessages)
            qtMessages->attach(ctx.logger.get());
        if (!workDirWarning.isEmpty())
            ctx.appendError(workDirWarning);
        TruncateFile(ctx.path(QStringLiteral("Errors.txt")));
        // Running from the desktop or a temporary folder loses data sooner or later: say so.
        const QString where = LocationWarning(ctx.workDir, desktopDir, tempDir);
        if (!where.isEmpty()) {
            // section(…, 0, 1) keeps the first two lines of the warning for the console; the log
            // and the dialog get the whole text.
            err << QStringLiteral("Предупреждение: ") << where.section(QLatin1Char('\n'), 0, 1) << Qt::endl;
            ctx.log(where, true);
            if (!windows.ConfirmLocation(where))
                return false;
        }
        LoadCatalogueAndAccounts(ctx);
        windows.CreateWindows(ctx);
        return true;
    } catch (...) {
        err << currentExceptionMessage() << Qt::endl;
        return false;
    }
}

} // namespace sdm
