/*
 * Sends modal windows and file dialogs through one replaceable presenter, held in `current`. The
 * free functions pack their arguments into a request and pass it on. The default presenter runs
 * the real blocking loop and then hands the keyboard back to the window that had it, remembering
 * that debt across runs until the focus really arrives. The scripted presenter puts itself in
 * `current` for its lifetime and plays queued steps and file names instead of blocking.
 */
#include "ui/forms/modalpresenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

namespace Zemora {
namespace {
ModalPresenter defaultPresenter;
ModalPresenter *current = &defaultPresenter;

QString className(const QWidget &w)
{
    // `typeid` on the reference gives the dynamic class, so a descendant is reported under its own
    // name. The demangled text is allocated with malloc and must be freed here; if demangling
    // fails, the raw name is returned.
    const char *raw = typeid(w).name();
    int status = 0;
    char *demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && demangled ? demangled : raw);
    std::free(demangled);
    return name;
}

QList<QPushButton *> visibleButtons(QWidget &window)
{
    QList<QPushButton *> buttons;
    const auto all = window.findChildren<QPushButton *>();
    for (QPushButton *b : all) {
        // Visibility is asked relative to the window, so buttons on a hidden page are skipped even
        // though nothing was hidden on the button itself.
        if (b->isVisibleTo(&window))
            buttons.append(b);
    }
    std::sort(buttons.begin(), buttons.end(), [&window](QPushButton *a, QPushButton *b) {
        // Buttons may have different parents, so their positions are compared in window
        // coordinates.
        return a->mapTo(&window, QPoint()).x() < b->mapTo(&window, QPoint()).x();
    });
    return buttons;
}
} // namespace

namespace {
// The window owed the keyboard since a modal window closed, until it has it again. A display
// without a window manager gives the keyboard to no window when a modal one closes; when the
// next modal window opens before the owed window took it (an error shown as a confirmation
// closes), the keyboard goes to that window instead, and it is owed still when that one closes.
QPointer<QWidget> &owedKeyboard()
{
    static QPointer<QWidget> owed;
    // Connects the watcher once, on the first call, which needs an existing application object.
    // The slot reads the static `owed` directly, so it sees later assignments.
    static const bool watched = [] {
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [](QWindow *focus) {
            QWidget *window = owed;
            if (!window || !window->isVisible()) {
                owed = nullptr;
            } else if (focus && focus == window->windowHandle()) {
                owed = nullptr;
            } else if (!focus && !QApplication::activeModalWidget()) {
                // The closed window's deactivation arrived after the hand-back.
                window->activateWindow();
            }
        });
        return true;
    }();
    Q_UNUSED(watched);
    return owed;
}
} // namespace

int ModalPresenter::run(const ModalCall &call)
{
    // Taken before the loop, when the opening window is normally still active. The QPointer turns
    // null if the loop destroys that window.
    QPointer<QWidget> before = QApplication::activeWindow();
    QPointer<QWidget> &owed = owedKeyboard();
    // With no usable active window, the debt of an earlier run is carried over: A opens B, B
    // closes, C opens before A is active again, and A is still the one to get the keyboard after
    // C.
    if (!before || before == &call.window || !before->isVisible())
        before = owed;
    const int result = call.loop();
    QWidget *now = QApplication::activeWindow();
    // The closed window may still be the active one here (its deactivation not yet delivered).
    if (before && before != &call.window && before->isVisible() &&
        (!now || now == &call.window || !now->isVisible())) {
        // Recorded before the activation request, so that a focus change caused by it finds the
        // window already owed.
        owed = before;
        before->activateWindow();
    }
    return result;
}

