/*
 * Implements the plug-in editor window: a header form, a test browser and the script body with a
 * one-command line, all placed in a splitter above a bottom panel with test credentials and the
 * action buttons. The Save button's enabled state doubles as the modified flag, and every edit
 * sets it. Loading fills m_loaded and the fields from ReadPluginForEditing. Saving rebuilds a
 * TJsPluginFile from m_loaded plus the fields, then runs PluginSaveChecks before writing. Every
 * file dialog and every question goes through the chooseFile and ask callables set in the
 * constructor. A test run hands the edited plug-in to the PluginTestBrowser, while m_running and
 * m_closeAfterRun make a close during a run wait for it to end.
 */
#include "face/editor/PluginEditorWindow.h"

#include "accounts/Options.h"
#include "face/Notice.h"
#include "face/WindowPlace.h"
#include "face/editor/PluginMessageWindow.h"
#include "face/editor/PluginTestBrowser.h"
#include "face/editor/QsciHeaders.h"
#include "face/editor/ScriptEditor.h"
#include "handoff/DebugPages.h"
#include "util/IniFile.h"
#include "util/SdmError.h"
#include "util/TextConv.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace sdm {

const QString TfrmCreateEditPlugin::kBaseCaption = QStringLiteral("Saldomir: Создать / редактировать плагин");

namespace {

// The options section that holds the window's place, the body height and the last folder used.
const QString kSection = QStringLiteral("CreateEditPluginForm");
const QString kRunIdleStyle = QStringLiteral("QPushButton { color: green; font-weight: bold; }");
const QString kRunningStyle = QStringLiteral("QPushButton { color: red; font-weight: bold; }");

// Each filter list is joined by ";;". The order of the Markup entries gives the indexes that
// MarkupFileName maps to extensions.
QString filterOf(TfrmCreateEditPlugin::FileQuestion q)
{
    switch (q) {
    case TfrmCreateEditPlugin::FileQuestion::OpenPlugin:
    case TfrmCreateEditPlugin::FileQuestion::SavePlugin: return QStringLiteral("Плагин Saldomir (*.jssdm)");
    case TfrmCreateEditPlugin::FileQuestion::Icon:
        return QStringLiteral("*.bmp (*.bmp);;Все изображения (*.bmp *.jpg *.gif *.jpeg *.png *.tif *.tiff *.ico);;"
                              "*.* (*)");
    case TfrmCreateEditPlugin::FileQuestion::Markup:
        return QStringLiteral("*.html (*.html);;*.txt (*.txt);;*.xml (*.xml);;*.* (*)");
    }
    return {};
}

QLineEdit *namedEdit(const char *name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

} // namespace

TfrmCreateEditPlugin::TfrmCreateEditPlugin(IniFile &options, const QString &workDir,
                                           std::unique_ptr<PluginTestBrowser> browser, QWidget *parent)
    : QWidget(parent), m_options(options), m_workDir(workDir), m_browser(std::move(browser))
{
    setObjectName(QStringLiteral("frmCreateEditPlugin"));
    setWindowTitle(kBaseCaption);
    // The widgets must exist before setModified, which works through m_bnSave; it runs afterwards
    // so that a new window starts unmodified.
    buildWindow();
    setModified(false);

    // OpenPlugin and Icon use the open dialog, the others the save dialog. Overwrite confirmation
    // is turned off because saveAs asks its own question. The filter index is the selected
    // filter's position in the ";;" list, for example 2 for the xml entry, or -1 if it is not
    // found.
    chooseFile = [this](FileQuestion question, const QString &folder, int *filterIndex) {
        const QString filter = filterOf(question);
        QString selected;
        const QString name = question == FileQuestion::OpenPlugin || question == FileQuestion::Icon
                                 ? QFileDialog::getOpenFileName(this, QString(), folder, filter, &selected)
                                 : QFileDialog::getSaveFileName(this, QString(), folder, filter, &selected,
                                                                QFileDialog::DontConfirmOverwrite);
        if (filterIndex)
            *filterIndex = filter.split(QStringLiteral(";;")).indexOf(selected);
        return name;
    };
    ask = [this](const QString &caption, const QString &text, QMessageBox::StandardButtons buttons) {
        QMessageBox box(QMessageBox::Question, caption, text, buttons, this);
        // Returns the clicked button; the caller treats anything other than Yes as a refusal.
        return QMessageBox::StandardButton(box.exec());
    };
}

TfrmCreateEditPlugin::~TfrmCreateEditPlugin() = default;

void TfrmCreateEditPlugin::buildWindow()
{
    auto *top = new QWidget(this);
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    // The header and the browser share the top row 2:3. With stretch factors 0 and 1, extra window
    // height goes to the body group.
    topLayout->addWidget(buildHeaderGroup(), 2);
    topLayout->addWidget(buildBrowserGroup(), 3);

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("splBody"));
    m_splitter->addWidget(top);
    m_splitter->addWidget(buildBodyGroup());
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_splitter, 1);
    layout->addWidget(buildBottomPanel());

    // Ctrl+S saves; the run keys run the body, or the command where the command has the focus.
    auto *saveKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(saveKey, &QShortcut::activated, this, [this] {
        // Ctrl+S does nothing while the window is unmodified, just like the disabled button.
        if (m_bnSave->isEnabled())
            save();
    });
    for (const QKeySequence &key : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter),
                                    QKeySequence(Qt::Key_F9), QKeySequence(Qt::Key_F5)}) {
        auto *runKey = new QShortcut(key, this);
        connect(runKey, &QShortcut::activated, this, [this] {
            const QWidget *focus = QApplication::focusWidget();
            // isAncestorOf also covers widgets inside the one-command editor, so the command runs
            // whichever of its parts holds the focus.
            const bool inCommand = focus && (focus == m_edOneCommand || m_edOneCommand->isAncestorOf(focus));
            (inCommand ? m_bnRunOneCommand : m_bnStartStop)->click();
        });
    }
    resize(980, 760);
}

