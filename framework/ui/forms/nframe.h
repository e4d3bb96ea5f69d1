#pragma once

#include "ui/forms/nforms.h"

#include "ui/graphics/nextctrls.h"

// A white gradient panel that declares the child events of TNForm but hosts nothing; the browse
// dialog uses it as a plain container.
class TNFrame : public TNPanel
{
public:
    using TNotifyEvent = std::function<void(TNFrame *sender)>;
    using TCloseQueryEvent = std::function<void(TNFrame *sender, bool &canClose)>;

    explicit TNFrame(QWidget *parent = nullptr);

    const TFormHistory &History() const { return FHistory; }

    TNotifyEvent OnChildCreate;
    TNotifyEvent OnChildShow;
    TNotifyEvent OnChildClose;
    TCloseQueryEvent OnChildCloseQuery;

protected:
    virtual void DoChildCreate();
    virtual void DoChildShow();
    virtual void DoChildClose();

private:
    TFormHistory FHistory;
};
