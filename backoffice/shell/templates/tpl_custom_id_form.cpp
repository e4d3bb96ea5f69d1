/*
 * Runs a modal prompt for a code of up to six characters and can show a check digit computed from
 * it. Execute resets the result, refreshes the digit, centres the window and blocks until it
 * closes. Typing recomputes the digit, while Ok must get through ValidateCode, which rejects by
 * throwing. FResult alone carries the outcome, as Ok and Cancel close the dialog with the same
 * modal result.
 */
#include "shell/templates/tpl_custom_id_form.h"

#include "core/db/ndataset.h"
#include "core/validation/nkeyprovider.h"
#include "shell/utils/checkdigit.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nextctrls.h"
#include "ui/graphics/nimage.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <stdexcept>

TTPLCustomIDForm::TTPLCustomIDForm(QWidget *owner) : TNForm(owner)
{
    setObjectName(QStringLiteral("TPLCustomIDForm"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    SetKeyPreview(true);

    auto *root = new QVBoxLayout(this);
    FTopBar = new TNPanel(this);
    FTopBar->setObjectName(QStringLiteral("FTopBar"));
    FTopBar->hide();
    PNL_INFO = new TNPanel(this);
    PNL_INFO->setObjectName(QStringLiteral("PNL_INFO"));
    auto *info = new QGridLayout(PNL_INFO);
    FImage = new TNImage(PNL_INFO);
    FImage->setObjectName(QStringLiteral("FImage"));
    LBL_INFO_0 = new QLabel(QStringLiteral("Manutenção de Códigos"), PNL_INFO);
    LBL_INFO_0->setObjectName(QStringLiteral("LBL_INFO_0"));
    LBL_INFO_1 = new QLabel(QStringLiteral("Digite um código válido para o ítem a ser cadastrado."),
                            PNL_INFO);
    LBL_INFO_1->setObjectName(QStringLiteral("LBL_INFO_1"));
    info->addWidget(FImage, 0, 0, 2, 1);
    info->addWidget(LBL_INFO_0, 0, 1);
    info->addWidget(LBL_INFO_1, 1, 1);

    FClientConteinerPanel = new TNPanel(this);
    FClientConteinerPanel->setObjectName(QStringLiteral("FClientConteinerPanel"));
    auto *grid = new QGridLayout(FClientConteinerPanel);
    LBL_ID = new QLabel(QStringLiteral("Código"), FClientConteinerPanel);
    LBL_ID->setObjectName(QStringLiteral("LBL_ID"));
    EDT_BASE = new TNEdit(FClientConteinerPanel);
    EDT_BASE->setObjectName(QStringLiteral("EDT_BASE"));
    EDT_BASE->setMaxLength(6);
    EDT_DIGIT = new TNEdit(FClientConteinerPanel);
    EDT_DIGIT->setObjectName(QStringLiteral("EDT_DIGIT"));
    EDT_DIGIT->setMaxLength(2);
    // Display only: the digit is derived from EDT_BASE and rewritten when that text changes.
    EDT_DIGIT->setEnabled(false);
    FOkButton = new QPushButton(QStringLiteral("&Ok"), FClientConteinerPanel);
    FOkButton->setObjectName(QStringLiteral("FOkButton"));
    FCancelButton = new QPushButton(QStringLiteral("&Cancelar"), FClientConteinerPanel);
    FCancelButton->setObjectName(QStringLiteral("FCancelButton"));
    grid->addWidget(LBL_ID, 0, 0);
    grid->addWidget(EDT_BASE, 0, 1);
    grid->addWidget(EDT_DIGIT, 0, 2);
    grid->addWidget(FOkButton, 1, 1);
    grid->addWidget(FCancelButton, 1, 2);

    root->addWidget(FTopBar);
    root->addWidget(PNL_INFO);
    root->addWidget(FClientConteinerPanel);

    QS_ID = new TNQuery(this);
    QS_ID->setObjectName(QStringLiteral("QS_ID"));
    KP_ID = new TNKeyProvider(this);
    KP_ID->setObjectName(QStringLiteral("KP_ID"));
    KP_ID->SetQuery(QS_ID);

    connect(EDT_BASE, &QLineEdit::textChanged, this, [this] { EDT_BASEChange(); });
    EDT_BASE->OnValidate = [this](QWidget *) { EDT_BASEValidate(); };
    connect(FOkButton, &QPushButton::clicked, this, [this] { FOkButtonClick(); });
    connect(FCancelButton, &QPushButton::clicked, this, [this] { FCancelButtonClick(); });
    OnKeyDown = [this](int key, Qt::KeyboardModifiers shift) { NFormKeyDown(key, shift); };
}

// The code from an earlier run is kept. FResult is cleared first, so a dialog closed without Ok
// returns false.
bool TTPLCustomIDForm::Execute(bool checkDigit)
{
    FCheckDigit = checkDigit;
    FResult = false;
    // Called by hand because the switch may differ from the last run while the text has not
    // changed, in which case no change signal comes.
    EDT_BASEChange();
    adjustSize();
    // Follows adjustSize because the centre depends on the final size. In an available area of
    // 1920x1040 at 0,0 a 300x200 dialog goes to 959-149, 519-99, that is 810,420.
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    ShowModal();
    return FResult;
}

bool TTPLCustomIDForm::AcceptCode()
{
    return true;
}

// An override rejects a code by throwing EAValidate; returning normally accepts it.
void TTPLCustomIDForm::ValidateCode()
{
    CheckEmpty(EDT_BASE);
    CheckZero(EDT_BASE);
}

QString TTPLCustomIDForm::GetCode() const
{
    return EDT_BASE->Text();
}

// Computes from the base text alone. Text that is no number is normal while typing, so it yields
// an empty digit instead of an exception out of the change signal.
QString TTPLCustomIDForm::GetCheckDigit() const
{
    try {
        return CheckDigitText(GetCode());
    } catch (const std::runtime_error &) {
        return QString(); // not a number
    }
}

// FResult becomes true only after validation. Only EAValidate is handled here; another exception
// leaves the method with the dialog still open.
void TTPLCustomIDForm::FOkButtonClick()
{
    try {
        ValidateCode();
    } catch (const EAValidate &) {
        // The validation exception showed its message; the dialog stays open.
        FocusControlSafely(EDT_BASE);
        return;
    }
    FResult = true;
    SetModalResult(-1);
}

void TTPLCustomIDForm::FCancelButtonClick()
{
    FResult = false;
    SetModalResult(-1);
}

// Without the check-digit switch this blanks the field, which also removes a digit left by an
// earlier run.
void TTPLCustomIDForm::EDT_BASEChange()
{
    EDT_DIGIT->SetText(FCheckDigit ? GetCheckDigit() : QString());
}

// Runs when the edit validates itself and lets EAValidate pass to the edit's caller, unlike the Ok
// handler.
void TTPLCustomIDForm::EDT_BASEValidate()
{
    ValidateCode();
}

// Escape takes the same path as the Cancel button, so FResult is false afterwards.
void TTPLCustomIDForm::NFormKeyDown(int key, Qt::KeyboardModifiers shift)
{
    Q_UNUSED(shift);
    if (key == Qt::Key_Escape)
        FCancelButtonClick();
}
