#pragma once
// "Настройка надстройки": one after-run plug-in: its name, program, whether it runs, and when
// (after or before every request, daily, weekly or monthly at a time of day).

#include "plugins/ExternalPlugins.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTimeEdit;

namespace sdm {

class TfrmPluginSetup : public QDialog
{
    Q_OBJECT
public:
    // `runNow` is "Запустить": the plug-in with the dialog's values, once, at once (empty:
    // the button is hidden).
    TfrmPluginSetup(const TPlugin &plugin, std::function<void(const TPlugin &)> runNow, QWidget *parent = nullptr);

    // The plug-in as the controls hold it (days always inside their lists' ranges).
    TPlugin result() const;
    // The program file dialog (replaceable in tests).
    std::function<QString()> chooseProgram;

private:
    void periodChanged();

    TPlugin m_original;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_application = nullptr;
    QCheckBox *m_active = nullptr;
    QComboBox *m_period = nullptr;
    QLabel *m_everyRequest = nullptr;
    QTimeEdit *m_time = nullptr;
    QLabel *m_weekDayLabel = nullptr;
    QComboBox *m_weekDay = nullptr;
    QLabel *m_monthDayLabel = nullptr;
    QComboBox *m_monthDay = nullptr;
};

// Edits `plugin` in the dialog; true (with the values in `plugin`) on "Сохранить".
bool EditAfterRunPlugin(TPlugin &plugin, std::function<void(const TPlugin &)> runNow, QWidget *parent);

} // namespace sdm
