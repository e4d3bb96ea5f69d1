#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

class QAbstractButton;
class QWidget;

// Drives the program from its own event loops as a user would: a queue of steps, each waiting for
// a state of the program and then acting on it with real key and mouse events. Actions run as
// events of their own, so one that opens a modal window blocks only itself while the next steps
// go on inside that window's loop. A step that waits longer than its bound fails the road; a
// failed road closes the modal windows and leaves the event loops until the program's run
// returns.
class RoadDriver : public QObject
{
public:
    using Ready = std::function<bool()>;
    using Action = std::function<void()>;

    // A modal window seen while the road ran.
    struct Modal
    {
        QString className;
        QString header;
        QString text;
    };

    explicit RoadDriver(int stepBoundMs = 60000);

    // Appends a step: when `ready` holds, `act` runs; `what` names it in a failure.
    void then(const QString &what, Ready ready, Action act = {});
    // A modal window whose text contains `text` answered by a click on its button `caption`.
    void answer(const QString &text, const QString &caption);

    void start();
    bool finished() const { return m_steps.empty() && !m_failed; }
    bool failed() const { return m_failed; }
    QString failure() const { return m_failure; }
    void fail(const QString &why);
    const QList<Modal> &modals() const { return m_modals; }
    // The modal windows seen since `from`, as "class [header] text".
    QStringList modalTexts(qsizetype from = 0) const;

    // The modal window in front, if any.
    static QWidget *activeModal();
    // The visible push button of `window` whose caption without "&" is `caption`.
    static QAbstractButton *button(QWidget *window, const QString &caption);
    // A left click in the middle of `w`, after moving the mouse there.
    static void click(QWidget *w);
    // Focuses `edit` with a click, selects its text with the keyboard and types `text` over it.
    static void typeOver(QWidget *edit, const QString &text);

private:
    struct Step
    {
        QString what;
        Ready ready;
        Action act;
    };
    void tick();
    void noteModal();

    std::deque<Step> m_steps;
    QTimer m_timer;
    QElapsedTimer m_sinceStep;
    int m_bound;
    bool m_failed = false;
    int m_acting = 0;           // actions running, nested in each other's modal loops
    bool m_dispatching = false; // a ready step's action queued, not yet run
    QString m_failure;
    QList<Modal> m_modals;
    QList<QPointer<QWidget>> m_seen;
};

// Screenshots of the display, kept under the build folder.
namespace Screens {
// The folder the pictures go to, emptied at its first use in a run.
QString folder();
// The top-level window of `w` as the X server shows it.
QImage grab(QWidget *w);
// The whole screen, popups included.
QImage grabScreen();
// Whether `image` shows more than a few colours.
bool varied(const QImage &image);
// The share of the pixels inside `w` (a child of the grabbed window `top`) that have `colour`.
double shareOf(const QImage &image, QWidget *top, QWidget *w, QRgb colour);
// The share of the pixels that `a` and `b` (of the same size) have alike; 0 for other sizes.
double sameShare(const QImage &a, const QImage &b);
// Saves `image` as <folder>/<name>.png; false on failure.
bool keep(const QImage &image, const QString &name);
} // namespace Screens
