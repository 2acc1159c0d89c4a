/*
 * Resets account records and guards the 1-based indexing of the record array.
 */
#include "accounts/Issa.h"

#include "util/SdmError.h"

namespace sdm {

void ClearIssa(TIssa &issa)
{
    // Pages is moved out and back, so the reset keeps it without copying the list.
    QStringList pages = std::move(issa.Pages);
    issa = TIssa();
    issa.Pages = std::move(pages);
}

void SetNotSuccess(TIssa &issa)
{
    issa.Success = false;
    issa.ErrorMsg.clear();
    issa.RequestState = RequestIdle;
    // "Cut to length 1": the first entry stays (an empty one when there was none).
    if (issa.Pages.isEmpty())
        issa.Pages.append(QString());
    else
        issa.Pages.erase(issa.Pages.begin() + 1, issa.Pages.end());
}

void IssaArray::checkIndex(int n)
{
    if (n < 1 || n > kMaxPhones)
        throw SdmError(QStringLiteral("Номер счёта %1 вне диапазона 1..%2").arg(n).arg(kMaxPhones));
}

TIssa &IssaArray::operator[](int n)
{
    checkIndex(n);
    // The index maps straight to the slot because the vector holds kMaxPhones + 1 entries and slot
    // 0 stays unused.
    return m_items[size_t(n)];
}

const TIssa &IssaArray::operator[](int n) const
{
    checkIndex(n);
    return m_items[size_t(n)];
}

} // namespace sdm
