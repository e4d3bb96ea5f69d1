/*
 * Finds a detail form's master by climbing its parent widgets, then asks that master whether its
 * record may change.
 */
#include "shell/templates/tpl_record_owner.h"

#include "core/silentabort.h"

#include <QWidget>

TTPLRecordOwner *RecordOwnerAbove(const QWidget *form)
{
    // Starts at the parent, so a form that is itself an owner never finds itself.
    for (QWidget *w = form ? form->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *owner = dynamic_cast<TTPLRecordOwner *>(w))
            return owner;
    return nullptr;
}

bool MasterAllowsChange(const QWidget *form)
{
    TTPLRecordOwner *owner = RecordOwnerAbove(form);
    return !owner || owner->MayChangeRecord();
}

void CheckMasterAllowsChange(const QWidget *form)
{
    if (!MasterAllowsChange(form))
        throw SilentAbort();
}

bool MayChangeInState(int state, const std::function<void()> &refreshButtons,
                      const QWidget *editButton, const QWidget *buttonsPanel)
{
    switch (state) {
    case 1:
        refreshButtons();
        // isEnabledTo leaves out the panel's own disabled state, so only the button and widgets
        // between them count.
        return editButton->isEnabledTo(buttonsPanel);
    case 2:
    case 3:
        return true;
    default:
        return false;
    }
}
