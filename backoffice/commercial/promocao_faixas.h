#pragma once

class QWidget;
class TCurrency;

// The upper limit `value` of a promotion's quantity band, typed into `edit`: not below the
// promotion's `minimum`, not above its `maximum` and above the limit of the band before
// (`previous`, the minimum for the first band). A failed check raises the validation error on
// `edit`.
void CheckPromocaoFaixa(TCurrency value, TCurrency minimum, TCurrency maximum, TCurrency previous,
                        QWidget *edit);
