#pragma once
// "Описание телефона": an account's description, read only. One window for the program,
// refilled on each use; its place lives in "PhoneDescription Form".

#include <QWidget>

class QPlainTextEdit;

namespace sdm {

class IniFile;

class PhoneDescriptionWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *kSection = "PhoneDescription Form";

    // Restores its place from the section; a missing key keeps the window's own value.
    PhoneDescriptionWindow(IniFile &ini, QWidget *parent = nullptr);
    ~PhoneDescriptionWindow() override;

    void setDescription(const QString &text); // line breaks already restored
    QString description() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    IniFile &m_ini;
    QPlainTextEdit *m_text;
};

} // namespace sdm
