#pragma once

class TFormRegistry;
class ZemoraApplication;

// The client's start-up: main() runs it, tests call the same wiring.
namespace ClientStartup {
// Wires what the program needs besides the forms' own code: the widgets side of text reports
// (preview, print dialog, messages) and the forms of every library, into `registry`; the web
// form's module loads when that form is first created.
void wire(TFormRegistry &registry);
// The whole run under `app`: application defaults, wire(), the program block and the event
// loop; the exit code.
int run(ZemoraApplication &app);
} // namespace ClientStartup
