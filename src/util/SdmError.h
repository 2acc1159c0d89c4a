#pragma once
// The program's error convention: every routine that can fail re-raises what it caught
// as a new SdmError whose message is its own name, " -- > " and the caught message, so
// the final text reads as the call path from outside in.

#include <QByteArray>
#include <QString>
#include <exception>
#include <utility>

namespace sdm {

class SdmError : public std::exception
{
public:
    explicit SdmError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Call only inside a catch block: raises SdmError(where + " -- > " + caught message).
// Exceptions that are neither SdmError nor std::exception pass on unchanged.
[[noreturn]] void rethrowWithPrefix(const char *where);

// Runs f; any SdmError or std::exception it raises comes back wrapped with `where`.
template <typename F>
auto guarded(const char *where, F &&f) -> decltype(f())
{
    try {
        return f();
    } catch (...) {
        rethrowWithPrefix(where);
    }
}

// Text of the exception currently being handled (for logging at a catching boundary).
QString currentExceptionMessage();

} // namespace sdm