QWidget *TfrmCreateEditPlugin::buildHeaderGroup()
{
    auto *group = new QGroupBox(QStringLiteral("Описание плагина"), this);
    group->setObjectName(QStringLiteral("gbDescription"));
    auto *form = new QFormLayout(group);

    m_imPlugin = new QLabel(group);
    m_imPlugin->setObjectName(QStringLiteral("imPlugin"));
    m_imPlugin->setFixedSize(16, 16);
    m_imPlugin->setToolTip(QStringLiteral("Выбрать иконку для плагина"));
    m_imPlugin->setCursor(Qt::PointingHandCursor);
    auto *iconLabel = new QLabel(QStringLiteral("Иконка"), group);
    auto *sizeLabel = new QLabel(QStringLiteral("16 x 16"), group);
    // With the event filter on all three labels, clicking the icon, its caption or the size text
    // opens the icon choice.
    for (QLabel *l : {m_imPlugin, iconLabel, sizeLabel})
        l->installEventFilter(this);
    auto *iconRow = new QHBoxLayout;
    iconRow->addWidget(m_imPlugin);
    iconRow->addWidget(sizeLabel);
    iconRow->addStretch();
    form->addRow(iconLabel, iconRow);

    m_edFullName = namedEdit("edFullName", group);
    form->addRow(QStringLiteral("Полное название плагина"), m_edFullName);
    m_edShortName = namedEdit("edShortName", group);
    m_edShortName->setMaxLength(7);
    // The width fits about eight wide letters, enough for the seven characters the field accepts.
    m_edShortName->setMinimumWidth(m_edShortName->fontMetrics().horizontalAdvance(QLatin1Char('W')) * 8);
    m_edShortName->setToolTip(QStringLiteral("3-5 символов (буквы/цифры)"));
    m_edVersion = namedEdit("edVersion", group);
    m_edVersion->setMinimumWidth(m_edVersion->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 12);
    m_edVersion->setToolTip(QStringLiteral("Как правило, дата создания в формате dd.mm.yyyy"));
    auto *shortRow = new QHBoxLayout;
    shortRow->addWidget(m_edShortName);
    shortRow->addWidget(new QLabel(QStringLiteral("Версия"), group));
    shortRow->addWidget(m_edVersion);
    form->addRow(QStringLiteral("Краткое"), shortRow);
    m_edAuthor = namedEdit("edAuthor", group);
    form->addRow(QStringLiteral("Автор плагина"), m_edAuthor);

    m_memDescript = new QPlainTextEdit(group);
    m_memDescript->setObjectName(QStringLiteral("memDescript"));
    m_memDescript->setLineWrapMode(QPlainTextEdit::NoWrap);
    form->addRow(new QLabel(QStringLiteral("Описание. Не обязательно, но очень желательно"), group));
    form->addRow(m_memDescript);

    // The page address is HTML-escaped because it is placed inside an href attribute.
    auto *link = new QLabel(QStringLiteral("<a href=\"%1\">Как создавать / редактировать плагины</a>")
                                .arg(kPluginMakerPage.toHtmlEscaped()),
                            group);
    link->setObjectName(QStringLiteral("lblJSPluginsPage"));
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(link, &QLabel::linkActivated, this, [](const QString &url) { QDesktopServices::openUrl(QUrl(url)); });
    form->addRow(link);

    for (QLineEdit *e : {m_edFullName, m_edShortName, m_edVersion, m_edAuthor})
        connect(e, &QLineEdit::textChanged, this, [this] { setModified(true); });
    connect(m_memDescript, &QPlainTextEdit::textChanged, this, [this] { setModified(true); });
    showIcon();
    return group;
}

