/*
 * Walks a running Qt program through a queue of steps from inside its own event loop. then() and
 * answer() queue the steps and start() sets a 25 ms timer going; each tick records a newly seen
 * modal window and then takes the front step if its condition holds. One time bound limits the
 * wait for a condition, for an action to return and for the program to end after the last step.
 * The first failure stops the road for good, and later ticks only unwind the event loops. The
 * Screens functions grab the display, measure colours in the pictures and store them as PNG.
 */
#include "app/tests/display/roaddriver.h"

#include "ui/forms/modalpresenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QWindow>

#include <cxxabi.h>
#include <typeinfo>

namespace {

QString classNameOf(const QWidget &w)
{
    int status = 0;
    // The demangled name is allocated with malloc, hence the free() below; when demangling fails
    // the raw name is used and free() gets null, which is harmless.
    char *name = abi::__cxa_demangle(typeid(w).name(), nullptr, nullptr, &status);
    const QString result = QString::fromLatin1(status == 0 ? name : typeid(w).name());
    std::free(name);
    return result;
}

} // namespace

RoadDriver::RoadDriver(int stepBoundMs) : m_bound(stepBoundMs)
{
    m_timer.setInterval(25);
    connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
}

void RoadDriver::then(const QString &what, Ready ready, Action act)
{
    m_steps.push_back({what, std::move(ready), std::move(act)});
}

void RoadDriver::answer(const QString &text, const QString &caption)
{
    // tick() records modal windows before it asks a condition, so the last entry can already be
    // the window waited for. The action looks the button up anew instead of keeping a pointer from
    // the condition.
    then(
        QStringLiteral("\"%1\" answered \"%2\"").arg(text, caption),
        [this, text, caption] {
            QWidget *modal = activeModal();
            return modal && !m_modals.isEmpty() && m_modals.last().text.contains(text) &&
                   button(modal, caption);
        },
        [caption] {
            if (QWidget *modal = activeModal())
                if (QAbstractButton *b = button(modal, caption))
                    click(b);
        });
}

void RoadDriver::start()
{
    m_sinceStep.start();
    m_timer.start();
}

void RoadDriver::fail(const QString &why)
{
    // Only the first failure is kept, as the unwinding that follows would otherwise hide its
    // cause.
    if (m_failed)
        return;
    m_failed = true;
    const auto describe = [](QWidget *w) {
        return w ? classNameOf(*w) + u' ' + w->objectName() : QStringLiteral("none");
    };
    // arg() applies to the literal alone, so a percent sign inside the reason is left as it is.
    m_failure = why + QStringLiteral(" (active window: %1; focus: %2; modal: %3)")
                          .arg(describe(QApplication::activeWindow()),
                               describe(QApplication::focusWidget()), describe(activeModal()));
    Screens::keep(Screens::grabScreen(), QStringLiteral("failure"));
}

QStringList RoadDriver::modalTexts(qsizetype from) const
{
    QStringList texts;
    for (qsizetype i = from; i < m_modals.size(); ++i)
        texts << m_modals[i].className + QStringLiteral(" [") + m_modals[i].header +
                     QStringLiteral("] ") + m_modals[i].text;
    return texts;
}

void RoadDriver::noteModal()
{
    QWidget *modal = activeModal();
    // A window still open on the next tick is not counted again; its title and text stay as they
    // were at first sight.
    if (!modal || m_seen.contains(modal))
        return;
    m_seen << modal;
    Modal seen{classNameOf(*modal), modal->windowTitle(), QString()};
    if (auto *described = dynamic_cast<Zemora::DescribedDialog *>(modal)) {
        seen.header = described->describedHeader();
        seen.text = described->describedText();
    }
    m_modals << seen;
}

