#pragma once

class TFormRegistry;

// Maps the commercial registers' menu items to their forms.
void RegisterCommercialForms(TFormRegistry &registry);
