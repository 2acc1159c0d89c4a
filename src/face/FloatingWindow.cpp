/*
 * Raises the watched widget each time it shows, and each time its activation changes while it is
 * visible, through an event filter that is parented to the widget and dies with it.
 */
#include "face/FloatingWindow.h"

#include <QEvent>

namespace sdm {

namespace {

class RaiseOnShow : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *w = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Show || (event->type() == QEvent::ActivationChange && w->isVisible()))
            w->raise();
        // Returns false so the event still reaches the widget after the raise.
        return false;
    }
};

} // namespace

void KeepFloatingOnTop(QWidget *w)
{
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setFocusPolicy(Qt::NoFocus);
    w->installEventFilter(new RaiseOnShow(w));
}

} // namespace sdm
