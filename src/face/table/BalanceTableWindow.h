#pragma once
// The balance table window "frmPhonesInfo": the grid over the sorted model, the totals
// footer, the context menu of per-account actions, the find window, balloon hints and
// the window's place and column widths in "PhonesInfo Form".

#include "app/AppContext.h"
#include "face/WindowOpeners.h"
#include "face/table/BalanceTableModel.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QRubberBand;
class QTableView;

namespace sdm {

class BalanceDelegate;
class BalanceFindWindow;
class BalanceSortProxy;
class PhoneDescriptionWindow;
class RequestCycle;

// An information-window plug-in as the menu offers it.
struct InfoPlugin
{
    QString caption;
    std::function<void(int n)> run;
};

class BalanceTableWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *kSection = "PhonesInfo Form";

    BalanceTableWindow(AppContext &ctx, RequestCycle *cycle, WindowOpeners &openers, QWidget *parent = nullptr);
    ~BalanceTableWindow() override;

    BalanceTableModel &model() { return *m_model; }
    BalanceSortProxy &proxy() { return *m_proxy; }

    // After account n's query started or finished.
    void refreshAfterAccount(int n);
    // After the settings were closed with OK or the history was reloaded.
    void refreshAll();

    // The entries of "Дополнительные возможности"; the submenu shows when there are some
    // and no round runs.
    void setInfoPlugins(QList<InfoPlugin> plugins) { m_plugins = std::move(plugins); }
    // The cycle comes to life after the windows; until then the table offers no query commands.
    void setCycle(RequestCycle *cycle) { m_cycle = cycle; }

    // The context menu for account n, built for the current state and not yet shown.
    QMenu *prepareContextMenu(int n);
    // "Поиск (CTRL-F)".
    void openFind();
    // One find step; false (and "Не найдено!") when nothing matches.
    bool findNext(const QString &text);
    // "Показывать только \"подсвеченные\"".
    void toggleOnlyMarked();
    void chooseParamSet(const QString &name);
    // Place and column widths into Options.ini (memory and file).
    void saveLayout();

    // Bound by the program to the balloon window. The table decides what to show.
    std::function<void(QPoint globalPos, QString title, QString text, bool isError)> showBalloon;
    std::function<void()> hideBalloon;
    // A right click below the rows opens the tray menu instead.
    std::function<void(QPoint globalPos)> showTrayMenu;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onContextMenu(const QPoint &pos);
    void onDoubleClick(const QModelIndex &index);
    void openHistory(int n);
    void showDescription(int n);
    void inform(const QString &text, QWidget *parent = nullptr);
    void applyColumns();
    void restorePlace();
    void updateTotals();
    void prepareHint(QWidget *source, const QPoint &pos);
    void hintTimeout();
    void setSelectedAccount(int n);
    void applyCaption();
    bool dragByGrid(QEvent *event);
    QMenu *addSubmenu(QMenu *menu, const char *objectName, const QString &caption);
    // Connects a menu entry; an error of its action goes to the logs.
    void onTriggered(QAction *action, std::function<void()> f);

    AppContext &m_ctx;
    RequestCycle *m_cycle;
    WindowOpeners &m_openers;
    BalanceTableModel *m_model;
    BalanceSortProxy *m_proxy;
    QTableView *m_grid;
    BalanceDelegate *m_delegate;
    QLabel *m_totals;
    QPointer<QMenu> m_menu;
    QPointer<BalanceFindWindow> m_find;
    QPointer<PhoneDescriptionWindow> m_description;
    QList<InfoPlugin> m_plugins;
    QHash<QString, int> m_widths; // by column id, as the user left them
    bool m_applyingWidths = false;
    bool m_saving = false;
    int m_lastFoundRow = -1;
    QTimer m_saveTimer;
    QTimer m_hintTimer;
    QPoint m_hintPoint{-100, -100};
    QPoint m_dragStart;
    bool m_dragging = false;
    QPointer<QRubberBand> m_outline;
    BalloonText m_hint;
};

} // namespace sdm
