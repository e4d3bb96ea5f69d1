/*
 * DoExit() throws before the inherited step runs when a modified masked text is incomplete, ending
 * the exit there.
 */
#include "ui/edits/nmaskedit.h"

EMaskEditError::EMaskEditError()
    : std::runtime_error("Valor inválido. Use a tecla Esc para abandonar as alterações.")
{
}

TNMaskEdit::TNMaskEdit(QWidget *parent) : TNLineEdit(parent, false) {}

void TNMaskEdit::DoExit()
{
    if (IsMasked() && isModified() && !hasAcceptableInput())
        throw EMaskEditError();
    TNLineEdit::DoExit();
}
