/*
 * Edits the kernel's connection settings, proves them with a real connection and writes them to
 * disk only after the user says Yes. Ok validates the edits, copies them into the kernel's remote
 * configuration, takes a copy of the properties file and starts the worker. When the worker is
 * done, WorkerFinish puts the file back, opens the main session on the form's thread and asks
 * whether to save. Testing() is the guard shared by Ok, Cancel, Esc and the close query. The
 * values copied by Ok stay in the kernel's memory even when the test fails or the answer is No.
 */
#include "ui/config/app_conf.h"

#include "core/common/nfiles.h"
#include "core/common/ni18n.h"
#include "core/kernel/backgroundworker.h"
#include "core/kernel/nkernel.h"
#include "core/kernel/nmessages.h"
#include "core/startup/napplication.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfailvalidation.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/ncolorschememanager.h"
#include "ui/graphics/nimagemanager.h"
#include "ui/graphics/nuiclasses.h"
#include "ui/helpers/nprocsui.h"

#include <QCoreApplication>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// The table is built on first use, not during static initialization, and one instance serves every
// form.
const Ti18n &table()
{
    static const Ti18n t(QStringLiteral("APP_CONF"));
    return t;
}

// The object name lets findChild reach the widget, and the tag is the one handed to
// ApplyColorScheme at the end of the constructor. The edits made by the row lambda do not pass
// through here and carry no tag.
template <typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    SetTag(widget, SchemeTag);
    return widget;
}

} // namespace

TFormConfig::TFormConfig(TNApplication &application, QWidget *owner)
    : TNForm(owner), FApplication(application), FKernel(application.Kernel())
{
    setObjectName(QStringLiteral("FormConfig"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    AddDropShadow(this);
    SetKeyPreview(true);
    SetTag(this, SchemeTag);

    lblHeader = named(new QLabel(Text("SlblHeader"), this), "lblHeader");
    lblInfo = named(new QLabel(Text("SlblInfo"), this), "lblInfo");
    lblInfo->setWordWrap(true);
    auto *close = named(new TNTileImagePushButton(this), "btnCancel");
    close->setFixedSize(32, 32);
    close->SetCenter(true);
    close->SetPushEffect(true);
    close->ImageBrush().SetImageUp(QStringLiteral("DLG_CLOSE_UP"));
    close->ImageBrush().SetImageDown(QStringLiteral("DLG_CLOSE_HOVER"));
    close->ImageBrush().SetImageHover(QStringLiteral("DLG_CLOSE_HOVER"));
    // Without focus the close button stays out of the tab chain, and a click on it leaves the
    // focus in the current edit.
    close->setFocusPolicy(Qt::NoFocus);
    btnCancel = close;

    auto *grid = new QGridLayout;
    const auto row = [&](const char *labelKey, const char *labelName, const char *editName,
                         QLabel *&label, TNEdit *&edit) {
        label = named(new QLabel(Text(labelKey), this), labelName);
        edit = new TNEdit(this);
        edit->setObjectName(QString::fromLatin1(editName));
        label->setBuddy(edit);
        // The row number is read once, before the label raises the count, so label and edit share
        // a row. An empty QGridLayout already reports one row: the first pair lands in row 1, the
        // fifth in row 5, and row 0 stays empty.
        const int r = grid->rowCount();
        grid->addWidget(label, r, 0);
        grid->addWidget(edit, r, 1);
    };
    row("SlblHost1", "lblHost1", "edtHost1", lblHost1, edtHost1);
    row("SlblSid", "lblSid", "edtSid", lblSid, edtSid);
    row("SlblPort", "lblPort", "edtPort", lblPort, edtPort);
    row("SlblUser", "lblUser", "edtUser", lblUser, edtUser);
    row("SlblHost2", "lblHost2", "edtHost2", lblHost2, edtHost2);

    lblVersion = named(new QLabel(this), "lblVersion");
    btnOk = named(new QPushButton(Text("SbtnOk"), this), "btnOk");

    pnlSpin = named(new QWidget(this), "pnlSpin");
    imgSpin = named(new QLabel(pnlSpin), "imgSpin");
    lblSpin = named(new QLabel(Text("SlblSpin"), pnlSpin), "lblSpin");
    auto *spinLayout = new QHBoxLayout(pnlSpin);
    spinLayout->addWidget(imgSpin);
    spinLayout->addWidget(lblSpin, 1);
    pnlSpin->hide();

    mgrSpin = new TNImageManager(this);
    for (const char *frame : {"FX_ANIM_0100", "FX_ANIM_0101", "FX_ANIM_0102", "FX_ANIM_0103"})
        mgrSpin->AddPNGFromResourceName(QString::fromLatin1(frame));
    mgrSpin->SetInterval(250);
    mgrSpin->OnAnimate = [this](TNImageManager *, int frame) {
        // A frame without a pixmap leaves the previous picture in place.
        if (const QPixmap *p = mgrSpin->Get(frame))
            imgSpin->setPixmap(*p);
    };

    auto *top = new QHBoxLayout;
    top->addWidget(lblHeader, 1);
    top->addWidget(btnCancel);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblVersion, 1);
    bottom->addWidget(btnOk);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lblInfo);
    layout->addLayout(grid);
    layout->addWidget(pnlSpin);
    layout->addLayout(bottom);
    // Qt builds the chain pair by pair, so each call must start from the widget that ended the one
    // before.
    setTabOrder(edtHost1, edtSid);
    setTabOrder(edtSid, edtPort);
    setTabOrder(edtPort, edtUser);
    setTabOrder(edtUser, edtHost2);
    setTabOrder(edtHost2, btnOk);

    TColorSchemeManager::ApplyColorScheme(this, TTileColorScheme::tiGray, SchemeTag, true);

    Worker = new TNBackgroundWorker(this);
    Worker->ThreadSafe = false;
    // Touches the kernel only, no widget. Connect reports failure through its string, and throwing
    // it is what makes the failure reach WorkerFinish as the worker's last error.
    Worker->OnExecute = [this](TNBackgroundWorker &) {
        QString error;
        if (!FKernel.Connect(error))
            throw std::runtime_error(error.toStdString());
    };
    Worker->OnFinish = [this](TNBackgroundWorker &) { WorkerFinish(); };

    connect(btnOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { CancelClick(); });
    // Covers closes that do not come through CancelClick, such as a call to close().
    OnCloseQuery = [this](bool &canClose) { canClose = !Testing(); };
}

