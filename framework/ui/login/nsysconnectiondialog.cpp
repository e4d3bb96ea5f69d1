/*
 * Shows the login window, checks the user's credentials and returns the user and business unit
 * chosen. OkClick goes through ValidateCredentials and CheckInUse to the unit list; ChooseUnit
 * validates again, checks access to the unit and closes with success. A refused step ends in an
 * exception from Abort, which guarded stops at the event handler, so code after a check can rely
 * on it having passed. FPage, FRecognised and FPwdAllowed decide which controls show.
 * InstallSessionDialogs hooks the dialogs into the connection, with an optional login dialog built
 * ahead of time.
 */
#include "ui/login/nsysconnectiondialog.h"

#include "core/clock.h"
#include "core/common/ni18n.h"
#include "core/common/nprocs.h"
#include "core/db/ndataset.h"
#include "core/db/nfield.h"
#include "core/kernel/nkernel.h"
#include "core/silentabort.h"
#include "ui/edits/cnpjmask.h"
#include "ui/edits/nmaskedit.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/ncolorschememanager.h"
#include "ui/graphics/nextctrls.h"
#include "ui/graphics/nresourcemanager.h"
#include "ui/grids/ndbgrids.h"
#include "ui/login/npwddialog.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace {

// The user is a bound parameter. ChooseUnit finds the record by its row position, so the grid has
// to show the rows in this query's order.
const QString SQL_UNITS =
    QStringLiteral("SELECT TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK, TUND_UNIDADE.TUND_FANTASIA, "
                   "TUND_UNIDADE.TUND_CNPJ "
                   "FROM TUND_UNIDADE, TLNK_USUARIO_UNIDADE WHERE (TUND_UNIDADE.TUND_UNIDADE_PK = "
                   "TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK) AND (TUND_UNIDADE.TUND_UNIDADE_PK = "
                   "TLNK_UNIDADE_FK) AND "
                   "(TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK = :TLNK_USUARIO_FK) ORDER BY "
                   "TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK");

const QString TABLE = QStringLiteral("NSYSCONNECTIONDIALOG");

// The first "%s" or "%d" of a message table text replaced by `value`.
QString formatText(QString text, const QString &value)
{
    // A "%s" is preferred over a "%d" wherever it stands. In "User %d" the place is 5, and two
    // characters give way to the value: "User 7" for 7. A text with neither comes back unchanged.
    qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at < 0)
        at = text.indexOf(QLatin1String("%d"));
    return at < 0 ? text : text.replace(at, 2, value);
}

QLabel *newLabel(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geometry);
    return l;
}

QPushButton *newButton(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(geometry);
    return b;
}

QPixmap picture(const QString &name)
{
    QPixmap p;
    TNResourceManager::LoadPNG(name, p);
    return p;
}

} // namespace

