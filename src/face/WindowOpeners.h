#pragma once
// The windows that the tray menu and the balance table open but that live elsewhere
// (settings, history, loaded pages, the personal cabinet, services, SMS, spreadsheet
// export, about, plug-in editor, the trial query of a user-defined operator). Each is a
// function the program fills in where the window is built; one left empty tells the user
// that this window is not part of this version yet, instead of doing nothing.

#include <QString>
#include <functional>

class QWidget;

namespace sdm {

struct TCustomOperator;

struct WindowOpeners
{
    std::function<void()> about;            // "О программе"
    std::function<void()> programSite;      // "Сайт программы с описанием и FAQ"
    std::function<void()> updateCheck;      // "Проверить наличие новой версии"
    std::function<void()> pluginEditor;     // "Редактор плагинов"
    std::function<void()> settings;         // "Настроить программу"
    std::function<void(int n)> history;     // account n; 0 for the whole history
    std::function<void(int n)> loadedPages; // "Посмотреть загруженные страницы"
    std::function<void(int n)> cabinet;     // "Войти в Интернет-службу"
    std::function<void(int n)> services;    // "Просмотреть список подключенных услуг"
    std::function<void(int n)> sms;         // "Отправить SMS абоненту"
    std::function<void(bool onlyMarked)> export_; // "Экспорт баланса в Excel"
    // "Тестировать во внутреннем браузере" of the operator dialog: the definition as edited
    // there (not yet saved) with the account's login and password.
    std::function<void(const TCustomOperator &, const QString &login, const QString &password)> customTrial;

    // Runs `f` when it is set; otherwise says that the window called `caption` is not in
    // this version of the program.
    static void open(const std::function<void()> &f, const QString &caption, QWidget *parent = nullptr);
};

// The message shown for a window that is not part of this version.
QString NotInThisVersionText(const QString &caption);

} // namespace sdm
