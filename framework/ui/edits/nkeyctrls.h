#pragma once

#include "ui/edits/ndbctrls.h"

#include <QPointer>

class TNKeyProvider;

// A control looked up through a key provider (key edits, the goods-code edit).
class TNKeyProviderOwner
{
public:
    virtual ~TNKeyProviderOwner() = default;
    virtual TNKeyProvider *KeyProvider() const = 0;
};

// Key edits: bound to a key provider (referenced, cleared when it is freed). Their request-info
// hook fires OnRequestInfo only while they are not focused (a lookup costs a query): on exit,
// and when the text is set from outside (for the data-aware edit, when the record changes).
class TNKeyEdit : public TNCustomEditBtn, public TNKeyProviderOwner
{
    Q_OBJECT

public:
    explicit TNKeyEdit(QWidget *parent = nullptr);

    TNKeyProvider *KeyProvider() const override;
    void SetKeyProvider(TNKeyProvider *provider);

protected:
    void DoRequestInfo() override;

private:
    QPointer<TNKeyProvider> m_provider;
};

class TNKeyDBEdit : public TNCustomDBEditBtn, public TNKeyProviderOwner
{
    Q_OBJECT

public:
    explicit TNKeyDBEdit(QWidget *parent = nullptr);

    TNKeyProvider *KeyProvider() const override;
    void SetKeyProvider(TNKeyProvider *provider);

protected:
    void DoRequestInfo() override;

private:
    QPointer<TNKeyProvider> m_provider;
};

// What code handling both kinds of key edit needs.
struct TKeyCommonProp
{
    TNKeyProvider *KeyProvider = nullptr;
    QString Text;
    bool Editable = false; // not read-only (data-aware: and its dataset edits or inserts)
    TNFieldControl::NotifyEvent OnButtonClick;
};
// False when `control` is not a key edit.
bool GetKeyCommonProp(QWidget *control, TKeyCommonProp &prop);
// Writes the info label of either kind of key edit.
void SetKeyEditInfoText(QWidget *control, const QString &text);