TNFSysConnectionDialog::TNFSysConnectionDialog(TNSysConnection &connection, QWidget *owner)
    : TNForm(owner), FConnection(connection)
{
    setObjectName(QStringLiteral("NFSysConnectionDialog"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setFixedSize(960, 651);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // Left band in the scheme's colour, on which the white wordmark reads: logo, version, clock
    // and the build line.
    pnlBrand = new TNPanel(this);
    pnlBrand->setObjectName(QStringLiteral("pnlBrand"));
    pnlBrand->setGeometry(0, 0, 400, 651);
    pnlBrand->SetGradient(false);
    pnlBrand->SetBevelOuter(TBevelCut::bvNone);
    pnlBrand->SetColor(TColorSchemeManager::ColorByName(TColorSchemeManager::GetColorScheme(),
                                                        QStringLiteral("ColorUp")));
    // Labels created on the band below inherit this palette, so their text is white without
    // setting it one by one.
    QPalette onBand = pnlBrand->palette();
    onBand.setColor(QPalette::WindowText, Qt::white);
    pnlBrand->setPalette(onBand);
    imgLogo = newLabel(pnlBrand, "imgLogo", {40, 60, 320, 120});
    lblVersion = newLabel(pnlBrand, "lblVersion", {40, 190, 320, 24});
    lblBuild = newLabel(pnlBrand, "lblBuild", {40, 590, 340, 40});
    lblBuild->setWordWrap(true);
    lblHour = newLabel(pnlBrand, "lblHour", {40, 480, 200, 48});
    lblDayMonth = newLabel(pnlBrand, "lblDayMonth", {40, 530, 200, 28});
    QFont big = font();
    big.setPixelSize(40);
    lblHour->setFont(big);

    // Right side: page icon, hint, recognised user.
    imgInfo0 = newLabel(this, "imgInfo0", {440, 60, 32, 32});
    lblInfo0 = newLabel(this, "lblInfo0", {480, 60, 400, 32});
    imgUser = newLabel(this, "imgUser", {440, 110, 32, 32});
    lblLogin = newLabel(this, "lblLogin", {480, 110, 400, 32});
    btnClose = newButton(this, "btnClose", {916, 8, 36, 36});
    btnClose->setText(QStringLiteral("X"));
    btnClose->setFocusPolicy(Qt::NoFocus);

    lblUser = newLabel(this, "lblUser", {440, 200, 200, 24});
    FUserCodeEdit = new TNMaskEdit(this);
    FUserCodeEdit->setObjectName(QStringLiteral("FUserCodeEdit"));
    FUserCodeEdit->setGeometry(440, 226, 200, 32);
    FUserCodeEdit->SetEditMask(QStringLiteral("99999;0; "));
    FUserCodeEdit->SetMaxLength(UserCodeDigits);
    lblPwd = newLabel(this, "lblPwd", {440, 270, 200, 24});
    FUserPwrdEdit = new TNMaskEdit(this);
    FUserPwrdEdit->setObjectName(QStringLiteral("FUserPwrdEdit"));
    FUserPwrdEdit->setGeometry(440, 296, 200, 32);
    FUserPwrdEdit->SetMaxLength(10);
    FUserPwrdEdit->setEchoMode(QLineEdit::Password);
    btnOk = newButton(this, "btnOk", {440, 350, 120, 36});
    btnPwd = newButton(this, "btnPwd", {570, 350, 140, 36});

    lblInfo1 = newLabel(this, "lblInfo1", {480, 560, 440, 32});
    imgInfo1 = newLabel(this, "imgInfo1", {440, 560, 32, 32});
    btnBack = newButton(this, "btnBack", {440, 600, 120, 36});
    grdUnits = new TNDBGrid(this);
    grdUnits->setObjectName(QStringLiteral("grdUnits"));
    grdUnits->setGeometry(440, lblUser->y(), 480, 340); // at the height of lblUser

    // Without a kernel the query starts with no session; ValidateCredentials sets the session
    // before it opens the query.
    FUnitsDataSet = new TNQuery(FConnection.Kernel ? FConnection.Kernel->GetDataBase() : nullptr,
                                SQL_UNITS, this);
    grdUnits->SetDataSet(FUnitsDataSet);

    // The login artwork on the band; the divider under the hint and the recognised user.
    imgLogin = newLabel(pnlBrand, "imgLogin", {40, 236, 320, 220});
    imgLogin->setPixmap(picture(QStringLiteral("CON_DIALOG_LOGIN")));
    imgDivider = newLabel(this, "imgDivider", {440, 166, 480, 2});
    imgDivider->setPixmap(picture(QStringLiteral("CON_DIALOG_DIVIDER")));

    Timer = new QTimer(this);
    // One tick a second keeps the minute display at most about a second late. showEvent starts the
    // timer and CloseWith stops it.
    Timer->setInterval(1000);
    connect(Timer, &QTimer::timeout, this, [this] { TimerTick(); });

    // SetPage shows one list and hides the other. btnPwd is in neither, because it also depends on
    // whether the user is recognised and the password has not expired.
    FPage0 = {lblUser, lblPwd, FUserCodeEdit, FUserPwrdEdit, btnOk};
    FPage1 = {lblInfo1, imgInfo1, btnBack, grdUnits};
    // Enter in an edit moves along this order, and reaching btnOk from the password is what starts
    // the credential check.
    setTabOrder(FUserCodeEdit, FUserPwrdEdit);
    setTabOrder(FUserPwrdEdit, btnOk);
    setTabOrder(btnOk, btnPwd);

    // Texts of the table NSYSCONNECTIONDIALOG, read each time the dialog runs.
    lblInfo1->setText(Text("SlblInfo1"));
    lblUser->setText(Text("SLblUser"));
    lblPwd->setText(Text("SLblPwd"));
    btnOk->setText(Text("SBtnOk"));
    btnPwd->setText(Text("SBtnPwd"));
    btnBack->setText(Text("SBtnBack"));

    imgUser->setPixmap(picture(QStringLiteral("ICO_USER32")));
    imgInfo1->setPixmap(picture(QStringLiteral("ICO_TALK_RIGHT")));
    if (FConnection.Kernel) {
        const TProductResourceInfo logos =
            TNResourceManager::GetProductInfo(FConnection.Kernel->ProductInfo.SystemName());
        imgLogo->setPixmap(picture(logos.piLogo1));
    }

    for (QWidget *w : {static_cast<QWidget *>(FUserCodeEdit), static_cast<QWidget *>(FUserPwrdEdit),
                       static_cast<QWidget *>(btnOk), static_cast<QWidget *>(btnPwd),
                       static_cast<QWidget *>(btnBack), static_cast<QWidget *>(grdUnits)})
        w->installEventFilter(this);

    // Wraps a click handler so that the exception behind a refused step ends here and does not
    // pass through Qt's event loop.
    const auto guard = [](std::function<void()> fn) {
        return [fn = std::move(fn)] {
            Zemora::guarded([&] {
                fn();
                return true;
            });
        };
    };
    connect(btnOk, &QPushButton::clicked, this, guard([this] { OkClick(); }));
    connect(btnPwd, &QPushButton::clicked, this, guard([this] {
                ChangePassword(false);
                FocusControlSafely(btnOk);
            }));
    connect(btnBack, &QPushButton::clicked, this, guard([this] { SetPage(0); }));
    connect(btnClose, &QPushButton::clicked, this, guard([this] { CloseWith(false); }));
    connect(grdUnits, &QTableView::clicked, this, guard([this] { ChooseUnit(); }));
    // textEdited comes from typing and not from setText, so a change of the code by the user drops
    // the recognition and the typed password.
    connect(FUserCodeEdit, &QLineEdit::textEdited, this, [this] { ForgetUser(); });

    // Created: unit 0, counter 0, user forgotten, no clock texts.
    ForgetUser();
    lblHour->clear();
    lblDayMonth->clear();
    SetPage(0);
}

TNFSysConnectionDialog::~TNFSysConnectionDialog() = default;

QString TNFSysConnectionDialog::Text(const char *key) const
{
    return Ti18n::Read(TABLE, QString::fromLatin1(key));
}

void TNFSysConnectionDialog::showEvent(QShowEvent *event)
{
    TNForm::showEvent(event);
    if (FConnection.Kernel) {
        const TProductInfo &info = FConnection.Kernel->ProductInfo;
        lblVersion->setText(info.GetProductVersionText());
        lblBuild->setText(
            QStringLiteral("ID: %1 / %2").arg(info.GetVersionInfo(), TNKernel::KernelVersion()));
    }
    Timer->start();
    // Without this first call the clock would stay blank until the timer fires a second later.
    TimerTick();
    SetPage(0);
    // The native window does not exist before the first show, so the filter that waits for the
    // first drawing is installed here, once.
    if (!std::exchange(FShownOnce, true))
        if (QWindow *window = windowHandle())
            window->installEventFilter(this);
}

void TNFSysConnectionDialog::TimerTick()
{
    const QDateTime now = Clock::now();
    lblHour->setText(now.toString(QStringLiteral("HH:mm")));
    // A short month name such as "mar." becomes "MAR" here, so the 5th reads "5 MAR".
    QString month = BrazilLocale().monthName(now.date().month(), QLocale::ShortFormat).toUpper();
    if (month.endsWith(QLatin1Char('.')))
        month.chop(1);
    lblDayMonth->setText(QString::number(now.date().day()) + QLatin1Char(' ') + month);
}

void TNFSysConnectionDialog::SetPage(int page)
{
    // Set before any control changes, because eventFilter reads it when hiding a control moves the
    // focus.
    FPage = page;
    const bool first = page == 0;
    imgInfo0->setPixmap(
        picture(first ? QStringLiteral("COM_ICON_AUTH32") : QStringLiteral("COM_ICON_HOME32")));
    for (QWidget *w : FPage1)
        w->setVisible(!first);
    for (QWidget *w : FPage0)
        w->setVisible(first);
    if (first) {
        btnPwd->setVisible(FRecognised && FPwdAllowed);
        lblInfo0->setText(Text("SAuthInfo"));
        FocusControlSafely(FUserCodeEdit);
    } else {
        btnPwd->hide();
        lblInfo0->setText(Text("SUnitInfo"));
        FocusControlSafely(grdUnits);
        // ChooseUnit works on the current row, so the first one is preselected and Enter can be
        // pressed at once.
        if (grdUnits->model()->rowCount() > 0 && !grdUnits->currentIndex().isValid())
            grdUnits->setCurrentIndex(grdUnits->model()->index(0, 0));
    }
}

// Drops the recognition but not FErrors: wrong passwords add up over different user codes for the
// life of the dialog.
void TNFSysConnectionDialog::ForgetUser()
{
    FRecognised = false;
    lblLogin->clear();
    imgUser->hide();
    FUserPwrdEdit->clear();
    FPwdAllowed = false;
    btnPwd->hide();
}

void TNFSysConnectionDialog::ShowFailure(const QString &text, QWidget *control)
{
    // Going back comes before ForgetUser, because SetPage may show btnPwd again and ForgetUser has
    // to hide it.
    if (FPage == 1)
        SetPage(0);
    ForgetUser();
    ShowDialog(text, Text("SAlertHeader"), doOk, diWarning, dbDefault);
    FocusControlSafely(control);
    // Leaves by exception, which keeps the [[noreturn]] promise the callers build on.
    Abort();
}

// Runs when the focus enters btnOk by keyboard, on Ok and again in ChooseUnit, so user, password
// and units are read anew and a change made meanwhile is noticed. It returns normally if the login
// may go on.
void TNFSysConnectionDialog::ValidateCredentials()
{
    const QString code = FUserCodeEdit->Text().trimmed();
    if (code.isEmpty())
        ShowFailure(Text("SNotEmpty"), FUserCodeEdit);
    const QString password = FUserPwrdEdit->Text();
    if (password.isEmpty())
        ShowFailure(Text("SNotEmpty"), FUserPwrdEdit);

    bool numeric = false;
    const int userId = code.toInt(&numeric);
    TUserInfo info;
    if (!numeric || !FConnection.GetUserInfo(userId, info))
        ShowFailure(formatText(Text("SNotValid"), code), FUserCodeEdit);
    FUserInfo = info;
    // Set before the password is compared; if a later check fails, ShowFailure takes the
    // recognition back through ForgetUser.
    FRecognised = true;
    const bool expired = FConnection.IsPasswordExpired(userId);
    FPwdAllowed = !expired;
    btnPwd->setVisible(FPage == 0 && !expired);

    if (password != FUserInfo.TSYS_SENHA) {
        // With a limit of 4, errors 1 to 4 are below 5 and allow another try; the fifth closes the
        // dialog. A limit of 0 counts nothing and sets no end to the tries.
        if (FConnection.MaxPasswordErrors != 0)
            ++FErrors;
        if (FConnection.MaxPasswordErrors == 0 || FErrors < FConnection.MaxPasswordErrors + 1)
            ShowFailure(Text("SPawrd"), FUserPwrdEdit);
        ShowDialog(Text("SAccess"), Text("SAlertHeader"), doOk, diStop, dbDefault);
        CloseWith(false);
        // The dialog is closing, but the caller must still be kept from going on to the unit page.
        Abort();
    }

    // Reported after the password matched, so a wrong password on an expired account gets the
    // password message.
    if (expired)
        ShowFailure(formatText(Text("SUserLocked"), FUserInfo.TSYS_NOME), FUserPwrdEdit);

    if (FConnection.GetUserUnitList(userId, QString(), false, true).isEmpty())
        ShowFailure(Text("SUnitMissing"), FUserPwrdEdit);
    // The grid sees the rows once titles and widths are set.
    FUnitsDataSet->DisableControls();
    try {
        FUnitsDataSet->Close();
        FUnitsDataSet->SetSession(FConnection.Kernel->GetDataBase());
        FUnitsDataSet->SetParam(QStringLiteral("TLNK_USUARIO_FK"), userId);
        FUnitsDataSet->Open();
    } catch (...) {
        // Balances DisableControls before the error goes on, or the grid would stay cut off from
        // the dataset.
        FUnitsDataSet->EnableControls();
        throw;
    }
    const struct
    {
        const char *field, *title;
        // 0 keeps the width the field already has.
        int width;
    } columns[] = {{"TLNK_UNIDADE_FK", "SUnidade", 0},
                   {"TUND_FANTASIA", "SFantasia", 25},
                   {"TUND_CNPJ", "SCNPJ", 15}};
    for (const auto &c : columns) {
        if (TNField *f = FUnitsDataSet->FindField(QLatin1String(c.field))) {
            f->SetDisplayLabel(Text(c.title));
            if (c.width > 0)
                f->SetDisplayWidth(c.width);
        }
    }
    if (TNField *cnpj = FUnitsDataSet->FindField(QStringLiteral("TUND_CNPJ")))
        cnpj->SetEditMask(CnpjEditMask());
    FUnitsDataSet->EnableControls();

    lblLogin->setText(RemoveAccents(FUserInfo.TSYS_NOME).toUpper());
    imgUser->show();

    // Last step: a cancelled change aborts without a message and leaves the user recognised on the
    // current page. Superusers are not asked.
    if (!FConnection.IsSuperUser(userId) &&
        FUserInfo.TSYS_ALTERAR_SENHA.toUpper() == QLatin1String("S")) {
        if (!ChangePassword(true))
            Abort();
    }
}

void TNFSysConnectionDialog::CheckInUse()
{
    if (!FConnection.IsUserConnected(FUserInfo.TSYS_USUARIO_PK))
        return;
    // Noted whatever the answer; OkClick clears it, so each press of Ok asks anew.
    FAsked = true;
    const TDialogResult r =
        ShowDialog(formatText(Text("SConnected"), QString::number(FUserInfo.TSYS_USUARIO_PK)),
                   Text("SAlertHeader"), doYesNo, diWarning, dbDefault);
    if (r != drYes)
        Abort();
}

void TNFSysConnectionDialog::OkClick()
{
    ValidateCredentials();
    FAsked = false;
    CheckInUse();
    SetPage(1);
}

void TNFSysConnectionDialog::ChooseUnit()
{
    // Asks here if OkClick found the account free, since another login may have come in while the
    // list was open.
    if (!FAsked)
        CheckInUse();
    // Taken before ValidateCredentials, which closes and reopens the dataset and so loses the
    // record position. Records count from 1 and rows from 0: row 2 is record 3. Without a current
    // row the unit stays 0.
    int unit = 0;
    const QModelIndex current = grdUnits->currentIndex();
    if (current.isValid()) {
        FUnitsDataSet->SetRecNo(current.row() + 1);
        unit = FUnitsDataSet->FieldByName(QStringLiteral("TLNK_UNIDADE_FK"))->AsInteger();
    }
    ValidateCredentials();
    if (!FConnection.HasUnitAccess(FUserInfo.TSYS_USUARIO_PK, unit, QString())) {
        if (FUnitsDataSet->IsEmpty())
            ShowFailure(Text("SUnitMissing"), nullptr);
        // A unit the user may not enter is refused; the choice stays open.
        ShowDialog(Text("SAccess"), Text("SAlertHeader"), doOk, diStop, dbDefault);
        FocusControlSafely(grdUnits);
        Abort();
    }
    FUnitID = unit;
    CloseWith(true);
}

bool TNFSysConnectionDialog::ChangePassword(bool forced)
{
    if (!FConnection.ChangePassword(FUserInfo.TSYS_USUARIO_PK, forced))
        return false;
    // The record is read again and the new password put into the edit, so the next
    // ValidateCredentials compares matching values and sees the current change flag.
    FConnection.GetUserInfo(FUserInfo.TSYS_USUARIO_PK, FUserInfo);
    FUserPwrdEdit->SetText(FUserInfo.TSYS_SENHA);
    ShowDialog(Text("SPawrdOk"), Text("SInfoHeader"), doOk, diInformation, dbDefault);
    return true;
}

void TNFSysConnectionDialog::CloseWith(bool success)
{
    FResult = success;
    Timer->stop();
    SetModalResult(success ? mrSuccess : mrFailure);
}

// Esc on the unit page goes one step back and keeps the recognised user and the typed password.
void TNFSysConnectionDialog::Escape()
{
    if (FPage == 0)
        CloseWith(false);
    else
        SetPage(0);
}

void TNFSysConnectionDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        Zemora::guarded([this] {
            Escape();
            return true;
        });
        return;
    }
    TNForm::keyPressEvent(event);
}

