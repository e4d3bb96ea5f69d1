#pragma once

#include "ui/edits/ndbctrls.h"

#include <QPointer>

class TNTagProvider;

// Tag edits: bound to a tag provider (referenced, cleared when it is freed). Their request-info
// hook fires OnRequestInfo also while focused, so the label follows every keystroke. Leaving one
// that is validated checks, after OnValidate, that a typed code is an entry of its list.
class TNTagEdit : public TNCustomEditBtn
{
    Q_OBJECT

public:
    explicit TNTagEdit(QWidget *parent = nullptr);

    TNTagProvider *TagProvider() const;
    void SetTagProvider(TNTagProvider *provider);

protected:
    void DoRequestInfo() override;
    void DoValidate() override;

private:
    QPointer<TNTagProvider> m_provider;
};

class TNTagDBEdit : public TNCustomDBEditBtn
{
    Q_OBJECT

public:
    explicit TNTagDBEdit(QWidget *parent = nullptr);

    TNTagProvider *TagProvider() const;
    void SetTagProvider(TNTagProvider *provider);

protected:
    void DoRequestInfo() override;
    void DoValidate() override;

private:
    QPointer<TNTagProvider> m_provider;
};

// What code handling both kinds of tag edit needs.
struct TTagCommonProp
{
    TNTagProvider *TagProvider = nullptr;
    QString Text;
};
// False when `control` is not a tag edit.
bool GetTagCommonProp(QWidget *control, TTagCommonProp &prop);
