/*
 * Gives modal forms derived from it a default name and title, and a centred top bar caption copied
 * from that title.
 */
#include "shell/templates/tpl_modal_custom_form.h"

#include "ui/graphics/nextctrls.h"

TTPLModalCustomForm::TTPLModalCustomForm(QWidget *owner) : TTPLCustomForm(owner)
{
    setObjectName(QStringLiteral("TPLModalCustomForm"));
    setWindowTitle(QStringLiteral("Padrão de Janela Modal derivado de TTPLCustomForm"));
    SetTopBarCaption(windowTitle());
    FTopBar->SetAlignment(Qt::AlignHCenter);
}
