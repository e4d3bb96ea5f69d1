#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Tells when the focus has left a widget's subtree for good: the check runs once the event that
// moved the focus has been handled, so a focus that a failed validation brings back inside (the
// field-exit protocol moves it out and back) fires nothing, and nothing fires while a modal
// window holds the focus, when the focus went to another window or when no widget has it.
class TNFocusWatch : public QObject
{
public:
    TNFocusWatch(QWidget *root, std::function<void()> onExit);

private:
    bool inside(const QWidget *widget) const;
    void check();

    QPointer<QWidget> m_root;
    std::function<void()> m_onExit;
    bool m_pending = false;
};
