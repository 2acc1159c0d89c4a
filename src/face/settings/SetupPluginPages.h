#pragma once
// The three plug-in pages of the settings window: "Плагины: операторы",
// "Плагины: инф. окно" and "Плагины: После запуска". They edit a copy of the lists; the
// window takes lists() when it saves.
//
// Object names:
//   operators page  "tsPluginsOperators": list "lvOperatorPlugins" (name, path, code), buttons
//                   "bnAddOperatorPlugin", "bnDeleteOperatorPlugin", "bnCreateEditPlugin"
//   info window     "tsPluginsInfoWindow": list "lvInfoWindowPlugins" (caption, path),
//                   buttons "bnAddInfoWindowPlugin", "bnDeleteInfoWindowPlugin"
//   after run       "tsPluginsAfterRun": check list "clbAfterRunPlugins", buttons
//                   "bnAddAfterRunPlugin", "bnEditAfterRunPlugin", "bnDeleteAfterRunPlugin"
//   message boxes   "messageBox" (refusals), "questionBox" (the duplicate question)

#include "plugins/PluginLists.h"

#include <QObject>
#include <QString>
#include <functional>

class QListWidget;
class QTreeWidget;
class QWidget;

namespace sdm {

class SetupPluginPages : public QObject
{
    Q_OBJECT
public:
    // The pages are created as hidden children of `parent` until the window places them.
    // workDir: where stored relative paths start; runner: the helper program that asks
    // libraries for their names (PluginRunnerPath).
    SetupPluginPages(QString workDir, QString runner, QWidget *parent);

    QWidget *operatorsPage() const { return m_operatorsPage; }
    QWidget *infoWindowPage() const { return m_infoWindowPage; }
    QWidget *afterRunPage() const { return m_afterRunPage; }

    void load(const PluginLists &lists);
    PluginLists lists() const { return m_lists; }

    // What lives elsewhere. "Создать / редактировать плагин" (nothing when empty).
    std::function<void()> pluginEditor;
    // The editing dialog of an after-run plug-in; true when the entry changed.
    std::function<bool(TPlugin &plugin, QWidget *parent)> editAfterRun;

    // Replaceable for tests. The file of "Добавить" (empty: cancelled), given the filter.
    std::function<QString(const QString &filter)> chooseFile;
    // The yes/no question; true is Yes.
    std::function<bool(const QString &question)> ask;

    // The text of the last message or question shown.
    QString lastMessage() const { return m_lastMessage; }

Q_SIGNALS:
    // A "Добавить" has ended (added, refused or declined); a library answers in the background.
    void pluginAdded();

private:
    void buildOperatorsPage();
    void buildInfoWindowPage();
    void buildAfterRunPage();
    void fillOperators();
    void fillInfoWindow();
    void fillAfterRun(int select);
    void addOperator();
    void addInfoWindow();
    // The file chosen, the question of a listed file, the answer in the background; `added`
    // takes the new entry into the lists. An answer that comes after load() is dropped.
    void startAdding(QWidget *page, const QString &buttonName, const QString &filter,
                     const std::function<void(const QString &, const PluginQuestion &, PluginAddDone)> &add,
                     const std::function<void()> &added);
    void editSelectedAfterRun();
    void message(const QString &text);
    QWidget *dialogParent() const;

    QString m_workDir;
    QString m_runner;
    PluginLists m_lists;
    QString m_lastMessage;
    bool m_filling = false;
    int m_generation = 0; // bumped by load()

    QWidget *m_operatorsPage = nullptr;
    QWidget *m_infoWindowPage = nullptr;
    QWidget *m_afterRunPage = nullptr;
    QTreeWidget *m_operators = nullptr;
    QTreeWidget *m_infoWindow = nullptr;
    QListWidget *m_afterRun = nullptr;
};

} // namespace sdm
