#pragma once

#include <QString>

class QFont;

// Program and shell helpers that need the GUI.

int ScreenHeight(); // height of the primary screen in pixels
void SetFontAntialiased(QFont &font);
// Without a framework main form: -1. Otherwise starts `exeName` detached, closes the main form
// at once without its close query and asks the application to terminate (also when the start
// failed); returns the started process id, 0 when it could not start.
qint64 RestartProgram(const QString &exeName);
qint64 RestartApplication(); // RestartProgram with the running executable
// Open-file dialog in the current directory (the file must exist; filter "Text|*.txt|All|*" or
// Qt's "Text (*.txt);;All (*)", the first one selected); true with the chosen name.
bool SelectOpenFile(const QString &filter, QString &fileName);
// Folder dialog owned by the main form, titled `caption`, starting at `initialDir` (else at
// `root`); true with the chosen folder.
bool SelectFolder(const QString &caption, const QString &root, const QString &initialDir,
                  QString &dir);
