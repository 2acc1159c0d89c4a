/*
 * Shows the modal operator dialog and turns what the user picks into an OperatorChoice.
 * ChooseOperator builds TfrmIssaUrlChoose from the catalogue and the plug-ins, calls Prepare with
 * the account row, and runs the dialog. Prepare must come before exec, because until it finishes
 * the handle wrapper ignores the signals routed through it. The first tab lists the OperatorLines,
 * drawn by OperatorLineDelegate, with a hint for the selected line; the second tab edits a
 * TCustomOperator through two request edits and five rule tabs. On OK, bnOKClick asks for a
 * warning and accepts only when it is empty, and choice() then reads the controls back.
 */
#include "face/settings/OperatorChoiceDialog.h"

#include "app/AppContext.h"
#include "face/Notice.h"
#include "face/WindowOpeners.h"
#include "face/WindowPlace.h"
#include "query/JsPluginFile.h"
#include "util/SdmError.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <functional>

namespace sdm {

namespace {

const QString kCaption = QStringLiteral("Выбор оператора");
const QString kTrialCaption = QStringLiteral("Собственный оператор: Тестирование параметров запроса");

// The rule tabs in the order of their tags 1..5, with the prefixes of their controls.
struct RuleTab
{
    // Object name of the rule's page.
    const char *tab;
    const char *caption;
    // named() puts this between a control kind and a suffix, so "cb" + "Balance" + "Enabled" gives
    // "cbBalanceEnabled".
    const char *prefix;
    const char *regExprEdit; // the one name whose letter case differs between tabs
};
// The order must match ruleOf's order Balance, Internet, Minutes, Expired, AnyStr, because both
// are indexed by the same rule number 0..4.
const RuleTab kRuleTabs[] = {
    {"tsBalance", "Баланс", "Balance", "edBalanceRegExpr"},
    {"tsInternet", "Интернет-трафик", "Internet", "edInternetRegExpr"},
    {"tsMinutes", "Минуты", "Minutes", "edMinutesRegExpr"},
    {"tsExpired", "Истекает", "Expired", "edExpiredRegExpr"},
    {"tsAnyText", "Произвольный текст", "AnyStr", "edAnyStrRegexpr"},
};

// Works for a const definition as for one being filled.
template <typename Definition>
auto &ruleOf(Definition &d, int rule)
{
    // For a const definition, decltype yields pointers to const rules, so one template serves both
    // reading and writing. rule must be 0..4, since the array has five entries.
    decltype(&d.Balance) rules[] = {&d.Balance, &d.Internet, &d.Minutes, &d.Expired, &d.AnyStr};
    return *rules[rule];
}

QString named(const char *prefix, const char *name, const char *suffix)
{
    return QLatin1String(prefix) + QLatin1String(name) + QLatin1String(suffix);
}

// Each list item stores its line index under this role, so drawing does not depend on the item's
// text.
const int kLineRole = Qt::UserRole + 1; // index into OperatorLines::lines()

// The common icon of plug-ins without one of their own: a puzzle piece.
QPixmap commonPluginIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath piece;
    piece.addRoundedRect(QRectF(1.5, 4.5, 11, 10), 2, 2);
    piece.addEllipse(QRectF(5, 0.5, 5, 5));
    piece.addEllipse(QRectF(10, 7, 5, 5));
    // The winding fill and simplified() merge the rounded body and the two knobs into one outline.
    // The border is then drawn around the whole piece and not across the overlaps.
    piece.setFillRule(Qt::WindingFill);
    p.setPen(QPen(QColor(0x20, 0x50, 0x90), 1));
    p.setBrush(QColor(0x60, 0xA0, 0xE0));
    p.drawPath(piece.simplified());
    return pm;
}

// Both request edits stay one line: line breaks are neither typed nor pasted.
class OneLineTextEdit : public QTextEdit
{
public:
    explicit OneLineTextEdit(QWidget *parent) : QTextEdit(parent)
    {
        setAcceptRichText(false);
        setLineWrapMode(QTextEdit::NoWrap);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setTabChangesFocus(true);
        // The height fits exactly one line: the font height, plus the frame width and the document
        // margin at both top and bottom.
        const int h = fontMetrics().height() + 2 * (frameWidth() + int(document()->documentMargin()));
        setFixedHeight(h);
    }

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            e->accept(); // swallowed, so OK is not pressed either
            return;
        }
        QTextEdit::keyPressEvent(e);
    }
    void insertFromMimeData(const QMimeData *source) override
    {
        // Only plain text is inserted, with CR and LF removed, so pasting "a\r\nb" gives "ab" and
        // no rich formatting is taken over.
        QString text = source->text();
        text.remove(QLatin1Char('\r'));
        text.remove(QLatin1Char('\n'));
        textCursor().insertText(text);
    }
};

