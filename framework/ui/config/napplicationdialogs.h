#pragma once

class TNApplication;

// Gives the application component its windows: the start dialog, the update question and the
// message boxes. The connection configuration form is not installed yet: without a properties
// file the start-up ends without a window.
void InstallApplicationDialogs(TNApplication &application);
