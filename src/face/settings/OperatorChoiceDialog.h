#pragma once
// "Выбор оператора": the modal dialog of an account row's operator button. The first tab
// offers every operator the query engine can serve; the second edits the row's user-defined
// operator ("Custom") and can start a trial query of it. The dialog only chooses and edits:
// the caller takes the result over (ApplyOperatorChoice) when it closes with OK.

#include "face/settings/OperatorChoice.h"

#include <QDialog>
#include <QPixmap>
#include <array>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTextEdit;

namespace sdm {

struct AppContext;
struct WindowOpeners;

// Opens the dialog for one account row (its Region, Custom definition, login, password and
// AddUrl) over `parent` and waits until it closes. pluginOperators is the caller's current
// list of plug-in operators. Returns true when closed with OK; *result then holds the chosen
// code, the definition of the second tab and the address field's text. The dialog's place is
// kept in ctx.optionsIni, section "ChoiceOperator"; the trial button calls
// openers.customTrial. Raises "TfrmIssaUrlChoose.Prepare -- > " + message when the dialog
// cannot be filled (a plug-in file that cannot be read, say).
bool ChooseOperator(AppContext &ctx, const TPhoneSetting &row, const std::vector<TPluginOperator> &pluginOperators,
                    const WindowOpeners &openers, QWidget *parent, OperatorChoice *result);

class TfrmIssaUrlChoose : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char *kSection = "ChoiceOperator";

    TfrmIssaUrlChoose(AppContext &ctx, OperatorSources sources, const WindowOpeners &openers,
                      QWidget *parent = nullptr);
    ~TfrmIssaUrlChoose() override;

    // Fills the dialog for the row; call once, before showing it. Raises
    // "TfrmIssaUrlChoose.Prepare -- > " + message.
    void Prepare(const TPhoneSetting &row);

    // What the controls hold now.
    OperatorChoice choice() const;
    TCustomOperator definition() const;

    void done(int r) override;

private:
    struct RuleControls
    {
        QCheckBox *enabled = nullptr;
        QRadioButton *between = nullptr;
        QRadioButton *regExpr = nullptr;
        QLabel *lblBefore = nullptr;
        QLabel *lblAfter = nullptr;
        QLabel *lblRegExpr = nullptr;
        QLineEdit *before = nullptr;
        QLineEdit *after = nullptr;
        QLineEdit *expression = nullptr;
    };
    static constexpr int kRules = 5;

    QWidget *buildChooseTab();
    QWidget *buildCreateTab();
    QWidget *buildRuleTab(int rule);
    void loadPluginIcons();
    void setDefinition(const TCustomOperator &d);
    void restorePlacement();

    bool onCustomTab() const;
    void lbIssaLongNameChange();
    void pcOperatorTypeChange();
    void rbParserMethodClick(int rule); // -1: all five
    void markPlaceholders(QTextEdit *edit);
    void bnOKClick();
    void SpeedButton1Click();
    void warn(const QString &text);
    // A signal's handler: an error goes to the logs, never into the event loop.
    template <typename F>
    void handle(const char *where, F &&f);

    AppContext &m_ctx;
    const WindowOpeners &m_openers;
    OperatorLines m_lines;
    std::vector<QPixmap> m_pluginIcons; // null: the common plug-in icon
    QString m_login;
    QString m_password;
    QString m_rowAddress;
    bool m_prepared = false;

    QTabWidget *m_pages = nullptr;
    QListWidget *m_list = nullptr;
    QLabel *m_shortName = nullptr;
    QLineEdit *m_address = nullptr;
    QTextEdit *m_requestUrl = nullptr;
    QTextEdit *m_queryString = nullptr;
    QRadioButton *m_post = nullptr;
    QRadioButton *m_get = nullptr;
    QTabWidget *m_ruleTabs = nullptr;
    std::array<RuleControls, kRules> m_rules{};
    QPushButton *m_ok = nullptr;
};

} // namespace sdm
