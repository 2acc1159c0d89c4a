#pragma once
// The settings window "Настройка программы": the account rows and the program-wide options
// on eleven pages chosen from a list, saved by "Сохранить" (closes) or "Применить" (stays)
// after the checks, or dropped by "Отмена". It edits copies: the program's rows and options
// change only when a save succeeds, and every showing starts again from them.

#include "accounts/Options.h"
#include "accounts/PhoneSettings.h"
#include "app/SettingsChecks.h"
#include "face/settings/FormControls.h"
#include "plugins/ExternalPlugins.h"

#include <QDialog>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QStackedWidget;
class QTableView;

namespace sdm {

struct AppContext;
class PhoneRowsModel;
class SetupPluginPages;

// What the window asks of the program around it.
struct SetupWindowHooks
{
    std::function<void()> saved;                 // after OK or Apply saved: apply the options
    std::function<void(bool)> onlyMarkedChanged; // "Показывать только подсвеченные телефоны"
    std::function<void(bool)> showCaptionChanged;      // the balance table's caption
    std::function<void(const TOptions &)> trayPreview; // a tray option changed: redraw with these
    std::function<void(const TOptions &)> sendTestMail;
    // Opens the operator choice for account n of the rows being edited; true when the row
    // changed.
    std::function<bool(PhoneSettings &rows, int n, QWidget *parent)> chooseOperator;
    // Opens the extended settings of account n (the dialog when empty); true when they changed.
    std::function<bool(PhoneSettings &rows, int n, QWidget *parent)> editExSetup;
    // "Создать / редактировать плагин".
    std::function<void()> pluginEditor;
    // "Запустить" of the after-run plug-in dialog: once, at once (empty: no such button).
    std::function<void(const TPlugin &)> runAfterRunPlugin;
};

class TfrmSetup : public QDialog
{
    Q_OBJECT
public:
    TfrmSetup(AppContext &ctx, SetupWindowHooks hooks, QWidget *parent = nullptr);
    ~TfrmSetup() override;

    // Fills the window from the program's rows and options; runs before every showing (the
    // constructor leaves the window empty).
    void loadFromProgram();
    void showPage(SetupPage page);
    SetupPage currentPage() const;

    // OK and Apply: the checks, then the save. False (with the problem shown and its control
    // focused) when a check failed or the files could not be written.
    bool saveSettings();
    const PhoneSettings &rows() const { return m_rows; }
    // The operator plug-ins as the plug-in page lists them now (offered by the operator choice
    // before they are saved).
    std::vector<TPluginOperator> pluginOperators() const;
    // The options as the controls hold them now.
    TOptions editedOptions() const;

    // The message of the last box the window showed (for tests and logs).
    QString lastMessage() const { return m_lastMessage; }

    // The file questions of import and export (a file dialog unless replaced, e.g. in tests):
    // `save` for an export; `filter` as QFileDialog takes it. Empty: the user cancelled.
    std::function<QString(bool save, const QString &filter)> chooseFile;
    // The yes/no questions (a message box unless replaced).
    std::function<bool(const QString &text)> askUser;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildPhonesPage();
    QWidget *buildColumnsPage();
    QWidget *buildConnectionPage();
    QWidget *buildColorsPage();
    QWidget *buildAdditionalPage();
    QWidget *buildMailPage();
    QWidget *buildWWWPage();
    QWidget *buildPluginsOverviewPage();
    void addPage(const QString &caption, QWidget *page);
    void updateEnabled();
    void updatePeriodWords();
    // The two tray choices outside the account rows ("minimal", "nothing"); both may be off.
    void setTrayChoices(bool minimal, bool nothing);
    void lookUpWebHost();
    void updateWebAddress();
    void loadColumns(const TColumnSet &set);
    TColumnSet columns() const;
    void refreshParamSets(const QString &select);
    void saveParamSet();
    void deleteParamSet();
    void backup();
    void restore();
    void openProxyDialog();
    void cellClicked(const QModelIndex &index);
    enum class ListFormat { Text, Workbook };
    void importAccounts(ListFormat format);
    void exportAccounts(ListFormat format);
    void showProblem(const SetupProblem &p);
    void message(const QString &text, bool error);
    bool ask(const QString &text);
    void onOk();
    void onApply();
    void onCancel();
    void savePlacement();

    AppContext &m_ctx;
    SetupWindowHooks m_hooks;
    PhoneSettings m_rows;
    TOptions m_loaded; // the options the window started from; keys it does not edit stay
    OptionBinder m_bind;
    bool m_loading = false;
    QString m_lastMessage;

    QListWidget *m_pageList = nullptr;
    QLabel *m_caption = nullptr;
    QStackedWidget *m_pages = nullptr;
    // Phones
    PhoneRowsModel *m_rowsModel = nullptr;
    QTableView *m_rowsView = nullptr;
    QRadioButton *m_trayMinimal = nullptr;
    QRadioButton *m_trayNothing = nullptr;
    QLabel *m_listCounter = nullptr;
    // Plug-ins
    SetupPluginPages *m_pluginPages = nullptr;
    bool m_pluginListsLoaded = false;
    // Columns
    std::vector<std::pair<QString, QCheckBox *>> m_columnBoxes;
    QCheckBox *m_summarBalance = nullptr;
    QCheckBox *m_onlySelected = nullptr;
    QComboBox *m_paramSet = nullptr;
    bool m_paramSetBusy = false;
    // Connection
    QRadioButton *m_periodical = nullptr;
    QRadioButton *m_task = nullptr;
    QRadioButton *m_manual = nullptr;
    QComboBox *m_refreshTime = nullptr;
    QLabel *m_periodBefore = nullptr;
    QLabel *m_periodUnit = nullptr;
    std::vector<std::pair<QCheckBox *, QWidget *>> m_tasks;
    QCheckBox *m_autoStart = nullptr;
    // Colours
    QCheckBox *m_markBalance = nullptr;
    QLineEdit *m_markBalanceEdit = nullptr;
    QCheckBox *m_markTurnOff = nullptr;
    QLineEdit *m_markTurnOffEdit = nullptr;
    QCheckBox *m_fontAutoSize = nullptr;
    QWidget *m_fontSize = nullptr;
    QLabel *m_fontSizeLabel = nullptr;
    // Additional
    QRadioButton *m_averageDays = nullptr;
    QLineEdit *m_averageDaysEdit = nullptr;
    QLineEdit *m_averageBeginEdit = nullptr;
    QCheckBox *m_autoUpdate = nullptr;
    QLineEdit *m_autoUpdateDays = nullptr;
    // Mail
    QCheckBox *m_sendMail = nullptr;
    QCheckBox *m_mailAuth = nullptr;
    QRadioButton *m_oneDay = nullptr;
    QWidget *m_mailPage = nullptr;
    QLineEdit *m_smtpLogin = nullptr;
    QLineEdit *m_smtpPassword = nullptr;
    QWidget *m_oneDayTime = nullptr;
    // WWW
    QCheckBox *m_wwwEnabled = nullptr;
    QLineEdit *m_wwwPort = nullptr;
    QLabel *m_wwwAddress = nullptr;
    QString m_webHost; // this computer's address, looked up when the window is filled
    QWidget *m_wwwPage = nullptr;
};

} // namespace sdm
