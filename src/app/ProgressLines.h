#pragma once
// Progress of a round on a terminal (batch mode, the one-shot query, the demo): one line per
// account as it finishes, which with several workers is not the order of the list.

#include "accounts/Issa.h"

#include <QObject>
#include <QString>
#include <functional>

namespace sdm {

class RequestCycle;
struct AppContext;

// "[2/4] 2. Мама: баланс 12.30", or "[4/4] 4. Неверный пароль: ошибка: <first line of the error>";
// `name` is the account's alias or number.
QString ProgressLine(int done, int total, int n, const QString &name, const TIssa &record);

class ProgressLines : public QObject
{
    Q_OBJECT
public:
    // Writes a line through `write` for every account the cycle finishes while this lives.
    ProgressLines(const AppContext &ctx, RequestCycle &cycle, std::function<void(const QString &line)> write,
                  QObject *parent = nullptr);
};

} // namespace sdm
