#pragma once
// Every .xlsx the program writes goes through here: libxlsxwriter builds the workbook in a
// private temporary file, which is copied to a file beside the target that replaces the
// target only once it is complete, so a failure leaves an existing file as it was. The
// file is the user's: it keeps the mode of the file it replaces, or takes the umask's.

#include <QString>
#include <functional>

struct lxw_workbook;

namespace sdm {

// `fill` adds the sheets and their cells; what it raises passes on, and the temporary file
// goes. Raises SdmError when the folder or the file cannot be written.
void WriteXlsxFile(const QString &path, const std::function<void(lxw_workbook *)> &fill);

// The text of a libxlsxwriter error code, after `what`.
QString XlsxErrorText(const QString &what, int error);

} // namespace sdm
