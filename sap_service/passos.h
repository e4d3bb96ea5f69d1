#pragma once

// Installs the passes of the worker classes (TThread*::setHooks) before the service starts.
void instalarPassos();
