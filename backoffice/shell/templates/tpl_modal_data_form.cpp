/*
 * Gives data-bound modal forms a default name and title, and a centred top bar caption copied from
 * that title.
 */
#include "shell/templates/tpl_modal_data_form.h"

#include "ui/graphics/nextctrls.h"

TTPLModalDataForm::TTPLModalDataForm(QWidget *owner) : TTPLDataForm(owner)
{
    setObjectName(QStringLiteral("TPLModalDataForm"));
    setWindowTitle(QStringLiteral("Padrão de Janela Modal Derivado de TTPLDataForm"));
    SetTopBarCaption(windowTitle());
    FTopBar->SetAlignment(Qt::AlignHCenter);
}
