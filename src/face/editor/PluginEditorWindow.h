#pragma once
// TfrmCreateEditPlugin "Saldomir: Создать / редактировать плагин": the window in which a
// JavaScript operator plug-in is written, tried in the test browser and saved. Its header
// fields, the body editor, the one-command editor, the test login and password; runs of the
// whole body, the selection or one command go through the query engine's plug-in runtime
// (PluginTestBrowser), the selection and the command on the script host the last run left.
// A run keeps the window working: the run button stops it.

#include "face/editor/PluginEditing.h"

#include <QMessageBox>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QsciScintilla;

namespace sdm {

class IniFile;
class PluginTestBrowser;

class TfrmCreateEditPlugin : public QWidget
{
    Q_OBJECT
public:
    static const QString kBaseCaption; // "Saldomir: Создать / редактировать плагин"

    // options: Options.ini of the program (the editor's section, the window's place, the run
    // time-out); workDir: where the developer switch file is looked for and the first folder
    // of the file dialogs.
    TfrmCreateEditPlugin(IniFile &options, const QString &workDir, std::unique_ptr<PluginTestBrowser> browser,
                         QWidget *parent = nullptr);
    ~TfrmCreateEditPlugin() override;

    // LoadPlugin: false (with the reason shown) when the file could not be read.
    bool loadPlugin(const QString &path);
    // SavePlugin: the checks, then the file; false when a check or the writing stopped it.
    bool savePlugin(const QString &path);
    // bnSaveClick / bnSaveAsClick.
    bool save();
    bool saveAs();
    // AskSaveChanges: true when the caller may go on.
    bool askSaveChanges();

    // The plug-in as the controls hold it.
    TJsPluginFile editedPlugin() const;
    const QString &fileName() const { return m_fileName; }
    bool isModified() const;
    bool isRunning() const { return m_running; }

    // File questions (file dialogs unless replaced, e.g. in tests). Empty: cancelled.
    enum class FileQuestion { OpenPlugin, SavePlugin, Icon, Markup };
    std::function<QString(FileQuestion question, const QString &folder, int *filterIndex)> chooseFile;
    // Questions with buttons (message boxes unless replaced).
    std::function<QMessageBox::StandardButton(const QString &caption, const QString &text,
                                              QMessageBox::StandardButtons buttons)>
        ask;
    // The text of the last message or question the window showed (for tests and logs).
    QString lastMessage() const { return m_lastMessage; }

Q_SIGNALS:
    void runFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    QWidget *buildHeaderGroup();
    QWidget *buildBrowserGroup();
    QWidget *buildBodyGroup();
    QWidget *buildBottomPanel();
    void setModified(bool on);
    void updateRunCaption();
    void startStop(bool oneCommand);
    void chooseIcon();
    void openPlugin();
    void saveMarkup();
    void showIcon();
    void message(QMessageBox::Icon icon, const QString &caption, const QString &text);
    QString folder() const;
    void rememberFolder(const QString &file);

    IniFile &m_options;
    QString m_workDir;
    std::unique_ptr<PluginTestBrowser> m_browser;
    QString m_fileName;
    // The plug-in as loaded; its icon as chosen since. The other fields live in the controls.
    TJsPluginFile m_loaded;
    QString m_lastMessage;
    bool m_running = false;
    bool m_closeAfterRun = false;
    bool m_placed = false;

    QLabel *m_imPlugin = nullptr;
    QLineEdit *m_edFullName = nullptr;
    QLineEdit *m_edShortName = nullptr;
    QLineEdit *m_edVersion = nullptr;
    QLineEdit *m_edAuthor = nullptr;
    QPlainTextEdit *m_memDescript = nullptr;
    QGroupBox *m_gbPluginBody = nullptr;
    QSplitter *m_splitter = nullptr;
    QsciScintilla *m_memBody = nullptr;
    QsciScintilla *m_edOneCommand = nullptr;
    QPushButton *m_bnRunOneCommand = nullptr;
    QLineEdit *m_edLogin = nullptr;
    QLineEdit *m_edPasword = nullptr;
    QPushButton *m_bnStartStop = nullptr;
    QPushButton *m_bnSave = nullptr;
};

} // namespace sdm
