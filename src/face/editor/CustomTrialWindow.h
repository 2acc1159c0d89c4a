#pragma once
// "Собственный оператор: Тестирование параметров запроса ": the trial of a user-defined
// operator's rules on a live page. The window holds no browser: whoever runs the trial query
// feeds it the addresses and page sources (setUrl, setSource) and may put the browser's view
// on its visual tab. The test buttons apply one rule each to the source as it stands, with
// the definition the trial started with.

#include "accounts/PhoneSettings.h"

#include <QString>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

namespace sdm {

enum class CustomRuleButton;

class TfrmCustomTest : public QWidget
{
    Q_OBJECT
public:
    // A window of its own; give the operator dialog as parent, so that its modality does not
    // shut this window out.
    explicit TfrmCustomTest(QWidget *parent = nullptr);
    ~TfrmCustomTest() override;

    // The visual tab's content (the browser's view); the window takes it over.
    void setBrowserView(QWidget *view);
    void setDefinition(const TCustomOperator &definition) { m_definition = definition; }
    const TCustomOperator &definition() const { return m_definition; }

    // Every navigation's address, every completed document's source, a source that could
    // not be read.
    void setUrl(const QString &url);
    void setSource(const QString &source);
    void showFailure(const QString &message);

    QString source() const { return m_source; }

private:
    void test(CustomRuleButton button);
    void report(bool error, const QString &text);

    TCustomOperator m_definition;
    QString m_source;
    QLineEdit *m_url = nullptr;
    QTabWidget *m_pages = nullptr;
    QWidget *m_visual = nullptr;
    QPlainTextEdit *m_sourceBox = nullptr;
};

} // namespace sdm
