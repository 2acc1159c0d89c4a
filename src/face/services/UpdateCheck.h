#pragma once
// The check for a newer version of the program: the address of the version file, the
// reading of its answer, what the window then does, and the fetch itself over HTTPS.
// The program only tells the user; it never downloads or runs anything itself.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace sdm {

// Texts of the check window.
QString UpdateCheckCaption(const QString &programName); // "Проверка обновлений - " + name + " " + version
extern const char *const kUpToDateText;   // "У Вас установлена последняя версия!"
extern const char *const kNewVersionText; // "Обнаружена новая версия: "
extern const char *const kUnrecognisedText; // "От сервера получен нераспознанный ответ"
extern const char *const kAnswerTimeoutText;   // "Превышен интервал ожидания ответа !"
extern const char *const kNoVersionHostText;   // no host in the options
extern const char *const kCheckInProgressText; // while waiting

// The host of the version file as the option gives it: blanks, an "https://" in front and a
// "/" at the end are dropped. A plain "http://" address is refused: `error` gets the reason
// and the result is empty. An empty option gives an empty host without error.
QString VersionHostFromOption(const QString &option, QString *error);
// "https://" + host + "/updates/" + programName + ".txt?r=" + random.
QUrl VersionFileUrl(const QString &host, const QString &programName, int random);
// The download page lives on the same host as the version file:
// "https://" + host + "/download/?update_" + version.
QUrl DownloadPageUrl(const QString &host, const QString &programVersion);

// The value of `Version` in an answer of name=value lines (name without regard to case);
// empty when there is none.
QString VersionFromAnswer(const QString &body);

// What the window does with an answer.
struct UpdateDecision
{
    bool show = false; // show `message`; otherwise the window closes
    QString message;
    QUrl link;                     // set: the message is a link to the download page
    bool writeLastRequest = false; // Updates/LastRequest := now
    QString newLastKnownVer;       // set: Updates/LastKnownVer := this
};
UpdateDecision DecideUpdate(const QString &body, bool silent, const QString &lastKnownVer, const QString &host,
                            const QString &programVersion);

// One fetch of the version file: HTTPS only, no redirect to a less safe address, the
// header "Application: " + program name, an answer within the time-out.
class UpdateFetch : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 180 * 1000;

    explicit UpdateFetch(QObject *parent = nullptr);
    ~UpdateFetch() override;
    void start(const QUrl &url, const QString &programName, int timeoutMs = kTimeoutMs);

Q_SIGNALS:
    void answered(const QString &body);
    void failed(const QString &message);

private:
    void finish();

    QNetworkAccessManager *m_network;
    QTimer *m_timeout;
    QPointer<QNetworkReply> m_reply;
};

} // namespace sdm