QWidget *TfrmCreateEditPlugin::buildBrowserGroup()
{
    auto *group = new QGroupBox(QStringLiteral("Тестовый браузер"), this);
    group->setObjectName(QStringLiteral("gbTestBrowser"));
    auto *layout = new QVBoxLayout(group);
    // Without a browser or a view, an empty placeholder fills the group so that the layout stays
    // the same. Either way the widget is reparented into the group.
    QWidget *view = m_browser ? m_browser->view() : nullptr;
    if (!view)
        view = new QWidget(group);
    view->setObjectName(QStringLiteral("WB"));
    view->setParent(group);
    view->setMinimumSize(240, 160);
    layout->addWidget(view, 1);
    auto *saveHtml
        = new QPushButton(QStringLiteral("Сохранить содержимое document.documentElement.outerHTML как..."), group);
    saveHtml->setObjectName(QStringLiteral("bnSaveOuterHtml"));
    connect(saveHtml, &QPushButton::clicked, this, &TfrmCreateEditPlugin::saveMarkup);
    layout->addWidget(saveHtml);
    return group;
}

QWidget *TfrmCreateEditPlugin::buildBodyGroup()
{
    m_gbPluginBody = new QGroupBox(QStringLiteral("Текст плагина (программа на JavaScript)"), this);
    m_gbPluginBody->setObjectName(QStringLiteral("gbPluginBody"));
    auto *layout = new QVBoxLayout(m_gbPluginBody);
    m_memBody = NewScriptEditor(ScriptEditorKind::Body, m_gbPluginBody);
    m_memBody->setObjectName(QStringLiteral("memBody"));
    layout->addWidget(m_memBody, 1);
    connect(m_memBody, &QsciScintilla::textChanged, this, [this] { setModified(true); });
    // A change of selection switches the run button between running all and running the selection.
    connect(m_memBody, &QsciScintilla::selectionChanged, this, &TfrmCreateEditPlugin::updateRunCaption);

    m_edOneCommand = NewScriptEditor(ScriptEditorKind::OneLine, m_gbPluginBody);
    m_edOneCommand->setObjectName(QStringLiteral("edOneCommand"));
    m_edOneCommand->setToolTip(QStringLiteral("Для тестирования: выполнить только эту команду"));
    m_edOneCommand->setFixedHeight(m_edOneCommand->fontMetrics().height() * 3);
    m_edOneCommand->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_edOneCommand, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu *menu = m_edOneCommand->createStandardContextMenu();
        // WA_DeleteOnClose frees the menu once it closes; a new one is built on each request so
        // the standard actions reflect the current state.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addSeparator();
        QAction *insert = menu->addAction(QStringLiteral("Вставить тестовый шаблон 1"));
        insert->setObjectName(QStringLiteral("ppmInsertShablon1"));
        connect(insert, &QAction::triggered, this, [this] { m_edOneCommand->setText(kPluginCommandTemplate); });
        menu->popup(m_edOneCommand->mapToGlobal(at));
    });
    m_bnRunOneCommand = new QPushButton(m_gbPluginBody);
    m_bnRunOneCommand->setObjectName(QStringLiteral("bnRunOneCommand"));
    m_bnRunOneCommand->setToolTip(QStringLiteral("Выполнить только эту команду"));
    m_bnRunOneCommand->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    connect(m_bnRunOneCommand, &QPushButton::clicked, this, [this] { startStop(true); });
    auto *commandRow = new QHBoxLayout;
    commandRow->addWidget(m_edOneCommand, 1);
    commandRow->addWidget(m_bnRunOneCommand, 0, Qt::AlignTop);
    layout->addLayout(commandRow);
    return m_gbPluginBody;
}

