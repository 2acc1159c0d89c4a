// Outside input of the history store: the export of an older history file (mdb-export's
// CSV) and the connection string of Options.ini. Any bytes give rows or a clean SdmError.
#include "history/HistoryDatabase.h"
#include "history/MdbImport.h"
#include "util/SdmError.h"

#include <cstddef>
#include <cstdint>

using namespace sdm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    try {
        const MdbRows rows = MdbCsvToRows(bytes);
        for (const HistoryRow &r : rows.rows)
            if (r.QueryDateTime < 0)
                __builtin_trap();
    } catch (const SdmError &) {
    }
    try {
        const int nl = bytes.indexOf('\n');
        const HistoryConfig c
            = ParseHistoryConnectionString(QString::fromUtf8(nl < 0 ? bytes : bytes.left(nl)), QStringLiteral("/w"));
        // Options reach the client library's key=value text: no blanks or quotes may get there.
        if (c.options.contains(QLatin1Char(' ')) || c.options.contains(QLatin1Char('\'')))
            __builtin_trap();
    } catch (const SdmError &) {
    }
    return 0;
}
