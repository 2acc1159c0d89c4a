#pragma once
// The history window: one account's stored results as a table, its balance over time and
// its spending per day, the current balances and the period's spending of all monitored
// accounts, the text export and the clean-up of the history database. Not modal; one at a
// time (ShowHistoryForPhone brings it to the front). Reading the rows and cleaning the
// database run off the main thread while the window shows that it works; the clean-up runs
// between the cycle's rounds, which wait for its end.

#include "report/HistoryRows.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableView;

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
QT_END_NAMESPACE

namespace sdm {

struct AppContext;
class HistoryTableModel;
class RequestCycle;
struct HistoryCleanAnswer;

class TfrmHistoryPhone : public QWidget
{
    Q_OBJECT
public:
    enum Page { SettingsPage, TablePage, DynamicsPage, DaysPage, CurrentPage, PeriodPage, ManagementPage };

    // Without a cycle (no rounds run in this process) the clean-up starts at once.
    explicit TfrmHistoryPhone(AppContext &ctx, QWidget *parent = nullptr, RequestCycle *cycle = nullptr);
    // Writes the settings and the placement (section "History Form").
    ~TfrmHistoryPhone() override;

    // Account n (1-based) on the table page; 0 shows the all-accounts page.
    void openFor(int n);
    int account() const { return m_account; }
    // Starts loading the selected account's rows for the period of the controls; the table
    // follows when they arrive, with a message when the store failed or there is no history.
    void FillInfo();
    // Rows are being read or the database cleaned: the controls that need them are off.
    bool busy() const { return m_reading || m_cleaning; }
    const HistoryTable &table() const;
    HistoryPeriod period() const;
    // The visible columns as tab-separated text, written to a temporary file and renamed.
    bool exportTableTo(const QString &path, QString *error);
    // The last message of a load or a clean-up ("" when it went well).
    QString statusText() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildSettingsPage();
    void buildTablePage();
    void buildChartPages();
    void buildManagementPage();
    // The start time and the pages loaded since then, on the management page.
    void showProgramInfo();
    void restorePlacement();
    void savePlacementAndSettings();
    void settingsChanged();
    void pageShown(int index);
    void ensureLoaded();
    void buildChart(int page);
    // The period chart: the sums are read off the main thread, then drawn.
    void readPeriodSpending();
    void drawPeriodChart();
    void setChart(QChartView *view, QChart *chart);
    void showStatus(const QString &text, bool error);
    void showError(const QString &text);
    void askThen(const QString &text, const std::function<void()> &onYes);
    void showTable(HistoryTable table, bool onlyLastPerDay);
    void updateBusy();
    void deleteSelectedRows();
    void clearDatabase();
    void startClean(int days);
    void cleanEnded(const HistoryCleanAnswer &answer);
    void exportTable();
    std::vector<HistoryAccountEntry> m_accounts;

    AppContext &m_ctx;
    QPointer<RequestCycle> m_cycle;
    THistoryFormOptions m_opts;
    int m_account = 0;
    bool m_loaded = false;
    bool m_chartBuilt[7] = {};
    bool m_periodAsPie = false;
    std::vector<TExpense> m_spent;
    bool m_spentFresh = false; // m_spent answers the current period
    int m_periodRead = 0;      // the newest read started; older answers are dropped
    int m_tableRead = 0;       // likewise for the table's rows
    bool m_reading = false;
    bool m_cleaning = false;
    int m_keepTop = -1; // the scroll position to restore when the rows arrive

    QLabel *m_header = nullptr;
    QLabel *m_status = nullptr;
    QProgressBar *m_busyBar = nullptr;
    QListWidget *m_phones = nullptr;
    QTabWidget *m_pages = nullptr;
    QRadioButton *m_rbLastRequest = nullptr;
    QRadioButton *m_rbLastDays = nullptr;
    QRadioButton *m_rbAll = nullptr;
    QLineEdit *m_edLastRequest = nullptr;
    QLineEdit *m_edLastDays = nullptr;
    QCheckBox *m_onlyLastPerDay = nullptr;
    QRadioButton *m_rbRecompute = nullptr;
    QRadioButton *m_rbFromBase = nullptr;
    QSpinBox *m_averageDays = nullptr;
    QTableView *m_view = nullptr;
    HistoryTableModel *m_model = nullptr;
    QPushButton *m_export = nullptr;
    QChartView *m_dynamics = nullptr;
    QChartView *m_days = nullptr;
    QRadioButton *m_daysBalance = nullptr;
    QRadioButton *m_daysMinutes = nullptr;
    QChartView *m_current = nullptr;
    QChartView *m_period = nullptr;
    QLabel *m_pointed = nullptr;
    QRadioButton *m_rbDeleteAll = nullptr;
    QRadioButton *m_rbKeepDays = nullptr;
    QLineEdit *m_edKeepDays = nullptr;
    QWidget *m_managementControls = nullptr;
    QLabel *m_info = nullptr;
};

// Opens the history window for account n (0: the all-accounts page), or brings the open
// one to the front with that account.
void ShowHistoryForPhone(AppContext &ctx, int n, QWidget *parent, RequestCycle *cycle = nullptr);

} // namespace sdm
