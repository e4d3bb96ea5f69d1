/*
 * Provides screen height, font smoothing, program restart and file and folder dialogs to the rest
 * of the GUI. The dialogs go through the Zemora calls with MainForm() as owner, and write the
 * caller's output argument only when something was chosen. A restart starts the new process first,
 * then closes the main form and terminates this application.
 */
#include "ui/helpers/nsysui.h"

#include "core/common/nsys.h"
#include "ui/forms/modalpresenter.h"
#include "ui/forms/nforms.h"
#include "ui/helpers/nprocsui.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QScreen>

namespace {

// "Text|*.txt|All|*.*" becomes "Text (*.txt);;All (*.*)"; a Qt filter passes unchanged.
QString qtFilter(const QString &filter)
{
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Parts are read in pairs of name and masks. A last name without masks is dropped, so
    // "Text|*.txt|All" gives only "Text (*.txt)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString masks = parts.at(i + 1);
        masks.replace(QLatin1Char(';'), QLatin1Char(' '));
        out.append(parts.at(i) + QStringLiteral(" (") + masks + QLatin1Char(')'));
    }
    return out.join(QStringLiteral(";;"));
}

} // namespace

int ScreenHeight()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

void SetFontAntialiased(QFont &font)
{
    font.setStyleStrategy(QFont::PreferAntialias);
}

qint64 RestartProgram(const QString &exeName)
{
    TNForm *form = MainNForm();
    if (!form)
        return -1;
    qint64 pid = 0;
    if (!QProcess::startDetached(exeName, {}, QDir::currentPath(), &pid))
        pid = 0;
    // Closing may delete the form. The guarded pointer then turns null, and the handler is not
    // written back into freed memory.
    QPointer<TNForm> guard(form);
    // The handler is taken out of the form for the close, so it can neither ask the user nor
    // refuse, and goes back afterwards for later closes.
    const auto closeQuery = std::move(form->OnCloseQuery);
    form->OnCloseQuery = nullptr;
    form->CloseImmediate();
    if (guard)
        guard->OnCloseQuery = closeQuery;
    TerminateApplication();
    return pid;
}

qint64 RestartApplication()
{
    return RestartProgram(QCoreApplication::applicationFilePath());
}

bool SelectOpenFile(const QString &filter, QString &fileName)
{
    const QString name =
        Zemora::getOpenFileName(MainForm(), QString(), QDir::currentPath(), qtFilter(filter));
    if (name.isEmpty())
        return false;
    fileName = name;
    return true;
}

bool SelectFolder(const QString &caption, const QString &root, const QString &initialDir,
                  QString &dir)
{
    const QString start = initialDir.isEmpty() ? root : initialDir;
    const QString chosen = Zemora::getExistingDirectory(MainForm(), caption, start);
    if (chosen.isEmpty())
        return false;
    dir = chosen;
    return true;
}
