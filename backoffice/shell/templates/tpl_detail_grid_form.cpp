/*
 * Puts a grid of the detail's rows on the client panel and keeps it in step with the data set. The
 * grid starts disabled, and after a mode change it is enabled only if the data set is browsing and
 * has rows. Keys go through the inherited handler first and then to the grid's own key rule, while
 * action 3, the delete, is held against the row count before the inherited code carries it out.
 */
#include "shell/templates/tpl_detail_grid_form.h"

#include "core/common/ni18n.h"
#include "shell/templates/tpl_record_parts.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfailvalidation.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"

#include <QFrame>
#include <QHeaderView>
#include <QVBoxLayout>

TTPLDetailGridForm::TTPLDetailGridForm(QWidget *owner) : TTPLCustomDetailForm(owner)
{
    setObjectName(QStringLiteral("TPLDetailGridForm"));
    auto *client = static_cast<QVBoxLayout *>(FClientConteinerPanel->layout());
    ManAddDetailGrid(*this, client);
    FHeaderConteinerPanel->setEnabled(true);
    OnKeyDown = [this](int key, Qt::KeyboardModifiers shift) { NFormKeyDown(key, shift); };
}

void TTPLDetailGridForm::NFormCreate()
{
    TTPLCustomDetailForm::NFormCreate();
    AllowDeleteLast = false;
    FGrid->setEnabled(false);
}

void TTPLDetailGridForm::LoadResources()
{
    TTPLCustomDetailForm::LoadResources();
    SCannotDelete =
        Ti18n::Read(QStringLiteral("TPL_DETAIL_GRID_FORM"), QStringLiteral("SCannotDelete"));
}

void TTPLDetailGridForm::ExecuteAction(quint8 action)
{
    if (action == 3) {
        const int rows = FQD_->Active() ? FQD_->RecordCount() : 0;
        // An inactive data set counts as 0 rows and is refused even with AllowDeleteLast; with 1
        // row the flag decides, and with 2 the delete goes on.
        if (rows == 0 || (rows == 1 && !AllowDeleteLast))
            FailValidation(focusWidget(),
                           DeleteMessage.trimmed().isEmpty() ? SCannotDelete : DeleteMessage,
                           SAlertHeader);
    }
    TTPLCustomDetailForm::ExecuteAction(action);
}

void TTPLDetailGridForm::SetMode(quint8 mode)
{
    TTPLCustomDetailForm::SetMode(mode);
    const bool browse = FQD_->State() == TNDataSetState::Browse;
    // The state is read after the inherited call, so the grid follows whatever state the mode
    // change left.
    FGrid->setEnabled(browse && !FQD_->IsEmpty());
    if (mode == 1 && FGrid->isEnabled())
        FGrid->setFocus();
}

void TTPLDetailGridForm::NFormKeyDown(int key, Qt::KeyboardModifiers shift)
{
    TTPLCustomDetailForm::NFormKeyDown(key, shift);
    ManDetailGridKey(*this, key);
}
