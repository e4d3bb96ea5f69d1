/*
 * Listens to the application's focus changes and, when the focus steps from inside the root's
 * subtree to outside it, queues one check for a later pass of the event loop, where the focus as
 * it then stands decides whether the callback runs.
 */
#include "ui/helpers/nfocuswatch.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

TNFocusWatch::TNFocusWatch(QWidget *root, std::function<void()> onExit)
    : QObject(root), m_root(root), m_onExit(std::move(onExit))
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        if (m_pending || !inside(old) || inside(now))
            return;
        // Further moves before the check runs queue nothing more, since check reads the current
        // focus itself.
        m_pending = true;
        QTimer::singleShot(0, this, [this] { check(); });
    });
}

bool TNFocusWatch::inside(const QWidget *widget) const
{
    return widget && m_root && (widget == m_root || m_root->isAncestorOf(widget));
}

void TNFocusWatch::check()
{
    m_pending = false;
    QWidget *focus = QApplication::focusWidget();
    if (!m_root || inside(focus) || QApplication::activeModalWidget())
        return;
    // No focus (an alert just closed) or another window: the focus has not settled here.
    if (!focus || focus->window() != m_root->window())
        return;
    if (m_onExit)
        m_onExit();
}