bool TNFSysConnectionDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Expose && watched == windowHandle()) {
        // Once the dialog is first drawn the server makes the session's pending work tables
        // while the user reads and types; their failure closes the dialog and Login reports it.
        watched->removeEventFilter(this);
        // Queued for the next pass of the event loop, so the drawing that raised this event can
        // finish before the work starts.
        QTimer::singleShot(0, this, [this] {
            try {
                FConnection.MakePendingWorkTables();
            } catch (const std::exception &) {
                CloseWith(false);
            }
        });
        return false;
    }
    if (event->type() == QEvent::FocusIn && watched == btnOk) {
        // Entering the button by keyboard checks the credentials (a click checks them itself).
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Focus that returns with the window, for example after a message box, must not start
        // another check.
        if (reason != Qt::MouseFocusReason && reason != Qt::ActiveWindowFocusReason &&
            reason != Qt::PopupFocusReason && FPage == 0)
            Zemora::guarded([this] {
                ValidateCredentials();
                return true;
            });
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape) {
            Zemora::guarded([this] {
                Escape();
                return true;
            });
            // Swallowed, since otherwise keyPressEvent would handle the same key: from the unit
            // page one Esc would go back and then close.
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == FUserCodeEdit || watched == FUserPwrdEdit) {
                // Acts like Tab; from the password the focus enters btnOk with a reason that lets
                // the check above run.
                focusNextPrevChild(true);
            } else if (watched == grdUnits) {
                Zemora::guarded([this] {
                    ChooseUnit();
                    return true;
                });
            } else if (auto *b = qobject_cast<QPushButton *>(watched)) {
                b->click();
            }
            return true;
        }
    }
    return TNForm::eventFilter(watched, event);
}

