#pragma once

#include "core/session/nsysconnection.h"
#include "ui/forms/nforms.h"

#include <QList>

#include <memory>

class QLabel;
class QPushButton;
class QTimer;
class TNDBGrid;
class TNMaskEdit;
class TNPanel;
class TNQuery;

// The login dialog: page 0 takes the user code and password, page 1 lists the user's business
// units. Closes with success (ModalResult 1) once a unit is chosen; with failure (2) on Esc or
// the close button on page 0, or when the wrong passwords exceed MaxPasswordErrors.
class TNFSysConnectionDialog : public TNForm
{
public:
    explicit TNFSysConnectionDialog(TNSysConnection &connection, QWidget *owner = nullptr);
    ~TNFSysConnectionDialog() override;

    static constexpr int mrSuccess = 1;
    static constexpr int mrFailure = 2;

    bool Success() const { return FResult; }
    int UserID() const { return FUserInfo.TSYS_USUARIO_PK; }
    int UnitID() const { return FUnitID; }
    int PageIndex() const { return FPage; }
    int PasswordErrors() const { return FErrors; }
    TNQuery &UnitsDataSet() const { return *FUnitsDataSet; }

    // Components (names as objectName). Page 0: lblUser, lblPwd, the two edits, btnOk; page 1:
    // lblInfo1, imgInfo1, btnBack, grdUnits; btnPwd only on page 0 for a recognised user whose
    // password has not expired.
    QLabel *lblUser;
    QLabel *lblPwd;
    TNMaskEdit *FUserCodeEdit;
    TNMaskEdit *FUserPwrdEdit;
    QPushButton *btnOk;
    QLabel *lblInfo1;
    QLabel *imgInfo1;
    QPushButton *btnBack;
    TNDBGrid *grdUnits; // read-only, rows selected whole
    QPushButton *btnPwd;
    TNPanel *pnlBrand; // the left band: imgLogo, lblVersion, lblBuild, lblHour, lblDayMonth
    QLabel *imgLogo;
    QLabel *lblVersion;
    QLabel *lblBuild;
    QLabel *lblHour;
    QLabel *lblDayMonth;
    QLabel *lblLogin;
    QLabel *imgUser;
    QLabel *lblInfo0;
    QLabel *imgInfo0;
    QPushButton *btnClose;
    QLabel *imgLogin;   // login artwork, on pnlBrand
    QLabel *imgDivider; // under the page hint and the recognised user
    QTimer *Timer;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString Text(const char *key) const;
    void SetPage(int page);
    void TimerTick();
    void ForgetUser();
    [[noreturn]] void ShowFailure(const QString &text, QWidget *control);
    void ValidateCredentials();
    void CheckInUse();
    void OkClick();
    void ChooseUnit();
    bool ChangePassword(bool forced);
    void CloseWith(bool success);
    void Escape();

    TNSysConnection &FConnection;
    TUserInfo FUserInfo;
    bool FRecognised = false;
    bool FPwdAllowed = false; // the recognised user's password has not expired
    int FUnitID = 0;
    int FErrors = 0;
    int FPage = 0;
    bool FAsked = false;
    bool FResult = false;
    bool FShownOnce = false;
    TNQuery *FUnitsDataSet;
    QList<QWidget *> FPage0; // tag 100
    QList<QWidget *> FPage1; // tag 200
};

// Runs the login dialog over the connection (`dialog` when given, built ahead for it); true with
// the recognised user and the chosen unit.
bool ShowLoginDialog(TNSysConnection &connection, int &userId, int &unitId,
                     std::unique_ptr<TNFSysConnectionDialog> dialog = nullptr);

// Gives the session component its dialogs and the application's standard exception display.
void InstallSessionDialogs(TNSysConnection &connection);
