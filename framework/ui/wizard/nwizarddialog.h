#pragma once

#include "ui/forms/nforms.h"
#include "ui/graphics/nuiclasses.h"

#include <QPointer>

class QFrame;
class QLabel;
class TNTileImageButton;
class TNTilePushButton;
class TNWizard;
class TWizardFinishPage;
class TWizardPage;
class TWizardWaitPage;

// The modal, borderless dialog of a TNWizard: header, page area, message line and the
// Previous / Next / Execute / Cancel buttons, which follow the wizard's state.
class TWizardDialog : public TNForm
{
public:
    explicit TWizardDialog(QWidget *owner = nullptr);
    ~TWizardDialog() override;

    // Makes this dialog the wizard's change subscriber (nullptr detaches).
    void Attach(TNWizard *wizard);
    TNWizard *Wizard() const { return FWizard; }

    // The message line, in a colour $BBGGRR.
    void ShowMessage(const QString &text, TColor color);
    void ShowPage(TWizardPage *page);
    TWizardPage *ShownPage() const { return FShownPage; }
    void UpdateButtons();
    TWizardWaitPage *WaitPage() const { return FWaitPage; }
    TWizardFinishPage *FinishPage() const { return FFinishPage; }

    QFrame *FTopArea;
    QLabel *FIconImage;
    QLabel *FTitleLabel;
    TNTileImageButton *FTopButton;
    QWidget *FClientArea;
    QFrame *FMessagePanel;
    QLabel *FMessageLabel;
    TNTilePushButton *FPrevButton;
    TNTilePushButton *FNextButton;
    TNTilePushButton *FExecButton;
    TNTilePushButton *FCancelButton;

protected:
    // The key hook: Esc while the wizard is not running acts as a click on the cancel button.
    virtual void DoKeyDown(int key, bool &handled);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void Start();
    void PaintScheme(QWidget *root);
    void Changed();
    void PrevClick();
    void NextClick();
    void ExecClick();
    void CancelClick();
    void CancelAction();
    void DragWindow();

    TNWizard *FWizard = nullptr;
    TWizardWaitPage *FWaitPage;
    TWizardFinishPage *FFinishPage;
    QPointer<TWizardPage> FShownPage;
    bool FStarted = false;
};
