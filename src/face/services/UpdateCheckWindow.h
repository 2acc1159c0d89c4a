#pragma once
// The small window of the update check. Interactive: shown at once at the bottom right of
// the screen with the progress, then the result. Silent: stays hidden and shows itself only
// for a version it has not told about before. It never blocks: the owner starts it and
// learns from finished() that it closed.

#include <QWidget>

class QLabel;

namespace sdm {

struct AppContext;
class UpdateFetch;

class UpdateCheckWindow : public QWidget
{
    Q_OBJECT
public:
    UpdateCheckWindow(AppContext &ctx, bool silent, QWidget *parent = nullptr);

    // Reads the host from the options and asks for the version file (nothing is fetched
    // without a usable host). `random` below 0: a fresh random number for the address.
    void start(int random = -1);
    // What the window would do with this answer; the fetch ends here.
    void takeAnswer(const QString &body);
    void takeFailure(const QString &message);

    QString messageText() const;
    bool isSilent() const { return m_silent; }

Q_SIGNALS:
    void finished();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void showMessage(const QString &html);
    void end();

    AppContext &m_ctx;
    bool m_silent;
    QString m_host;
    QLabel *m_message;
    UpdateFetch *m_fetch;
    bool m_finished = false;
};

} // namespace sdm
