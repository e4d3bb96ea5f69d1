#pragma once

class TNApplication;

// Gives the application component its windows: the connection configuration form, the start
// dialog, the update question, the message boxes, the applets and the system dialogs.
void InstallApplicationDialogs(TNApplication &application);