// The rule tabs' captions: bold when the tab's rule is enabled.
class RuleTabBar : public QTabBar
{
public:
    explicit RuleTabBar(std::function<bool(int)> ruleEnabled) : m_ruleEnabled(std::move(ruleEnabled))
    {
        QFont f = font();
        f.setBold(true); // sized for the bold caption, whichever is drawn
        setFont(f);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter p(this);
        for (int i = 0; i < count(); ++i) {
            QStyleOptionTab opt;
            initStyleOption(&opt, i);
            // The style draws only the tab's shape. The caption is drawn here so that its weight
            // can follow the rule.
            opt.text.clear();
            p.drawControl(QStyle::CE_TabBarTabShape, opt);
            const bool on = m_ruleEnabled(i);
            QFont f = font();
            f.setBold(on);
            p.setFont(f);
            p.setPen(Qt::black);
            // Bold captions start three pixels further left than plain ones, using the room left
            // by sizing every tab for bold text.
            p.drawText(tabRect(i).adjusted(on ? 7 : 10, 2, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, tabText(i));
        }
    }

private:
    std::function<bool(int)> m_ruleEnabled;
};

class RuleTabWidget : public QTabWidget
{
public:
    RuleTabWidget(std::function<bool(int)> ruleEnabled, QWidget *parent) : QTabWidget(parent)
    {
        setTabBar(new RuleTabBar(std::move(ruleEnabled)));
    }
};

// Draws the operator lines: built-in entries bold in their colour, plug-ins blue with their
// icon, separators purple on light yellow, the selected line in yellow.
class OperatorLineDelegate : public QStyledItemDelegate
{
public:
    // m_lines and m_icons refer to the dialog's own members, so the delegate sees the icons
    // refilled by loadPluginIcons without being rebuilt.
    OperatorLineDelegate(const OperatorLines &lines, const std::vector<QPixmap> &icons, QObject *parent)
        : QStyledItemDelegate(parent), m_lines(lines), m_icons(icons), m_common(commonPluginIcon())
    {
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int i = index.data(kLineRole).toInt();
        // An item without a valid line index is left undrawn.
        if (i < 0 || i >= int(m_lines.lines().size()))
            return;
        const OperatorLine &line = m_lines.lines()[i];
        const bool selected = option.state & QStyle::State_Selected;
        const OperatorLineLook look = LookOf(line, m_lines.sources(), selected);
        p->save();
        const QRect r = option.rect;
        // A background set by LookOf takes precedence over the selection highlight.
        p->fillRect(r, look.background.isValid() ? QBrush(look.background)
                       : selected                ? option.palette.highlight()
                                                 : option.palette.base());
        if (look.picture) {
            // A plug-in index beyond the loaded icons, or an icon that failed to load, falls back
            // to the common puzzle icon.
            const QPixmap &own = line.source < int(m_icons.size()) ? m_icons[line.source] : m_common;
            p->drawPixmap(QPoint(r.left() + 5, r.top()), own.isNull() ? m_common : own);
        }
        QFont f = option.font;
        f.setBold(look.bold);
        p->setFont(f);
        p->setPen(look.text);
        // Text starts at look.textLeft, which is 25 for built-in and plug-in lines, past the
        // 16-pixel picture drawn at left plus 5.
        p->drawText(r.adjusted(look.textLeft, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line.text);
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        QFont f = option.font;
        f.setBold(true);
        // Every line is as tall as a bold line plus two pixels, and at least 16 so the icon fits.
        // The list's uniform item sizes rely on this single height.
        s.setHeight(qMax(16, QFontMetrics(f).height() + 2));
        return s;
    }

private:
    const OperatorLines &m_lines;
    const std::vector<QPixmap> &m_icons;
    QPixmap m_common;
};

QLabel *label(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

} // namespace

// Returns false when the dialog is cancelled and then leaves *result untouched. result may be null
// when only the yes or no is needed.
bool ChooseOperator(AppContext &ctx, const TPhoneSetting &row, const std::vector<TPluginOperator> &pluginOperators,
                    const WindowOpeners &openers, QWidget *parent, OperatorChoice *result)
{
    TfrmIssaUrlChoose dialog(ctx, SourcesOf(ctx.catalogue, pluginOperators), openers, parent);
    dialog.Prepare(row);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (result)
        *result = dialog.choice();
    return true;
}

TfrmIssaUrlChoose::TfrmIssaUrlChoose(AppContext &ctx, OperatorSources sources, const WindowOpeners &openers,
                                     QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_ctx(ctx), m_openers(openers), m_lines(std::move(sources))
{
    setObjectName(QStringLiteral("frmIssaUrlChoose"));
    setWindowTitle(kCaption);
    setModal(true);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pcOperatorType"));
    // Tab 0 is the list and tab 1 the custom operator. onCustomTab and Prepare rely on this order.
    m_pages->addTab(buildChooseTab(), QStringLiteral("Выбрать оператора"));
    m_pages->addTab(buildCreateTab(), QStringLiteral("Собственный оператор"));

    m_ok = new QPushButton(QStringLiteral("Выбрать"), this);
    m_ok->setObjectName(QStringLiteral("bnOK"));
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("bnCancel"));
    // Enter in the list or an edit must not choose by accident.
    for (QPushButton *b : {m_ok, cancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // OK and the tab and list changes go through handle, so they do nothing until Prepare has
    // finished, and their exceptions are logged.
    connect(m_ok, &QPushButton::clicked, this,
            [this] { handle("TfrmIssaUrlChoose.bnOKClick", [this] { bnOKClick(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);

    connect(m_pages, &QTabWidget::currentChanged, this,
            [this] { handle("TfrmIssaUrlChoose.pcOperatorTypeChange", [this] { pcOperatorTypeChange(); }); });
    // m_list is created by buildChooseTab above, so this connect must come after the tabs are
    // built.
    connect(m_list, &QListWidget::currentRowChanged, this,
            [this] { handle("TfrmIssaUrlChoose.lbIssaLongNameChange", [this] { lbIssaLongNameChange(); }); });
    restorePlacement();
}

TfrmIssaUrlChoose::~TfrmIssaUrlChoose() = default;

template <typename F>
void TfrmIssaUrlChoose::handle(const char *where, F &&f)
{
    if (!m_prepared)
        return; // Prepare runs the handlers itself, in its order
    try {
        // Anything that escapes guarded is caught and logged here, so it does not propagate into
        // Qt's event dispatch.
        guarded(where, std::forward<F>(f));
    } catch (...) {
        m_ctx.log(QStringLiteral("Неожиданная ошибка: ") + currentExceptionMessage(), true);
    }
}

QWidget *TfrmIssaUrlChoose::buildChooseTab()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsChooseOperator"));
    m_list = new QListWidget(page);
    m_list->setObjectName(QStringLiteral("lbIssaLongName"));
    // Uniform item sizes let the list take every row's height from the delegate's single size
    // hint.
    m_list->setUniformItemSizes(true);
    m_list->setItemDelegate(new OperatorLineDelegate(m_lines, m_pluginIcons, m_list));

    auto *hint = new QWidget(page);
    hint->setObjectName(QStringLiteral("plHint"));
    m_shortName = label(QStringLiteral("lblShortName"), QString(), hint);
    m_shortName->setTextFormat(Qt::PlainText); // a plug-in's code is not ours to render
    QPalette blue = m_shortName->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    blue.setColor(QPalette::Text, Qt::blue);
    m_shortName->setPalette(blue);
    m_address = new QLineEdit(hint);
    m_address->setObjectName(QStringLiteral("edIssaUrl"));
    m_address->setPalette(blue);
    // Read-only by default; lbIssaLongNameChange makes it editable only for LanB.
    m_address->setReadOnly(true);
    auto *grid = new QGridLayout(hint);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(label(QStringLiteral("Label2"), QStringLiteral("Кратко:"), hint), 0, 0);
    grid->addWidget(m_shortName, 0, 1);
    grid->addWidget(label(QStringLiteral("Label1"), QStringLiteral("Web адрес:"), hint), 1, 0);
    grid->addWidget(m_address, 1, 1);
    grid->setColumnStretch(1, 1);

    auto *v = new QVBoxLayout(page);
    v->addWidget(m_list, 1);
    v->addWidget(hint);
    return page;
}

QWidget *TfrmIssaUrlChoose::buildCreateTab()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsCreateOperator"));

    auto *message = new QWidget(page);
    message->setObjectName(QStringLiteral("plSobstvOperMessage"));
    auto *notice = label(QStringLiteral("Label6"),
                         QStringLiteral("Сервис \"Собственный опертор\" пока оставлен только для совместимости с "
                                        "\r\nпредыдущими версиями. В будущем он будет удален. Используйте, "
                                        "пожалуйста, \r\nновый сервис \"Создать/редактировать плагин\", \r\nкоторый "
                                        "находится на закладке \"Плагины: Операторы\""),
                         message);
    notice->setAlignment(Qt::AlignCenter);
    QPalette maroon = notice->palette();
    maroon.setColor(QPalette::WindowText, QColor(0x80, 0, 0));
    notice->setPalette(maroon);
    auto *mv = new QVBoxLayout(message);
    mv->setContentsMargins(0, 0, 0, 0);
    mv->addWidget(notice);

    auto *request = new QGroupBox(QStringLiteral("Параметры запроса"), page);
    request->setObjectName(QStringLiteral("GroupBox1"));
    m_requestUrl = new OneLineTextEdit(request);
    m_requestUrl->setObjectName(QStringLiteral("edRequestURL"));
    m_queryString = new OneLineTextEdit(request);
    m_queryString->setObjectName(QStringLiteral("edQueryString"));
    for (QTextEdit *e : {m_requestUrl, m_queryString})
        connect(e, &QTextEdit::textChanged, this, [this, e] { markPlaceholders(e); });
    auto *methods = new QWidget(request);
    m_post = new QRadioButton(QStringLiteral("POST"), methods);
    m_post->setObjectName(QStringLiteral("rbPOST"));
    // POST is the default method; only setDefinition changes it, and only for a Custom account.
    m_post->setChecked(true);
    m_get = new QRadioButton(QStringLiteral("GET"), methods);
    m_get->setObjectName(QStringLiteral("rbGET"));
    auto *mh = new QHBoxLayout(methods);
    mh->setContentsMargins(0, 0, 0, 0);
    mh->addWidget(m_post);
    mh->addWidget(m_get);
    mh->addStretch();
    auto *trial = new QPushButton(QStringLiteral("Тестировать во внутреннем браузере"), request);
    trial->setObjectName(QStringLiteral("SpeedButton1"));
    trial->setAutoDefault(false);
    connect(trial, &QPushButton::clicked, this,
            [this] { handle("TfrmIssaUrlChoose.SpeedButton1Click", [this] { SpeedButton1Click(); }); });
    auto *rg = new QGridLayout(request);
    rg->addWidget(label(QStringLiteral("Label3"), QStringLiteral("URL по которому надо передавать запрос"), request), 0,
                  0, 1, 2);
    rg->addWidget(m_requestUrl, 1, 0, 1, 2);
    rg->addWidget(label(QStringLiteral("Label4"), QStringLiteral("Строка запроса"), request), 2, 0, 1, 2);
    rg->addWidget(m_queryString, 3, 0, 1, 2);
    rg->addWidget(label(QStringLiteral("Label5"), QStringLiteral("Метод запроса"), request), 4, 0);
    rg->addWidget(methods, 4, 1);
    rg->addWidget(trial, 5, 0, 1, 2, Qt::AlignRight);

    auto *parsing = new QGroupBox(QStringLiteral("Параметры парсинга страницы"), page);
    parsing->setObjectName(QStringLiteral("GroupBox2"));
    m_ruleTabs
        = new RuleTabWidget([this](int i) { return m_rules[i].enabled && m_rules[i].enabled->isChecked(); }, parsing);
    m_ruleTabs->setObjectName(QStringLiteral("pcParserParams"));
    // Tabs are added in kRuleTabs order, so the tab index, the caption callback's index and
    // ruleOf's rule number all match.
    for (int i = 0; i < kRules; ++i)
        m_ruleTabs->addTab(buildRuleTab(i), QString::fromUtf8(kRuleTabs[i].caption));
    auto *pv = new QVBoxLayout(parsing);
    pv->addWidget(m_ruleTabs);

    auto *v = new QVBoxLayout(page);
    v->addWidget(message);
    v->addWidget(request);
    v->addWidget(parsing, 1);
    return page;
}

QWidget *TfrmIssaUrlChoose::buildRuleTab(int rule)
{
    const RuleTab &t = kRuleTabs[rule];
    auto *page = new QWidget;
    page->setObjectName(QLatin1String(t.tab));
    RuleControls &c = m_rules[rule];
    c.enabled = new QCheckBox(QStringLiteral("Учитывать параметр при парсинге страницы"), page);
    c.enabled->setObjectName(named("cb", t.prefix, "Enabled"));
    c.between = new QRadioButton(QStringLiteral("Значение находится между строками"), page);
    c.between->setObjectName(named("rb", t.prefix, "Between"));
    // Between is each rule's default method until setDefinition loads a definition.
    c.between->setChecked(true);
    c.lblBefore = label(named("lbl", t.prefix, "Before"), QStringLiteral("Перед"), page);
    c.before = new QLineEdit(page);
    c.before->setObjectName(named("ed", t.prefix, "StringBefore"));
    c.lblAfter = label(named("lbl", t.prefix, "After"), QStringLiteral("После"), page);
    c.after = new QLineEdit(page);
    c.after->setObjectName(named("ed", t.prefix, "StringAfter"));
    c.regExpr = new QRadioButton(QStringLiteral("Значение определяется регулярным выражением (RegExpr)"), page);
    c.regExpr->setObjectName(named("rb", t.prefix, "RegExpr"));
    c.lblRegExpr = label(named("lbl", t.prefix, "Regexpr"), QStringLiteral("Регулярное выражение"), page);
    c.expression = new QLineEdit(page);
    c.expression->setObjectName(QLatin1String(t.regExprEdit));
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(c.enabled), static_cast<QAbstractButton *>(c.between),
                               static_cast<QAbstractButton *>(c.regExpr)}) {
        // The tag is the rule number plus one, 1..5, following the tab order.
        b->setProperty("tag", rule + 1);
        // Toggling the checkbox or either radio recomputes this rule's control states. These
        // connects bypass handle, so they also run while Prepare is loading.
        connect(b, &QAbstractButton::toggled, this, [this, rule] { rbParserMethodClick(rule); });
    }

    auto *g = new QGridLayout(page);
    g->addWidget(c.enabled, 0, 0, 1, 2);
    g->addWidget(c.between, 1, 0, 1, 2);
    g->addWidget(c.lblBefore, 2, 0);
    g->addWidget(c.before, 2, 1);
    g->addWidget(c.lblAfter, 3, 0);
    g->addWidget(c.after, 3, 1);
    g->addWidget(c.regExpr, 4, 0, 1, 2);
    g->addWidget(c.lblRegExpr, 5, 0);
    g->addWidget(c.expression, 5, 1);
    g->setColumnStretch(1, 1);
    g->setRowStretch(6, 1);
    return page;
}

void TfrmIssaUrlChoose::restorePlacement()
{
    // Centred on the screen unless a stored place says otherwise.
    resize(640, 560);
    // The window's own screen is used when known, otherwise the primary screen. A stored place,
    // restored next, then overrides this centring.
    if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        QRect centred(QPoint(), size());
        centred.moveCenter(s->availableGeometry().center());
        move(centred.topLeft());
    }
    RestoreWindowPlace(this, m_ctx.optionsIni, QString::fromLatin1(kSection));
}

// Every way of closing, by OK, Cancel or the window's close button, ends here, so the placement is
// saved each time. A failure while saving is logged and the dialog still closes.
void TfrmIssaUrlChoose::done(int r)
{
    try {
        SaveWindowPlace(this, m_ctx.optionsIni, QString::fromLatin1(kSection));
    } catch (...) {
        m_ctx.log(QStringLiteral("Неожиданная ошибка: ") + currentExceptionMessage(), true);
    }
    QDialog::done(r);
}

void TfrmIssaUrlChoose::loadPluginIcons()
{
    m_pluginIcons.clear();
    for (const TPluginOperator &p : m_lines.sources().plugins) {
        QPixmap icon;
        // Only .jssdm plug-ins, with the suffix compared without regard to case, can carry an
        // icon, and its data is read as BMP.
        if (QFileInfo(p.Path).suffix().toLower() == QLatin1String("jssdm")) {
            TJsPluginFile file;
            file.LoadFromFile(ResolvePluginPath(p.Path, m_ctx.workDir));
            if (!file.Icon.isEmpty())
                icon.loadFromData(file.Icon, "BMP");
        }
        // A null pixmap is still added for a plug-in without an icon. This keeps the vector
        // index-aligned with sources().plugins and with OperatorLine::source.
        m_pluginIcons.push_back(icon);
    }
}

void TfrmIssaUrlChoose::Prepare(const TPhoneSetting &row)
{
    guarded("TfrmIssaUrlChoose.Prepare", [&] {
        // Handlers stay off while the list is filled and the tabs are switched, so the signals
        // from clear, setCurrentRow and setCurrentIndex do nothing.
        m_prepared = false;
        m_login = row.Number;
        m_password = row.Password;
        m_rowAddress = row.ExSetup.AddUrl;
        loadPluginIcons();
        m_list->clear();
        for (int i = 0; i < int(m_lines.lines().size()); ++i) {
            auto *item = new QListWidgetItem(m_lines.lines()[i].text, m_list);
            item->setData(kLineRole, i);
        }
        // lineFor gives -1 only for an empty list. Otherwise the row's code selects its line, or
        // the first line.
        const int line = m_lines.lineFor(row.Region);
        if (line >= 0)
            m_list->setCurrentRow(line);

        m_ruleTabs->setCurrentIndex(0);
        const bool custom = row.Region == kCustomShortName;
        // Only a Custom account fills the second tab; for any other account that tab keeps its
        // defaults.
        if (custom)
            setDefinition(row.Custom);
        m_pages->setCurrentIndex(custom ? 1 : 0);
        // Once handlers are on, both run explicitly: first the tab state, which on the list tab
        // already refreshes the hint, then the hint for the current line.
        m_prepared = true;
        pcOperatorTypeChange();
        lbIssaLongNameChange();
    });
}

void TfrmIssaUrlChoose::setDefinition(const TCustomOperator &d)
{
    m_requestUrl->setPlainText(d.URL);
    m_queryString->setPlainText(d.QueryString);
    (d.UseGet ? m_get : m_post)->setChecked(true);
    for (int i = 0; i < kRules; ++i) {
        const TCustomOperatorParsing &r = ruleOf(d, i);
        RuleControls &c = m_rules[i];
        (r.IsRegExpr ? c.regExpr : c.between)->setChecked(true);
        c.before->setText(r.StrBefore);
        c.after->setText(r.StrAfter);
        c.expression->setText(r.RegExpr);
        c.enabled->setChecked(r.Enabled);
    }
}

TCustomOperator TfrmIssaUrlChoose::definition() const
{
    TCustomOperator d;
    d.URL = m_requestUrl->toPlainText();
    d.QueryString = m_queryString->toPlainText();
    // Stored as GET whenever POST is not checked.
    d.UseGet = !m_post->isChecked();
    for (int i = 0; i < kRules; ++i) {
        TCustomOperatorParsing &r = ruleOf(d, i);
        const RuleControls &c = m_rules[i];
        r.Enabled = c.enabled->isChecked();
        r.IsRegExpr = !c.between->isChecked();
        r.StrBefore = c.before->text();
        r.StrAfter = c.after->text();
        r.RegExpr = c.expression->text();
    }
    return d;
}

// The code is the label's text: "Custom" on the second tab, the line's ShortName on the first, and
// empty for the plug-in heading, which hintFor does not find.
OperatorChoice TfrmIssaUrlChoose::choice() const { return {m_shortName->text(), definition(), m_address->text()}; }

bool TfrmIssaUrlChoose::onCustomTab() const { return m_pages->currentIndex() == 1; }

void TfrmIssaUrlChoose::lbIssaLongNameChange()
{
    guarded("TfrmIssaUrlChoose.lbIssaLongNameChange", [&] {
        // On the second tab the hint is fixed and the list's selection is ignored.
        if (onCustomTab()) {
            m_shortName->setText(kCustomShortName);
            m_address->setText(kCustomAddressText);
            return;
        }
        const QListWidgetItem *item = m_list->currentItem();
        const OperatorLineHint hint = m_lines.hintFor(item ? item->text() : QString(), m_rowAddress);
        m_shortName->setText(hint.code);
        m_address->setText(hint.address);
        m_address->setReadOnly(!hint.editable);
        QPalette pal = m_address->palette();
        // A read-only address takes the button colour as its background so it looks inactive. The
        // editable LanB address takes the normal base colour.
        pal.setColor(QPalette::Base, palette().color(hint.editable ? QPalette::Base : QPalette::Button));
        m_address->setPalette(pal);
    });
}

void TfrmIssaUrlChoose::pcOperatorTypeChange()
{
    // -1 refreshes the controls of every rule.
    rbParserMethodClick(-1);
    if (onCustomTab()) {
        m_shortName->setText(kCustomShortName);
        m_ok->setText(QStringLiteral("Создать"));
    } else {
        lbIssaLongNameChange();
        m_ok->setText(QStringLiteral("Выбрать"));
    }
}

void TfrmIssaUrlChoose::rbParserMethodClick(int rule)
{
    if (rule < 0) {
        for (int i = 0; i < kRules; ++i)
            rbParserMethodClick(i);
        return;
    }
    const RuleControls &c = m_rules[rule];
    const RuleControlsState s = RuleControlsFor(c.enabled->isChecked(), c.between->isChecked());
    for (QWidget *w : {static_cast<QWidget *>(c.lblBefore), static_cast<QWidget *>(c.before),
                       static_cast<QWidget *>(c.lblAfter), static_cast<QWidget *>(c.after)})
        w->setEnabled(s.between);
    c.lblRegExpr->setEnabled(s.regExpr);
    c.expression->setEnabled(s.regExpr);
    c.between->setEnabled(s.method);
    c.regExpr->setEnabled(s.method);
    // Repaints the captions, whose weight follows each rule's checkbox.
    m_ruleTabs->tabBar()->update();
}

void TfrmIssaUrlChoose::markPlaceholders(QTextEdit *edit)
{
    QList<QTextEdit::ExtraSelection> marks;
    for (const TextMark &m : PlaceholderMarks(edit->toPlainText())) {
        QTextEdit::ExtraSelection s;
        s.cursor = QTextCursor(edit->document());
        s.cursor.setPosition(m.start);
        s.cursor.setPosition(m.start + m.length, QTextCursor::KeepAnchor);
        // Each found placeholder is shown red on yellow; the document text itself is not changed.
        s.format.setForeground(Qt::red);
        s.format.setBackground(Qt::yellow);
        marks.push_back(s);
    }
    edit->setExtraSelections(marks);
}

void TfrmIssaUrlChoose::warn(const QString &text)
{
    // Window-modal and not waited for: the dialog stays open behind it.
    ShowNotice(this, QMessageBox::Warning, QStringLiteral("Предупреждение"), text, QStringLiteral("warningBox"));
}

void TfrmIssaUrlChoose::bnOKClick()
{
    const QListWidgetItem *item = m_list->currentItem();
    // What is checked depends on the tab: the custom definition on the second tab, the selected
    // line and its address on the first.
    const QString warning = onCustomTab() ? CheckCustomDefinition(definition())
                                          : m_lines.checkChosen(item ? item->text() : QString(), m_address->text());
    if (!warning.isEmpty()) {
        warn(warning);
        return;
    }
    accept();
}

void TfrmIssaUrlChoose::SpeedButton1Click()
{
    std::function<void()> open;
    // Without a trial opener, open stays empty and is passed on as it is. The closure holds the
    // definition as it stands at this click.
    if (m_openers.customTrial) {
        const TCustomOperator d = definition();
        open = [this, d] { m_openers.customTrial(d, m_login, m_password); };
    }
    WindowOpeners::open(open, kTrialCaption, this);
}

} // namespace sdm