bool ShowLoginDialog(TNSysConnection &connection, int &userId, int &unitId,
                     std::unique_ptr<TNFSysConnectionDialog> dialog)
{
    if (!dialog)
        dialog = std::make_unique<TNFSysConnectionDialog>(connection);
    dialog->ShowModal();
    // Read out before the reset below destroys the dialog. On failure userId and unitId keep the
    // caller's values.
    const bool success = dialog->Success();
    if (success) {
        userId = dialog->UserID();
        unitId = dialog->UnitID();
    }
    dialog.reset();
    QCoreApplication::processEvents();
    return success;
}

void InstallSessionDialogs(TNSysConnection &connection)
{
    // A dialog built ahead of the login is the one the next login shows.
    auto ahead = std::make_shared<std::unique_ptr<TNFSysConnectionDialog>>();
    // The shared_ptr lets both functions use one slot and keeps the lambdas copyable, which a
    // captured unique_ptr would not.
    connection.PrepareLoginDialog = [ahead](TNSysConnection &c) {
        if (*ahead)
            return;
        *ahead = std::make_unique<TNFSysConnectionDialog>(c);
        (*ahead)->ensurePolished();
    };
    connection.LoginDialog = [ahead](TNSysConnection &c, int &userId, int &unitId) {
        // Taking the dialog out empties the slot, so a following login with nothing prepared
        // passes null and ShowLoginDialog builds a new one.
        return ShowLoginDialog(c, userId, unitId, std::exchange(*ahead, nullptr));
    };
    connection.PasswordDialog = [](TUserInfo &info, bool forced) {
        return ShowPasswordDialog(info, forced);
    };
    connection.ShowException = [](std::exception_ptr e) {
        // Thrown again inside guarded so that it handles e like an exception from an event
        // handler.
        Zemora::guarded([&]() -> bool { std::rethrow_exception(e); });
    };
}
