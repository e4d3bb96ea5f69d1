#pragma once

class TFormRegistry;

// Maps the menu items of the fiscal records, exports, insurance and sales reports forms to their
// forms.
void RegisterFiscalReportsForms(TFormRegistry &registry);
