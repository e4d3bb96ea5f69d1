#pragma once

#include <QString>

// Program, folder and process helpers. Folders are returned with a trailing "/".

QString GetWindowsUserName(); // the login name; "Unkmown User" when it cannot be read
QString GetStationName();     // the host name (at most 15 characters); "Unknown Host" when unknown
QString ExeFileName();        // file name of the running executable, upper-cased
QString ExePath();
QString CurrentDirPath();
// The folder the program writes its logs and properties into: `preferred` when it is a folder
// that can be written, otherwise the user's data folder (created when missing).
QString WritableFolder(const QString &preferred);
QString ProgramDataPath(); // WritableFolder(ExePath())
QString LogPath();         // ProgramDataPath() + "LOG/"
bool ForceLogPath();       // creates LogPath() when missing; whether it exists
QString GetTempFolder();
// The file of `folder` named `name` without regard to case; empty when there is none.
QString FindFileIgnoringCase(const QString &folder, const QString &name);
// Whether `name` (from a database, an import or another system) names a file directly inside a
// folder: not empty, not "." or "..", no separator, no drive and no NUL.
bool IsBareFileName(const QString &name);
// 0 Desktop, 1 Start Menu, 2 Programs, 3 Startup, 4 Personal, 5 AppData, 6 Fonts, 7 Local
// AppData, 8 system root, 9 system programs, 10 temporary folder, 11 the root of the system
// folder, 12 shared application data; empty when the platform has no such folder.
QString GetSpecialFolder(int kind);
void ProcessMessages();
// Ends the program's event loops at once; the windows are not asked to close.
void TerminateApplication();
// Starts a program detached in the current directory; false when it could not start.
bool RunProgram(const QString &fileName, const QString &params);
bool OpenDocument(const QString &fileName); // the desktop's handler for the document