TFormConfig::~TFormConfig() = default;

QString TFormConfig::Text(const char *key) const
{
    return table().Get(QString::fromLatin1(key));
}

bool TFormConfig::Testing() const
{
    return Worker->Running();
}

void TFormConfig::showEvent(QShowEvent *event)
{
    TNForm::showEvent(event);
    if (const QScreen *screen = this->screen())
        move(screen->geometry().center() - rect().center());
    // The edits show the kernel's in-memory values, so settings kept from an earlier failed test
    // come back for correction.
    const TNRemoteConfig &c = FKernel.RemoteConfig();
    edtHost1->setText(c.DatabaseHost);
    edtHost2->setText(c.ServicesHost);
    edtSid->setText(c.DatabaseName);
    edtPort->setText(QString::number(c.GetDatabasePort()));
    edtUser->setText(c.DatabaseUser);
    lblVersion->setText(FKernel.ProductInfo.GetTitle());
    if (const QPixmap *p = mgrSpin->Get(0))
        imgSpin->setPixmap(*p);
}

void TFormConfig::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        StartFormDrag(this);
    TNForm::mousePressEvent(event);
}

void TFormConfig::keyPressEvent(QKeyEvent *event)
{
    // Esc is not passed to the base class, so the question in CancelClick is its only effect.
    if (event->key() == Qt::Key_Escape) {
        CancelClick();
        return;
    }
    TNForm::keyPressEvent(event);
}

// A failed check leaves by exception, so only the first bad field is reported and the steps after
// Validate in OkClick do not run.
void TFormConfig::Validate()
{
    CheckEmpty(edtHost1);
    CheckSpaces(edtHost1);
    CheckEmpty(edtSid);
    CheckSpaces(edtSid);
    CheckEmpty(edtPort);
    CheckInteger(edtPort);
    CheckEmpty(edtUser);
    CheckSpaces(edtUser);
    // The kernel knows nothing of the edit, so its exception is turned into a failure of edtUser,
    // shown under the form's own header.
    try {
        FKernel.ValidateDatabaseUser(edtUser->text());
    } catch (const std::exception &e) {
        FailValidation(edtUser, QString::fromUtf8(e.what()), Text("SHeader"));
    }
    CheckEmpty(edtHost2);
    CheckSpaces(edtHost2);
}

