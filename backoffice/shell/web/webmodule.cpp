// The entry of the web form's module: the program loads the module, and with it the web engine,
// when the form is first opened.
#include "shell/web/fweb.h"

extern "C" Q_DECL_EXPORT TNForm *ZemoraCreateWebForm(QWidget *owner)
{
    return new TFWEB(owner);
}
