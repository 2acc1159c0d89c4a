/*
 * Both functions rethrow the exception in flight with a bare throw to learn its type, so they work
 * only inside a catch block.
 */
#include "util/SdmError.h"

namespace sdm {

void rethrowWithPrefix(const char *where)
{
    const QString prefix = QString::fromUtf8(where) + QStringLiteral(" -- > ");
    try {
        throw;
    } catch (const SdmError &e) {
        // With where "IniFile.Flush", a message m becomes "IniFile.Flush -- > m".
        throw SdmError(prefix + e.message());
    } catch (const std::exception &e) {
        throw SdmError(prefix + QString::fromLocal8Bit(e.what()));
    }
}

QString currentExceptionMessage()
{
    try {
        throw;
    } catch (const SdmError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

} // namespace sdm
