#pragma once

#include "shell/modules/dm_usrlog.h"
#include "ui/forms/nforms.h"

#include <QString>

#include <functional>

class QMouseEvent;
class TNApplication;
class TNBitmapPanel;
class TNImage;
class TNKernel;
class TNPanel;
class TNSession;
class TNSysConnection;
struct TUserInfo;

// The logged user as a form sees it.
struct TInstanceUserInfo
{
    int UserID = 0;
    QString UserName;
    bool SingleUnit = false; // linked to fewer than 2 business units
    int UnitID = 0;
    QString UnitLegalName;
    QString UnitTradeName;
    QString UnitList; // each id in single quotes, joined by ",", no parentheses
    bool Admin = false;
};

// The root of every back-office form: shown embedded as a task of the main window or as a
// centred borderless modal window with a caption bar; the common function keys; the form
// recorded as the user's current task while visible; the hooks the lower templates fill in.
// Hooks run from AfterConstruction (NFormCreate), never from the constructor.
class TTPLCustomForm : public TNForm
{
public:
    using TFormClass = std::function<TTPLCustomForm *(QWidget *owner)>;

    explicit TTPLCustomForm(QWidget *owner = nullptr);
    ~TTPLCustomForm() override;

    void AfterConstruction() override;

    // -1 at once when not modal; otherwise sized, inset and run; the modal result value.
    int ShowModal() override;
    void SetModal(bool value);
    bool Modal() const { return FModal; }
    void ApplyModalLayout();
    bool IsNotClosing() const;
    void FocusActiveControl(TNForm *form);
    void LockMainHistory(bool value);
    void GetInstanceUserInfo(TInstanceUserInfo &info);
    void SetTopBarVisible(bool value);
    void SetTopBarCaption(const QString &text);
    TNSession *GetDatabase() const;
    TNKernel *GetKernel() const;
    TNSysConnection *GetConnection() const;
    bool GetUserInfo(TUserInfo &info);
    bool LastKeyAdvances() const;
    void ClearLastKey();
    int LastKey() const { return FLastKey; }
    Qt::KeyboardModifiers LastShift() const { return FLastShift; }

    int ModalResultValue() const { return FModalResultValue; }
    void SetModalResultValue(int value) { FModalResultValue = value; }
    int ClientInset() const { return FClientInset; }
    const TUserLogInfo &SavedTask() const { return FSavedTask; }

    // Creates a form of type T as CreateModalForm does; nothing when reference is set.
    template <class T> void CreateModalForm(T *&reference)
    {
        TTPLCustomForm *form = reference;
        CreateModalForm([](QWidget *owner) -> TTPLCustomForm * { return new T(owner); }, form);
        reference = static_cast<T *>(form);
    }
    template <class T> void FreeModalForm(T *&reference)
    {
        TTPLCustomForm *form = reference;
        FreeModalForm(form);
        reference = nullptr;
    }

    // Event handlers (bound to the form's events; business forms bind TPLBeforeExit).
    virtual void NFormCreate();
    void NFormDestroy();
    virtual void NFormShow();
    virtual void NFormHide();
    void NFormChildKeyPressed(int key, Qt::KeyboardModifiers shift);
    void NFormKeyDown(int key, Qt::KeyboardModifiers shift);
    // The form's own keys, ahead of the template's, whether the form is a window (its key
    // preview) or a task of the main window (the keys its host passes on): `keys` returns true
    // for a key it took, which then goes no further. The key is the last key from then on.
    void TakeKeys(std::function<bool(int key, Qt::KeyboardModifiers shift)> keys);
    void NFormChildCloseQuery(TNForm *sender, bool &canClose);
    void NFormCloseQuery(bool &canClose);
    void pnlTopMouseDown(Qt::MouseButton button);
    void TPLBeforeExit(QWidget *sender, bool &validate);

    // Hooks, in slot order.
    virtual void BeforeControlExit(QWidget *sender, bool &validate);
    virtual void CreateObjects();
    virtual void DestroyObjects();
    virtual void HandleFunctionKey(int key);
    virtual void ShowHelp();
    virtual void QueryClose(QObject *sender, bool &canClose);
    virtual void CreateModalForm(const TFormClass &formClass, TTPLCustomForm *&reference);
    virtual void FreeModalForm(TTPLCustomForm *&reference);
    virtual void LoadResources();

    TNPanel *FConteinerPanel;
    TNPanel *FClientConteinerPanel;
    TNPanel *FTopBar;
    // The top bar's pictures, hidden (the bar shows its caption on the scheme's colour): made in
    // the bar when one is first asked for.
    TNImage *imgTopL();
    TNBitmapPanel *pnlTop();
    TNImage *imgTopR();
    TNApplication *FApplication = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    TUserLogInfo FSavedTask;
    int FClientInset = 0;
    bool FModal = false;
    int FModalResultValue = 0;
    int FLastKey = 0;
    Qt::KeyboardModifiers FLastShift;
    int FWidthMargin = 20;
    int FHeightMargin = 70;
    bool FFitToScreen = true;

private:
    void makeTopBarParts();

    bool FClientAligned = true;
    bool FDestroyed = false;
    TNImage *m_imgTopL = nullptr;
    TNBitmapPanel *m_pnlTop = nullptr;
    TNImage *m_imgTopR = nullptr;
};