void RoadDriver::tick()
{
    noteModal();
    if (m_failed) {
        // Out of every loop until the program's run returns.
        if (QWidget *modal = activeModal()) {
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        }
        QCoreApplication::exit(1);
        return;
    }
    if (m_steps.empty()) {
        // The clock was last restarted when the last step was taken, so that step's action counts
        // towards this bound too.
        if (m_sinceStep.elapsed() > m_bound)
            fail(QStringLiteral("the program's run did not end after the last step"));
        return;
    }
    // A step's action that spins an event loop of its own (a query's wait, a focus change)
    // holds the road until it returns: only a modal window it opened lets the road go on.
    if (m_acting > 0 && !activeModal()) {
        if (m_sinceStep.elapsed() > m_bound)
            fail(QStringLiteral("an action did not return within %1 ms").arg(m_bound));
        return;
    }
    // At most one dispatch is queued at a time, however many ticks come before it runs.
    if (m_dispatching)
        return;
    if (!m_steps.front().ready()) {
        if (m_sinceStep.elapsed() > m_bound)
            fail(QStringLiteral("waited %1 ms for: %2").arg(m_bound).arg(m_steps.front().what));
        return;
    }
    // The action runs outside the timer's slot, so that a modal loop it opens keeps the ticks
    // coming. Events may run before it (a focus change, a window coming up or going): the
    // step is taken only if its condition still holds then, else the ticks wait for it again.
    m_dispatching = true;
    QTimer::singleShot(0, this, [this] {
        m_dispatching = false;
        if (m_failed || m_steps.empty() || !m_steps.front().ready())
            return;
        // Taken off the queue before it runs: if the action opens a modal loop, the ticks inside
        // it must find the next step at the front.
        Action act = std::move(m_steps.front().act);
        m_steps.pop_front();
        m_sinceStep.restart();
        if (act) {
            // A counter, not a flag, because actions nest: one opens a modal window (1), the next
            // answers it from within that loop (2), and back at 1 the road waits until the first
            // returns.
            ++m_acting;
            act();
            --m_acting;
        }
    });
}

QWidget *RoadDriver::activeModal()
{
    return QApplication::activeModalWidget();
}

QAbstractButton *RoadDriver::button(QWidget *window, const QString &caption)
{
    if (!window)
        return nullptr;
    // The caption is given without its mnemonic mark: "&Novo" on the button matches "Novo".
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        if (b->isVisible() && b->isEnabled() && QString(b->text()).remove(u'&') == caption)
            return b;
    return nullptr;
}

void RoadDriver::click(QWidget *w)
{
    const QPoint centre = w->rect().center();
    QTest::mouseMove(w, centre);
    QTest::mouseClick(w, Qt::LeftButton, {}, centre);
}

void RoadDriver::typeOver(QWidget *edit, const QString &text)
{
    click(edit);
    // Home, then Shift+End, selects the whole line for Delete, so an empty text leaves the edit
    // empty.
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

namespace Screens {

QString folder()
{
    // Pictures of an earlier run go at the first picture of this one.
    static const QString path = [] {
        const QString folder = QStringLiteral(ZEMORA_DISPLAY_ARTEFACTS);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        return folder;
    }();
    return path;
}

QImage grab(QWidget *w)
{
    // The picture covers the whole top-level window, which is the origin shareOf() maps its widget
    // to.
    QWidget *top = w->window();
    return top->screen()->grabWindow(top->winId()).toImage();
}

QImage grabScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0).toImage() : QImage();
}

bool varied(const QImage &image)
{
    QSet<QRgb> colours;
    // Samples every third pixel both ways and stops at 16 colours; a 30 x 30 picture gives at most
    // 100 samples, a null one none and so false.
    for (int y = 0; y < image.height() && colours.size() < 16; y += 3)
        for (int x = 0; x < image.width() && colours.size() < 16; x += 3)
            colours.insert(image.pixel(x, y) & 0xFFFFFF);
    return colours.size() >= 16;
}

double shareOf(const QImage &image, QWidget *top, QWidget *w, QRgb colour)
{
    // Clipped to the picture so that pixel() stays in range. Widget and picture coordinates agree
    // only at a scale factor of 1.
    const QRect area = QRect(w->mapTo(top, QPoint(0, 0)), w->size()).intersected(image.rect());
    if (area.isEmpty())
        return 0;
    qint64 hits = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            hits += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    // With 25 matching pixels in a 10 x 10 area the result is 0.25.
    return double(hits) / double(area.width() * area.height());
}

double sameShare(const QImage &a, const QImage &b)
{
    // Two null pictures have equal sizes, so the null check is what prevents a division by zero.
    if (a.size() != b.size() || a.isNull())
        return 0;
    qint64 same = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            same += (a.pixel(x, y) & 0xFFFFFF) == (b.pixel(x, y) & 0xFFFFFF);
    return double(same) / double(a.width() * a.height());
}

bool keep(const QImage &image, const QString &name)
{
    return !image.isNull() && image.save(QDir(folder()).filePath(name + QStringLiteral(".png")));
}

} // namespace Screens
