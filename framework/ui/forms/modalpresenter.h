#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

// The one seam through which every modal window of the framework runs: message boxes, file
// dialogs and modal forms. Production code calls the free functions below; tests install a
// presenter of their own (ScriptedPresenter) to answer without a blocking modal loop.
//
//   ScriptedPresenter p;                       // installs itself, restores the previous one
//   p.answer(QStringLiteral("Sim"));           // next modal window: click the "&Sim" button
//   ... code that calls ShowDialog ...
//   p.records()[0].text, p.records()[0].focused  // what was shown, which control had the focus
namespace Zemora {

// One modal run: the window, the blocking loop that shows it, and how to read its result after
// it was closed another way (the default presenter only calls loop()).
struct ModalCall
{
    QWidget &window;
    std::function<int()> loop;
    std::function<int()> result;
};

enum class FileDialogKind { Open, Save, Directory };

struct FileDialogRequest
{
    FileDialogKind kind = FileDialogKind::Open;
    QWidget *parent = nullptr;
    QString caption;
    QString directory;
    QString filter;
    QString defaultSuffix; // save: added to a name typed without one, before the overwrite check
};

class ModalPresenter
{
public:
    virtual ~ModalPresenter() = default;
    // Runs the window modally and returns its result.
    virtual int run(const ModalCall &call);
    // Asks for a file or folder name; empty when the user cancelled.
    virtual QString fileName(const FileDialogRequest &request);
};

// The presenter in use (the default one unless a test installed its own).
ModalPresenter &presenter();
// Installs `p` (not owned; nullptr restores the default) and returns the previous presenter.
ModalPresenter *setPresenter(ModalPresenter *p);

// Runs a QDialog through the presenter (QDialog::exec by default).
int execModal(QDialog &dialog);
// File dialogs through the presenter.
QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir = {},
                        const QString &filter = {});
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir = {},
                        const QString &filter = {}, const QString &defaultSuffix = {});
QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir = {});

// What a scripted presenter saw of one modal window.
struct ModalRecord
{
    QString className; // C++ class of the window (typeid name demangled)
    QString objectName;
    QString header;      // dialog header (window title for other windows)
    QString text;        // message text of framework dialogs
    QStringList buttons; // captions of the visible push buttons, left to right, "&" kept
    QString focused;     // objectName of the control that had the focus when shown
    QRect frame;         // where the window was shown, its frame included
    QRect screenArea;    // the available area of the screen it was shown on
    int result = 0;
};

// A presenter for tests: shows each window without a modal loop, records it, runs the next
// scripted step (e.g. QTest key presses or clicks on the window) and then closes the window if
// the step did not. A window without a step is closed unanswered. File dialogs take the next
// queued file name. Installs itself on construction and restores the previous presenter on
// destruction.
class ScriptedPresenter : public ModalPresenter
{
public:
    using Step = std::function<void(QWidget &window)>;

    ScriptedPresenter();
    ~ScriptedPresenter() override;

    void push(Step step);
    // Queues a click on the visible push button whose caption, without "&", is `caption`.
    void answer(const QString &caption);
    void pushFileName(const QString &name);
    // Gives the keyboard back as a display does when a modal window closes: the window that was
    // active before it is activated again (its focused control gets the focus back with
    // Qt::ActiveWindowFocusReason once events run). A window shown again and again by that
    // hand-back is closed unanswered up to `limit` times, then the hand-back stops.
    void SetReactivates(bool value, int limit = 5)
    {
        m_reactivates = value;
        m_limit = limit;
    }

    const QList<ModalRecord> &records() const { return m_records; }
    QList<FileDialogRequest> fileRequests() const { return m_fileRequests; }

    int run(const ModalCall &call) override;
    QString fileName(const FileDialogRequest &request) override;

private:
    ModalPresenter *m_previous = nullptr;
    QList<Step> m_steps;
    QStringList m_fileNames;
    QList<ModalRecord> m_records;
    QList<FileDialogRequest> m_fileRequests;
    bool m_reactivates = false;
    int m_limit = 5;
    int m_depth = 0; // runs nested in each other
};

// Implemented by framework dialogs so that presenters can report what they show.
class DescribedDialog
{
public:
    virtual ~DescribedDialog() = default;
    virtual QString describedHeader() const = 0;
    virtual QString describedText() const = 0;
};

} // namespace Zemora