QString ModalPresenter::fileName(const FileDialogRequest &r)
{
    switch (r.kind) {
    case FileDialogKind::Open:
        return QFileDialog::getOpenFileName(r.parent, r.caption, r.directory, r.filter);
    case FileDialogKind::Save: {
        // The dialog adds the suffix itself, so a name typed without it is checked for
        // overwriting under the name that is really written.
        QFileDialog dialog(r.parent, r.caption, r.directory, r.filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(r.defaultSuffix);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    }
    case FileDialogKind::Directory:
        return QFileDialog::getExistingDirectory(r.parent, r.caption, r.directory);
    }
    return {};
}

ModalPresenter &presenter()
{
    return *current;
}

ModalPresenter *setPresenter(ModalPresenter *p)
{
    ModalPresenter *previous = current;
    // `current` is never null, which lets presenter() dereference it unchecked.
    current = p ? p : &defaultPresenter;
    return previous;
}

int execModal(QDialog &dialog)
{
    return presenter().run(
        {dialog, [&dialog] { return dialog.exec(); }, [&dialog] { return dialog.result(); }});
}

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter)
{
    return presenter().fileName({FileDialogKind::Open, parent, caption, dir, filter});
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter, const QString &defaultSuffix)
{
    return presenter().fileName(
        {FileDialogKind::Save, parent, caption, dir, filter, defaultSuffix});
}

QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    return presenter().fileName({FileDialogKind::Directory, parent, caption, dir, {}});
}

ScriptedPresenter::ScriptedPresenter() : m_previous(setPresenter(this)) {}

ScriptedPresenter::~ScriptedPresenter()
{
    // Puts back whatever was installed at construction, so nested scripted presenters must be
    // destroyed in reverse order of creation.
    setPresenter(m_previous == &defaultPresenter ? nullptr : m_previous);
}

void ScriptedPresenter::push(Step step)
{
    m_steps.append(std::move(step));
}

void ScriptedPresenter::answer(const QString &caption)
{
    // The caption is copied because the step runs later. The leftmost match is clicked; without a
    // match the step does nothing and run() closes the window.
    push([caption](QWidget &window) {
        for (QPushButton *b : visibleButtons(window)) {
            if (QString(b->text()).remove(QLatin1Char('&')) == caption) {
                b->click();
                return;
            }
        }
    });
}

void ScriptedPresenter::pushFileName(const QString &name)
{
    m_fileNames.append(name);
}

int ScriptedPresenter::run(const ModalCall &call)
{
    QWidget &w = call.window;
    const QPointer<QWidget> before = QApplication::activeWindow();
    w.show();
    QApplication::setActiveWindow(&w);
    // The record is filled before the step runs, since the step may change captions, move the
    // focus or close the window.
    ModalRecord rec;
    rec.className = className(w);
    rec.objectName = w.objectName();
    if (auto *d = dynamic_cast<DescribedDialog *>(&w)) {
        rec.header = d->describedHeader();
        rec.text = d->describedText();
    } else {
        rec.header = w.windowTitle();
    }
    for (QPushButton *b : visibleButtons(w))
        rec.buttons.append(b->text());
    if (QWidget *f = w.focusWidget())
        rec.focused = f->objectName();
    rec.frame = w.frameGeometry();
    if (const QScreen *screen = w.screen())
        rec.screenArea = screen->availableGeometry();
    // An index, not a reference: the step or the hand-back may open further windows, whose nested
    // runs append to the list.
    const qsizetype index = m_records.size();
    m_records.append(rec);
    if (!m_steps.isEmpty())
        m_steps.takeFirst()(w);
    if (w.isVisible())
        w.close();
    // loop() was never called, so the result is read from the closed window.
    m_records[index].result = call.result();
    // With a limit of 5, a window that the hand-back keeps reopening is shown 6 times: the first
    // run plus one nested run at each depth from 1 to 5, the last of which hands nothing back.
    if (m_reactivates && before && before != &w && before->isVisible() && m_depth < m_limit) {
        ++m_depth;
        QApplication::setActiveWindow(before);
        QCoreApplication::processEvents();
        --m_depth;
    }
    return m_records[index].result;
}

QString ScriptedPresenter::fileName(const FileDialogRequest &request)
{
    m_fileRequests.append(request);
    return m_fileNames.isEmpty() ? QString() : m_fileNames.takeFirst();
}

} // namespace Zemora
