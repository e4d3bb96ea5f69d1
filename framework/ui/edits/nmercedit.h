#pragma once

#include "ui/edits/nkeyctrls.h"

#include <QPointer>

// The goods-code edit: seven digits, a dot and five digits ("primary.secondary"), looked up with
// the dot through its key provider. Leaving it pads both parts (zeros with AutoFormat, blanks
// otherwise); Enter on an empty code fires OnButtonClick.
class TNCustomMercEdit : public TNCustomEditBtn, public TNKeyProviderOwner
{
    Q_OBJECT

public:
    explicit TNCustomMercEdit(QWidget *parent = nullptr);

    TNKeyProvider *KeyProvider() const override;
    void SetKeyProvider(TNKeyProvider *provider);
    bool AutoFormat() const { return m_autoFormat; }
    void SetAutoFormat(bool value);

    // The part before the dot (or, with `secondary`, after it) as a number; 0 when blank.
    int GetCodeValue(bool secondary = false) const;
    bool IsEmpty() const { return IsEmptyText(); }
    bool IsEmptyText() const override;
    bool EnterPressed() override;

    virtual void FormatCode();

    static constexpr int PrimaryWidth = 7;
    static constexpr int SecondaryWidth = 5;

protected:
    void DoBeforeExit(bool &validate) override;
    void DoRequestInfo() override;

private:
    void placeCode(const QString &code);

    QPointer<TNKeyProvider> m_provider;
    bool m_autoFormat = false;
    bool m_formattingOnExit = false;
};

class TNMercEdit : public TNCustomMercEdit
{
    Q_OBJECT

public:
    using TNCustomMercEdit::TNCustomMercEdit;
};
