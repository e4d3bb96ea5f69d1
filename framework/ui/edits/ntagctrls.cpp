/*
 * Adds the same tag behaviour to a plain and a data-aware button edit, written out for each
 * because their base classes differ. Both fire the info request without asking for the focus, and
 * both run the inherited validation before CheckTag(), which is skipped while no provider is
 * bound.
 */
#include "ui/edits/ntagctrls.h"

#include "core/validation/ntagprovider.h"
#include "ui/edits/ndbvalid.h"

TNTagEdit::TNTagEdit(QWidget *parent) : TNCustomEditBtn(parent) {}

TNTagProvider *TNTagEdit::TagProvider() const
{
    return m_provider;
}

void TNTagEdit::SetTagProvider(TNTagProvider *provider)
{
    m_provider = provider;
}

void TNTagEdit::DoRequestInfo()
{
    TNCustomEditBtn::DoRequestInfo();
    FireRequestInfo();
}

void TNTagEdit::DoValidate()
{
    TNCustomEditBtn::DoValidate();
    if (m_provider)
        CheckTag(this);
}

TNTagDBEdit::TNTagDBEdit(QWidget *parent) : TNCustomDBEditBtn(parent) {}

TNTagProvider *TNTagDBEdit::TagProvider() const
{
    return m_provider;
}

void TNTagDBEdit::SetTagProvider(TNTagProvider *provider)
{
    m_provider = provider;
}

void TNTagDBEdit::DoRequestInfo()
{
    TNCustomDBEditBtn::DoRequestInfo();
    FireRequestInfo();
}

void TNTagDBEdit::DoValidate()
{
    TNCustomDBEditBtn::DoValidate();
    if (m_provider)
        CheckTag(this);
}

bool GetTagCommonProp(QWidget *control, TTagCommonProp &prop)
{
    // Reset first, so a control of another kind leaves the caller with an empty result instead of
    // values from an earlier call.
    prop = {};
    if (auto *edit = dynamic_cast<TNTagEdit *>(control)) {
        prop.TagProvider = edit->TagProvider();
        prop.Text = edit->Text();
        return true;
    }
    if (auto *edit = dynamic_cast<TNTagDBEdit *>(control)) {
        prop.TagProvider = edit->TagProvider();
        prop.Text = edit->Text();
        return true;
    }
    return false;
}
