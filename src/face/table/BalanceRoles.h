#pragma once
// Item data roles of the balance table beyond Qt's own.

#include <Qt>

namespace sdm {

enum BalanceRole {
    AccountRole = Qt::UserRole + 1, // int: the account number n of the row
    RequestStateRole,               // int: RequestStateValue of the account
    HasDescriptionRole,             // bool: the account has a description
    SortKeyRole,                    // SortKey of the cell text
};

} // namespace sdm
