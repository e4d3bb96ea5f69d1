#pragma once

class TFormRegistry;

// Maps the menu items of the stores, POS and payments forms to their forms.
void RegisterStoresPosForms(TFormRegistry &registry);
