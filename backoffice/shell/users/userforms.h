#pragma once

class TFormRegistry;

// Registers the forms of the users area (user register, its unit links) with the main window's
// registry.
void RegisterUserForms(TFormRegistry &registry);
