#pragma once
// The trial query of a user-defined operator, as the test window of the operator dialog runs
// it: the request built like the engine's (with a cache-busting parameter for GET), every
// navigation's address and every completed document's source reported for the window to
// show; the test buttons then apply the rules to that source (TestCustomRule).

#include "accounts/PhoneSettings.h"

#include <QObject>
#include <QString>
#include <memory>

namespace sdm {

class EmbeddedBrowser;

class CustomTrial : public QObject
{
    Q_OBJECT
public:
    explicit CustomTrial(QObject *parent = nullptr);
    ~CustomTrial() override;

    // The browser, for the window's visual tab.
    EmbeddedBrowser &browser() { return *m_browser; }
    // Starts the query with the definition as edited; returns at once.
    void Start(const TCustomOperator &definition, const QString &login, const QString &password);

    // What the URL field and the source box show now.
    const QString &url() const { return m_url; }
    const QString &source() const { return m_source; }

Q_SIGNALS:
    void urlChanged(const QString &url);
    void sourceChanged(const QString &source);
    // The page's source could not be read.
    void failed(const QString &message);

private:
    void readSource(int attempt);

    std::unique_ptr<EmbeddedBrowser> m_browser;
    QString m_url;
    QString m_source;
};

} // namespace sdm
