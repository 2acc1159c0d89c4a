#pragma once
// The windows a plug-in's test run shows: the message window of external.ShowMessage
// ("Сообщение браузера": HTML, on top, a "Закрыть" button; one at a time) and the results
// report after a run of the whole plug-in (600 x 500 at the bottom right of the screen).
// The HTML is shown as rich text: no scripts, nothing loaded from anywhere.

#include <QDialog>
#include <QPointer>

namespace sdm {

class PluginMessageWindow : public QDialog
{
    Q_OBJECT
public:
    // A new message closes the one shown before. left or top below 0: centred on the screen.
    static PluginMessageWindow *showMessage(QWidget *owner, const QString &html, int width, int height, int left,
                                            int top);
    // The results report, modal to the editor but without stopping it.
    static PluginMessageWindow *showReport(QWidget *owner, const QString &html);

    QString html() const;

private:
    PluginMessageWindow(QWidget *owner, const QString &title, const QString &html);

    static QPointer<PluginMessageWindow> s_message;
};

} // namespace sdm