void TFormConfig::OkClick()
{
    if (Testing())
        return; // the values are being read by the running test
    Zemora::guarded([this] {
        Validate();
        // The worker connects with the kernel's configuration, so the values must be copied before
        // Run, and only after Validate has accepted all of them.
        TNRemoteConfig &c = FKernel.RemoteConfig();
        c.DatabaseHost = edtHost1->text();
        c.DatabaseName = edtSid->text();
        c.SetDatabasePort(edtPort->text().trimmed().toInt());
        c.DatabaseUser = edtUser->text();
        c.ServicesHost = edtHost2->text();
        c.SetResetPending(false);
        // Must come before Run, because the connection test may write the file.
        KeepPropertiesFile();
        SetBusy(true, Text("SConnect"));
        Worker->Run();
        return true;
    });
}

void TFormConfig::SetBusy(bool busy, const QString &text)
{
    btnCancel->setEnabled(!busy);
    if (busy) {
        lblSpin->setText(text);
        pnlSpin->show();
        mgrSpin->Start();
    } else {
        mgrSpin->Stop();
        pnlSpin->hide();
    }
    // Paints the change now: after a test WorkerFinish goes on to open the main session on this
    // thread, which would hold up the hiding of the panel.
    QCoreApplication::processEvents();
}

void TFormConfig::KeepPropertiesFile()
{
    QFile file(FKernel.RemoteConfig().FileName());
    // A missing file and an empty one both give empty bytes; the flag tells RestorePropertiesFile
    // whether to remove the file or rewrite it.
    FFileExisted = file.open(QIODevice::ReadOnly);
    FFileBefore = FFileExisted ? file.readAll() : QByteArray();
}

void TFormConfig::RestorePropertiesFile()
{
    const QString name = FKernel.RemoteConfig().FileName();
    if (!FFileExisted) {
        QFile::remove(name);
        return;
    }
    QFile file(name);
    if (file.open(QIODevice::ReadOnly) && file.readAll() == FFileBefore)
        return;
    // Releases the handle before the same name is written again. An unchanged file never gets this
    // far.
    file.close();
    WriteWholeFile(name, FFileBefore); // never left cut: the tested file stays otherwise
}

void TFormConfig::WorkerFinish()
{
    // The file is restored before any box is shown, so every way out below starts from the
    // contents that preceded the test.
    SetBusy(false);
    RestorePropertiesFile();
    QString error = Worker->LastError();
    if (error.isEmpty()) {
        // The test found the credentials on the worker's connection; the kernel keeps its
        // session on this thread.
        try {
            FKernel.OpenMainSession();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
    }
    if (!error.isEmpty()) {
        ShowDialog(FormatMessage(Text("STestError"), {error}), Text("SHeader"), doOk, diInformation,
                   dbDefault);
        // No modal result is set here or after a No below, so the form stays open with the typed
        // values.
        return;
    }
    if (ShowDialog(Text("STestOk"), Text("SHeader"), doYesNo, diInformation, dbDefault) != drYes)
        return;
    try {
        FKernel.RemoteConfig().Save();
    } catch (const std::exception &) {
        ShowDialog(Text("SSaveError"), Text("SHeader"), doOk, diInformation, dbDefault);
        // The form ends as cancelled, so the caller is not told that settings were saved.
        SetModalResult(mrCancelled);
        return;
    }
    SetModalResult(mrSaved);
}

void TFormConfig::CancelClick()
{
    // Disabling the button does not stop Esc, which calls this method directly.
    if (Testing())
        return;
    if (ShowDialog(Text("SCancel"), Text("SHeader"), doYesNo, diQuestion, dbDefault) == drYes)
        SetModalResult(mrCancelled);
}

bool ShowConnectionConfig(TNApplication &application)
{
    TFormConfig form(application);
    // mrSaved is set only after Save has returned without an exception; every other ending gives
    // false.
    return form.ShowModal() == TFormConfig::mrSaved;
}
