/*
 * Creates settings-dialog controls with their object names set, and keeps a register of bindings
 * between options and controls. Each OptionBinder method wraps a pointer to a TOptions member in a
 * load lambda and a store lambda, and custom appends the two to parallel vectors. load() then runs
 * every load lambda in registration order, and store() runs every store lambda in that same order.
 * ColorButton keeps its colour in m_color and copies it into a style sheet whenever the colour or
 * the filled mode changes.
 */
#include "face/settings/FormControls.h"

#include "face/table/BalanceCells.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTimeEdit>

namespace sdm {

QCheckBox *NamedCheck(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QCheckBox(caption, parent);
    b->setObjectName(name);
    return b;
}

QRadioButton *NamedRadio(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QRadioButton(caption, parent);
    b->setObjectName(name);
    return b;
}

QLineEdit *NamedEdit(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

QLineEdit *NamedNumberEdit(const QString &name, QWidget *parent)
{
    QLineEdit *e = NamedEdit(name, parent);
    // The pattern accepts the empty text, so a cleared edit is valid. The validator is parented to
    // the edit and is deleted with it.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    e->setMaximumWidth(70);
    return e;
}

QPushButton *NamedButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

ColorButton::ColorButton(const QString &name, const QString &caption, QWidget *parent) : QPushButton(caption, parent)
{
    setObjectName(name);
    connect(this, &QPushButton::clicked, this, &ColorButton::choose);
}

void ColorButton::setColor(TColor c)
{
    m_color = c;
    // The colour is applied through a style sheet: to the background when filled, to the text
    // otherwise.
    const QString css = toQColor(c).name();
    setStyleSheet(m_filled ? QStringLiteral("background-color: %1").arg(css) : QStringLiteral("color: %1").arg(css));
}

void ColorButton::setFilled(bool filled)
{
    m_filled = filled;
    // Reapplies the current colour, so the style sheet switches at once between background and
    // text.
    setColor(m_color);
}

void ColorButton::choose()
{
    const QColor chosen = QColorDialog::getColor(toQColor(m_color), this);
    // An invalid colour means the dialog was cancelled, so nothing changes and no signal is sent.
    // setColor never emits, so only a choice made here raises colorChanged.
    if (!chosen.isValid())
        return;
    setColor(fromQColor(chosen));
    Q_EMIT colorChanged(m_color);
}

void FilterAmountInput(QLineEdit *edit)
{
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9.]*")), edit));
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        if (!text.contains(QLatin1Char(',')))
            return;
        // The position is saved because setText moves the cursor to the end. The replacement keeps
        // the length, so "1,|5" becomes "1.|5" with the cursor in the same place.
        const int at = edit->cursorPosition();
        edit->setText(QString(text).replace(QLatin1Char(','), QLatin1Char('.')));
        edit->setCursorPosition(at);
    });
}

void OptionBinder::check(QCheckBox *box, bool TOptions::*field)
{
    // The control pointer and the member pointer are captured by value, so the control must still
    // exist whenever load() or store() runs later.
    custom([box, field](const TOptions &o) { box->setChecked(o.*field); },
           [box, field](TOptions &o) { o.*field = box->isChecked(); });
}

void OptionBinder::radio(QRadioButton *button, bool TOptions::*field)
{
    custom([button, field](const TOptions &o) { button->setChecked(o.*field); },
           [button, field](TOptions &o) { o.*field = button->isChecked(); });
}

void OptionBinder::text(QLineEdit *edit, QString TOptions::*field)
{
    custom([edit, field](const TOptions &o) { edit->setText(o.*field); },
           [edit, field](TOptions &o) { o.*field = edit->text(); });
}

void OptionBinder::number(QLineEdit *edit, int TOptions::*field)
{
    // toInt gives 0 for empty text and for text that is not a whole number.
    custom([edit, field](const TOptions &o) { edit->setText(QString::number(o.*field)); },
           [edit, field](TOptions &o) { o.*field = edit->text().trimmed().toInt(); });
}

void OptionBinder::spin(QSpinBox *box, int TOptions::*field)
{
    custom([box, field](const TOptions &o) { box->setValue(o.*field); },
           [box, field](TOptions &o) { o.*field = box->value(); });
}

void OptionBinder::color(ColorButton *button, TColor TOptions::*field)
{
    custom([button, field](const TOptions &o) { button->setColor(o.*field); },
           [button, field](TOptions &o) { o.*field = button->color(); });
}

void OptionBinder::time(QTimeEdit *edit, QTime TOptions::*field)
{
    custom([edit, field](const TOptions &o) { edit->setTime(o.*field); },
           [edit, field](TOptions &o) { o.*field = edit->time(); });
}

void OptionBinder::combo(QComboBox *box, int TOptions::*field)
{
    // currentIndex is -1 when the box has no current item, and that -1 is stored as it is.
    custom([box, field](const TOptions &o) { box->setCurrentIndex(o.*field); },
           [box, field](TOptions &o) { o.*field = box->currentIndex(); });
}

void OptionBinder::custom(std::function<void(const TOptions &)> load, std::function<void(TOptions &)> store)
{
    // Both functions are appended together, so index k of each vector belongs to the same binding.
    m_load.push_back(std::move(load));
    m_store.push_back(std::move(store));
}

void OptionBinder::load(const TOptions &o) const
{
    for (const auto &f : m_load)
        f(o);
}

// Runs in registration order, so when two bindings write the same field, the later one wins.
void OptionBinder::store(TOptions &o) const
{
    for (const auto &f : m_store)
        f(o);
}

} // namespace sdm