QWidget *TfrmCreateEditPlugin::buildBottomPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("plBottom"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    m_edLogin = namedEdit("edLogin", panel);
    m_edPasword = namedEdit("edPasword", panel);
    m_edPasword->setEchoMode(QLineEdit::Password);
    row->addWidget(new QLabel(QStringLiteral("Тестовый логин"), panel));
    row->addWidget(m_edLogin);
    row->addWidget(new QLabel(QStringLiteral("Тестовый пароль"), panel));
    row->addWidget(m_edPasword);

    m_bnStartStop = new QPushButton(QStringLiteral("Выполнить"), panel);
    m_bnStartStop->setObjectName(QStringLiteral("bnStartStop"));
    m_bnStartStop->setToolTip(QStringLiteral("(Ctrl-Enter или F9 или F5)"));
    m_bnStartStop->setStyleSheet(kRunIdleStyle);
    m_bnStartStop->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    connect(m_bnStartStop, &QPushButton::clicked, this, [this] { startStop(false); });
    auto *open = new QPushButton(QStringLiteral("Открыть"), panel);
    open->setObjectName(QStringLiteral("bnOpen"));
    connect(open, &QPushButton::clicked, this, &TfrmCreateEditPlugin::openPlugin);
    m_bnSave = new QPushButton(QStringLiteral("Сохранить"), panel);
    m_bnSave->setObjectName(QStringLiteral("bnSave"));
    connect(m_bnSave, &QPushButton::clicked, this, [this] { save(); });
    auto *saveAsButton = new QPushButton(QStringLiteral("Сохранить как..."), panel);
    saveAsButton->setObjectName(QStringLiteral("bnSaveAs"));
    connect(saveAsButton, &QPushButton::clicked, this, [this] { saveAs(); });
    row->addStretch();
    for (QPushButton *b : {m_bnStartStop, open, m_bnSave, saveAsButton})
        row->addWidget(b);
    return panel;
}

// Placement happens on the first show only, so hiding and showing again keeps where the user moved
// the window.
void TfrmCreateEditPlugin::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    RestoreWindowPlace(this, m_options, kSection);
    const int bodyHeight = m_options.readInteger(kSection, QStringLiteral("Body Height"), -1);
    if (bodyHeight > 0) {
        const QList<int> sizes = m_splitter->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        // The stored height goes to the body and the rest to the top. For example, a total of 700
        // with a stored 300 gives {400, 300}, and a stored height above the total leaves the top
        // at 0.
        m_splitter->setSizes({qMax(total - bodyHeight, 0), bodyHeight});
    }
    updateRunCaption();
    if (m_browser)
        m_browser->showBlank();
}

