/*
 * Edits for key values, plain and field-bound, that carry a key provider, plus two functions that
 * let callers treat both kinds alike through a QWidget pointer. The functions find the kind by
 * dynamic_cast, so a null pointer or another widget matches neither.
 */
#include "ui/edits/nkeyctrls.h"

#include "core/validation/nkeyprovider.h"

TNKeyEdit::TNKeyEdit(QWidget *parent) : TNCustomEditBtn(parent) {}

TNKeyProvider *TNKeyEdit::KeyProvider() const
{
    return m_provider;
}

void TNKeyEdit::SetKeyProvider(TNKeyProvider *provider)
{
    m_provider = provider;
}

void TNKeyEdit::DoRequestInfo()
{
    TNCustomEditBtn::DoRequestInfo();
    // While the user is still in the edit, only the inherited step runs.
    if (!IsFieldFocused())
        FireRequestInfo();
}

TNKeyDBEdit::TNKeyDBEdit(QWidget *parent) : TNCustomDBEditBtn(parent) {}

TNKeyProvider *TNKeyDBEdit::KeyProvider() const
{
    return m_provider;
}

void TNKeyDBEdit::SetKeyProvider(TNKeyProvider *provider)
{
    m_provider = provider;
}

void TNKeyDBEdit::DoRequestInfo()
{
    TNCustomDBEditBtn::DoRequestInfo();
    if (!IsFieldFocused())
        FireRequestInfo();
}

bool GetKeyCommonProp(QWidget *control, TKeyCommonProp &prop)
{
    // Cleared first, so a caller that gets false holds no values of an earlier control.
    prop = {};
    if (auto *edit = dynamic_cast<TNKeyEdit *>(control)) {
        prop.KeyProvider = edit->KeyProvider();
        prop.Text = edit->Text();
        prop.Editable = !edit->isReadOnly();
        prop.OnButtonClick = edit->OnButtonClick;
        return true;
    }
    if (auto *edit = dynamic_cast<TNKeyDBEdit *>(control)) {
        prop.KeyProvider = edit->KeyProvider();
        prop.Text = edit->Text();
        // Without a field, Editable keeps the value the reset gave it.
        if (edit->Field())
            prop.Editable = !edit->ReadOnly() && edit->Editing();
        prop.OnButtonClick = edit->OnButtonClick;
        return true;
    }
    return false;
}

void SetKeyEditInfoText(QWidget *control, const QString &text)
{
    if (auto *edit = dynamic_cast<TNKeyEdit *>(control))
        edit->SetInfoText(text);
    else if (auto *edit = dynamic_cast<TNKeyDBEdit *>(control))
        edit->SetInfoText(text);
}
