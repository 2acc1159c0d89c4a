/*
 * Builds the trial window: a read-only address line, tabs for the browser view and the page
 * source, one button per rule kind and a close button. Whoever drives the trial pushes in the
 * address and each source. A test button switches to the source tab and runs TestCustomRule on the
 * stored source with the stored definition. It then selects the matched span and reports the
 * rule's text in a notice that does not block.
 */
#include "face/editor/CustomTrialWindow.h"

#include "face/Notice.h"
#include "parsers/BalanceParser_Custom.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCursor>
#include <QVBoxLayout>

namespace sdm {

namespace {

struct TestButton
{
    const char *name;
    const char *caption;
    CustomRuleButton button;
};
// One entry per test button (object name, caption, rule tested); the constructor creates the
// buttons in this order.
const TestButton kTestButtons[] = {
    {"bnBalance", "Баланс", CustomRuleButton::Balance}, {"bnInternet", "Интернет", CustomRuleButton::Internet},
    {"bnMinutes", "Минуты", CustomRuleButton::Minutes}, {"bnExpired", "Истекает", CustomRuleButton::Expired},
    {"bnAnyText", "Текст", CustomRuleButton::AnyStr},
};

// The source box keeps a CR LF as one line break: a position in the source text counts one
// character less there for every such pair before it.
int boxPosition(const QString &source, int position)
{
    int pairs = 0;
    // Counts pairs that begin before `position`, and the i + 1 bound keeps the look-ahead inside
    // the string. Example: in "a\r\nb" the b is at source position 3; the one pair before it gives
    // box position 2.
    for (int i = 0; i + 1 < position && i + 1 < source.size(); ++i) {
        if (source.at(i) == QLatin1Char('\r') && source.at(i + 1) == QLatin1Char('\n'))
            ++pairs;
    }
    return position - pairs;
}

} // namespace

// Qt::Window makes it a top-level window even when it has a parent.
TfrmCustomTest::TfrmCustomTest(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmCustomTest"));
    setWindowTitle(QStringLiteral("Собственный оператор: Тестирование параметров запроса "));

    m_url = new QLineEdit(this);
    m_url->setObjectName(QStringLiteral("edURL"));
    m_url->setReadOnly(true);
    auto *urlRow = new QHBoxLayout;
    urlRow->addWidget(new QLabel(QStringLiteral("URL"), this));
    urlRow->addWidget(m_url, 1);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pcView"));
    m_visual = new QWidget;
    m_visual->setObjectName(QStringLiteral("tsVisual"));
    auto *visualLayout = new QVBoxLayout(m_visual);
    visualLayout->setContentsMargins(0, 0, 0, 0);
    m_pages->addTab(m_visual, QStringLiteral("Визуально (браузер)"));
    m_sourceBox = new QPlainTextEdit;
    m_sourceBox->setObjectName(QStringLiteral("mmSource"));
    m_sourceBox->setReadOnly(true);
    m_sourceBox->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pages->addTab(m_sourceBox, QStringLiteral("HTML код страницы"));

    auto *buttons = new QHBoxLayout;
    for (const TestButton &b : kTestButtons) {
        auto *button = new QPushButton(QString::fromUtf8(b.caption), this);
        button->setObjectName(QLatin1String(b.name));
        const CustomRuleButton which = b.button;
        // `which` is captured by value, so each button tests its own rule kind.
        connect(button, &QPushButton::clicked, this, [this, which] { test(which); });
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("bnClose"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(close);

    auto *v = new QVBoxLayout(this);
    v->addLayout(urlRow);
    v->addWidget(m_pages, 1);
    v->addWidget(new QLabel(QStringLiteral("Протестировать настройки парсера для различных параметров:"), this));
    v->addLayout(buttons);
    resize(760, 560);
}

TfrmCustomTest::~TfrmCustomTest() = default;

// Reparented into the visual tab: the tab's layout places the view, and deleting the window
// deletes it.
void TfrmCustomTest::setBrowserView(QWidget *view)
{
    view->setParent(m_visual);
    m_visual->layout()->addWidget(view);
}

void TfrmCustomTest::setUrl(const QString &url) { m_url->setText(url); }

void TfrmCustomTest::setSource(const QString &source)
{
    // The stored copy, not the box's text, is what the rules run on and what the match positions
    // count in.
    m_source = source;
    m_sourceBox->setPlainText(source);
}

void TfrmCustomTest::showFailure(const QString &message) { report(true, message); }

void TfrmCustomTest::test(CustomRuleButton button)
{
    // Shows the source tab and clears the old selection first, so a rule that matches nothing
    // leaves no stale highlight.
    m_pages->setCurrentWidget(m_sourceBox);
    QTextCursor cursor = m_sourceBox->textCursor();
    cursor.clearSelection();
    m_sourceBox->setTextCursor(cursor);
    const CustomRuleReport r = TestCustomRule(m_source, m_definition, button);
    // A zero-length match selects nothing. Start and end are mapped separately because CR LF pairs
    // inside the match shorten it too.
    if (r.selectionLength != 0) {
        const int start = boxPosition(m_source, r.selectionStart);
        const int end = boxPosition(m_source, r.selectionStart + r.selectionLength);
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        m_sourceBox->setTextCursor(cursor);
    }
    // Reported whatever the outcome; `r.error` picks the critical icon over the information one.
    report(r.error, r.text);
}

void TfrmCustomTest::report(bool error, const QString &text)
{
    // Not waited for: the page and the selection stay in view behind the box.
    QMessageBox *box = ShowNotice(this, error ? QMessageBox::Critical : QMessageBox::Information, windowTitle(), text,
                                  QStringLiteral("reportBox"));
    // Plain text, so markup in the matched value shows as written.
    box->setTextFormat(Qt::PlainText); // the value comes from the page
}

} // namespace sdm
