#pragma once
// Small pieces the settings dialogs are built from: controls created with their object
// names, a colour button, and a binder that moves option values into controls and back so
// that each page states once which control edits which value.

#include "accounts/Options.h"

#include <QPushButton>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTimeEdit;

namespace sdm {

QCheckBox *NamedCheck(const QString &name, const QString &caption, QWidget *parent = nullptr);
QRadioButton *NamedRadio(const QString &name, const QString &caption, QWidget *parent = nullptr);
QLineEdit *NamedEdit(const QString &name, QWidget *parent = nullptr);
// An edit that takes digits only.
QLineEdit *NamedNumberEdit(const QString &name, QWidget *parent = nullptr);
QPushButton *NamedButton(const QString &name, const QString &caption, QWidget *parent = nullptr);

// A button whose text shows a colour; a click opens the colour dialog from that colour.
class ColorButton : public QPushButton
{
    Q_OBJECT
public:
    ColorButton(const QString &name, const QString &caption, QWidget *parent = nullptr);
    TColor color() const { return m_color; }
    void setColor(TColor c);
    // The colour fills the button (background fields) instead of colouring its text.
    void setFilled(bool filled);

Q_SIGNALS:
    void colorChanged(TColor c);

private:
    void choose();
    TColor m_color = 0;
    bool m_filled = false;
};

// Amount edits: digits, "-" and "."; a typed "," becomes ".".
void FilterAmountInput(QLineEdit *edit);

// Which control edits which option: load() fills the controls, store() reads them back.
class OptionBinder
{
public:
    void check(QCheckBox *box, bool TOptions::*field);
    void radio(QRadioButton *button, bool TOptions::*field);
    void text(QLineEdit *edit, QString TOptions::*field);
    void number(QLineEdit *edit, int TOptions::*field); // 0 when the text is no number
    void spin(QSpinBox *box, int TOptions::*field);
    void color(ColorButton *button, TColor TOptions::*field);
    void time(QTimeEdit *edit, QTime TOptions::*field);
    void combo(QComboBox *box, int TOptions::*field); // the index
    void custom(std::function<void(const TOptions &)> load, std::function<void(TOptions &)> store);

    void load(const TOptions &o) const;
    void store(TOptions &o) const;

private:
    std::vector<std::function<void(const TOptions &)>> m_load;
    std::vector<std::function<void(TOptions &)>> m_store;
};

} // namespace sdm