void TfrmCreateEditPlugin::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        // The run ends at its next wait; the window closes then.
        m_closeAfterRun = true;
        // m_running is only set after startStop has found a browser, so m_browser is non-null
        // here.
        m_browser->cancel();
        event->ignore();
        return;
    }
    if (!askSaveChanges()) {
        event->ignore();
        return;
    }
    try {
        // Saves the height of the body group, the splitter's second widget, which showEvent
        // restores as the second size.
        m_options.writeInteger(kSection, QStringLiteral("Body Height"), m_gbPluginBody->height());
        SaveWindowPlace(this, m_options, kSection);
    } catch (const std::exception &) {
        // The place is a convenience; closing does not depend on it.
    }
    event->accept();
}

// Only the three header labels carry this filter, so a mouse release on any label opens the icon
// choice and the event is consumed.
bool TfrmCreateEditPlugin::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && qobject_cast<QLabel *>(watched)) {
        chooseIcon();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmCreateEditPlugin::setModified(bool on) { m_bnSave->setEnabled(on); }

// Modified and "Save enabled" are one state, so enabling the button anywhere marks the window
// modified.
bool TfrmCreateEditPlugin::isModified() const { return m_bnSave->isEnabled(); }

void TfrmCreateEditPlugin::updateRunCaption()
{
    // While a run is under way the caption stays as startStop set it, since selection changes must
    // not overwrite it.
    if (!m_running)
        m_bnStartStop->setText(PluginRunCaption(m_memBody->hasSelectedText()));
}

void TfrmCreateEditPlugin::message(QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    // Keeps the last text shown or asked, which the question paths also set before calling ask.
    m_lastMessage = text;
    // Not waited for: a run may be under way.
    ShowNotice(this, icon, caption, text);
}

QString TfrmCreateEditPlugin::folder() const
{
    const QString stored = m_options.readString(kSection, QStringLiteral("Path"));
    // With nothing stored, the dialogs start in the work folder.
    return stored.isEmpty() ? m_workDir : stored;
}

void TfrmCreateEditPlugin::rememberFolder(const QString &file)
{
    try {
        // Stores the folder of the chosen file, not the file itself.
        m_options.writeString(kSection, QStringLiteral("Path"), QFileInfo(file).absolutePath());
    } catch (const std::exception &) {
        // A folder cp1251 cannot name is simply not remembered.
    }
}

TJsPluginFile TfrmCreateEditPlugin::editedPlugin() const
{
    // Starting from m_loaded carries over whatever the form does not show, such as the icon and
    // the line break.
    TJsPluginFile p = m_loaded;
    p.FullName = m_edFullName->text();
    p.ShortName = m_edShortName->text();
    p.Version = m_edVersion->text();
    p.Author = m_edAuthor->text();
    p.Description = splitLines(m_memDescript->toPlainText());
    p.SetBodyText(m_memBody->text());
    return p;
}

bool TfrmCreateEditPlugin::loadPlugin(const QString &path)
{
    const TPluginFileRead read = ReadPluginForEditing(path);
    // On error the window keeps its current plug-in and file name untouched.
    if (!read.error.isEmpty()) {
        message(QMessageBox::Critical, QStringLiteral("Ошибка"), read.error);
        return false;
    }
    m_loaded = read.plugin;
    m_edFullName->setText(m_loaded.FullName);
    m_edShortName->setText(m_loaded.ShortName);
    m_edVersion->setText(m_loaded.Version);
    m_edAuthor->setText(m_loaded.Author);
    showIcon();
    m_memDescript->setPlainText(m_loaded.Description.join(QLatin1Char('\n')));
    // Keeps the file's own line breaks in the body editor; only a plain "\n" selects Unix mode.
    m_memBody->setEolMode(m_loaded.LineBreak == QLatin1String("\n") ? QsciScintilla::EolUnix
                                                                    : QsciScintilla::EolWindows);
    m_memBody->setText(m_loaded.BodyText());
    m_fileName = path;
    setWindowTitle(PluginEditorCaption(kBaseCaption, m_fileName));
    // Must follow the setText calls, each of which marks the window modified. The file counts as
    // changed only when reading altered it.
    setModified(read.changed);
    if (!read.warning.isEmpty())
        message(QMessageBox::Warning, QStringLiteral("Предупреждение"), read.warning);
    return true;
}

bool TfrmCreateEditPlugin::savePlugin(const QString &path)
{
    const TJsPluginFile plugin = editedPlugin();
    // Works through the findings in order: a refusal shows a warning and moves the focus to the
    // field found by its object name, and a question answered other than Yes stops the save. The
    // developer switch is whether DebugFlagExists finds the flag in the work folder.
    for (const TPluginSaveCheck &check : PluginSaveChecks(plugin, DebugFlagExists(m_workDir))) {
        QWidget *control = findChild<QWidget *>(check.control);
        if (check.kind == TPluginSaveCheck::Kind::Refused) {
            message(QMessageBox::Warning, check.caption, check.text);
            if (control)
                control->setFocus();
            return false;
        }
        m_lastMessage = check.text;
        if (ask(check.caption, check.text, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return false;
    }
    try {
        plugin.SaveToFile(path);
    } catch (const std::exception &e) {
        message(QMessageBox::Critical, QStringLiteral("Ошибка"), QString::fromUtf8(e.what()));
        return false;
    }
    setModified(false);
    return true;
}

bool TfrmCreateEditPlugin::save()
{
    // A plug-in that has never been saved has no file name, so Save falls back to Save As.
    if (m_fileName.isEmpty())
        return saveAs();
    return savePlugin(m_fileName);
}

bool TfrmCreateEditPlugin::saveAs()
{
    const QString chosen = chooseFile(FileQuestion::SavePlugin, folder(), nullptr);
    if (chosen.isEmpty())
        return false;
    const QString name = PluginSaveAsName(chosen);
    // The existence test uses the name after ".jssdm" was added, since that is the file actually
    // written.
    if (QFileInfo::exists(name)) {
        m_lastMessage = QStringLiteral("Файл ") + name + QStringLiteral(" существует. Заменить?");
        if (ask(QStringLiteral("Заменить?"), m_lastMessage, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return false;
    }
    if (!savePlugin(name))
        return false;
    // The file name and caption change only after a successful save, so a refused save keeps the
    // previous file.
    m_fileName = name;
    setWindowTitle(PluginEditorCaption(kBaseCaption, m_fileName));
    return true;
}

// Returns whether the caller may go on. Cancel, or closing the box, returns false; No discards the
// changes.
bool TfrmCreateEditPlugin::askSaveChanges()
{
    if (!isModified())
        return true;
    m_lastMessage = QStringLiteral("Плагин был изменен. Сохранить изменения?");
    switch (
        ask(QStringLiteral("Сохранить?"), m_lastMessage, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        // A save that was refused keeps the changes here: going on would lose them.
        return save();
    case QMessageBox::No: return true;
    default: return false;
    }
}

void TfrmCreateEditPlugin::openPlugin()
{
    const QString chosen = chooseFile(FileQuestion::OpenPlugin, folder(), nullptr);
    if (chosen.isEmpty())
        return;
    // The folder is remembered even if the user then cancels at the save question.
    rememberFolder(chosen);
    if (!askSaveChanges())
        return;
    // A load error is reported inside loadPlugin and leaves the current plug-in in place.
    loadPlugin(chosen);
}

void TfrmCreateEditPlugin::showIcon()
{
    QPixmap icon;
    if (!m_loaded.Icon.isEmpty())
        icon.loadFromData(m_loaded.Icon, "BMP");
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_FileIcon).pixmap(16, 16);
    m_imPlugin->setPixmap(icon);
}

void TfrmCreateEditPlugin::chooseIcon()
{
    const QString chosen = chooseFile(FileQuestion::Icon, folder(), nullptr);
    if (chosen.isEmpty())
        return;
    // An unreadable file gives a null QImage, which PluginIconFromPicture turns into empty bytes.
    const QByteArray icon = PluginIconFromPicture(QImage(chosen));
    if (icon.isEmpty()) {
        message(QMessageBox::Warning, QStringLiteral("Ошибка"),
                QStringLiteral("Не удалось прочитать картинку ") + chosen);
        return;
    }
    // The icon goes into m_loaded, where editedPlugin picks it up on the next save or run.
    m_loaded.Icon = icon;
    showIcon();
    setModified(true);
}

void TfrmCreateEditPlugin::saveMarkup()
{
    int filterIndex = 0;
    const QString chosen = chooseFile(FileQuestion::Markup, folder(), &filterIndex);
    if (chosen.isEmpty() || !m_browser)
        return;
    const QString name = MarkupFileName(chosen, filterIndex);
    // QSaveFile replaces the target only on commit, so a failed write leaves any earlier file
    // intact.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_browser->outerHtml().toUtf8()) < 0 || !file.commit())
        message(QMessageBox::Critical, QStringLiteral("Ошибка"),
                QStringLiteral("Не удалось записать файл %1: %2").arg(name, file.errorString()));
}

void TfrmCreateEditPlugin::startStop(bool oneCommand)
{
    // A second press, or a run key, during a run asks the browser to cancel instead of starting
    // another run.
    if (m_running) {
        m_browser->cancel();
        return;
    }
    if (!m_browser)
        return;
    m_running = true;
    m_bnStartStop->setText(QStringLiteral("Остановить"));
    m_bnStartStop->setStyleSheet(kRunningStyle);
    for (QPushButton *b : {m_bnStartStop, m_bnRunOneCommand})
        b->setIcon(style()->standardIcon(QStyle::SP_MediaStop));

    TPluginTestRun run;
    run.plugin = editedPlugin();
    run.login = m_edLogin->text();
    run.password = m_edPasword->text();
    run.timeOutMs
        = QueryTimeOutMs(m_options.readString(QStringLiteral("Connection"), QStringLiteral("TimeOutMinutes")));
    // The whole body starts a new script host and reports its results; a selection or the one
    // command runs on the host the last run left.
    const bool selection = !oneCommand && m_memBody->hasSelectedText();
    run.newHost = run.showResult = !oneCommand && !selection;
    run.plugin.SetBodyText(oneCommand  ? m_edOneCommand->text()
                           : selection ? m_memBody->selectedText()
                                       : m_memBody->text());

    TPluginTestUi ui;
    ui.showError = [this](const QString &t) { message(QMessageBox::Critical, QStringLiteral("Ошибка"), t); };
    ui.showMessage = [this](const QString &html, int width, int height, int left, int top) {
        PluginMessageWindow::showMessage(this, html, width, height, left, top);
    };
    ui.alert = [this](const QString &t) { message(QMessageBox::Information, windowTitle(), t); };

    TPluginTestOutcome outcome;
    try {
        // The call returns only when the run has ended. Thrown exceptions are turned into a
        // failure so that the buttons below are always restored.
        outcome = m_browser->run(run, ui);
    } catch (const std::exception &e) {
        outcome.failure = QString::fromUtf8(e.what());
    }
    if (!outcome.failure.isEmpty())
        message(QMessageBox::Critical, QStringLiteral("Ошибка"),
                QStringLiteral("При выполнении плагина произошла ошибка: \r\n") + outcome.failure);
    else if (!outcome.report.isEmpty())
        PluginMessageWindow::showReport(this, outcome.report);

    m_bnStartStop->setStyleSheet(kRunIdleStyle);
    for (QPushButton *b : {m_bnStartStop, m_bnRunOneCommand})
        b->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    // Cleared before updateRunCaption so that the caption is recomputed from the current
    // selection.
    m_running = false;
    updateRunCaption();
    Q_EMIT runFinished();
    if (m_closeAfterRun)
        QTimer::singleShot(0, this, &QWidget::close);
}

} // namespace sdm
