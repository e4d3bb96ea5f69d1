/*
 * Asks for the code of a new customer and writes it into the customer's dataset. AskCustomerCode
 * ties the dialog to the dataset's session, runs it and, if it was accepted, stores the base code
 * with its check digit appended. ValidateCode refuses a code already in use, and OkClick refuses a
 * base code outside the configured range before handing over to the template's Ok.
 * FAutoButtonClick fills in a code suggested by a database function.
 */
#include "commercial/man_clientes_codigo.h"

#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nextctrls.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <memory>

namespace {

const QString SQL_QS_ID =
    QStringLiteral("SELECT TCLI_CLIENTE_PK FROM TCLI_CLIENTE WHERE TCLI_CLIENTE_PK = :CODIGO");
// The aggregates return one row even from an empty table, with both columns null; OkClick then
// skips the range check.
const QString SQL_FAIXA =
    QStringLiteral("SELECT MIN(TPAR_FAIXA_INI_CODCLI) AS MENOR_COD, "
                   "MAX(TPAR_FAIXA_FIM_CODCLI) AS MAIOR_COD FROM TPAR_GERAL_EMPRESA");
const QString SQL_SUGERE = QStringLiteral("SELECT FSYS_SUGERE_COD_CLIE()");

const QString SLocalizando = QStringLiteral("Localizando o próximo código disponível...");
const QString SFaixaCompleta = QStringLiteral("A faixa para código de cliente está completa.");
const QString SCodigoUsado = QStringLiteral(
    "O código informado já está sendo utilizado por outro cliente. Digite um código válido ou "
    "utilize a opção \"Sugerir Código\" para que o sistema gere um código automaticamente. ");
const QString SForaDaFaixa = QStringLiteral("Código fora da faixa.");

// "ANA PAULA" -> "Ana paula".
QString firstUpper(const QString &text)
{
    const QString lower = text.toLower();
    return lower.isEmpty() ? lower : lower.left(1).toUpper() + lower.mid(1);
}

} // namespace

TManClientesCodigo::TManClientesCodigo(QWidget *owner) : TTPLCustomIDForm(owner)
{
    setObjectName(QStringLiteral("ManClientesCodigo"));
    setWindowTitle(QStringLiteral("Entrada de Código do Cliente"));
    EDT_BASE->setMaxLength(9);
    // Lets digits and backspace (character 8) through; an empty QChar discards the key.
    EDT_BASE->OnKeyPress = [](QWidget *, QChar &k) {
        if (!k.isDigit() && k != QChar(8))
            k = QChar();
    };

    QS_ID->SetSQL(SQL_QS_ID);
    QRY_FAIXA_CODIGO = new TNQuery(nullptr, SQL_FAIXA, this);
    QRY_FAIXA_CODIGO->setObjectName(QStringLiteral("QRY_FAIXA_CODIGO"));

    FAutoButton = new QPushButton(QStringLiteral("&Sugerir Código"), FClientConteinerPanel);
    FAutoButton->setObjectName(QStringLiteral("FAutoButton"));
    // The cast is unchecked: the template's panel must have a QGridLayout.
    static_cast<QGridLayout *>(FClientConteinerPanel->layout())->addWidget(FAutoButton, 1, 0);
    // Neither the suggestion nor "Cancelar" takes the focus: the typed code is not checked first.
    FAutoButton->setFocusPolicy(Qt::NoFocus);
    FCancelButton->setFocusPolicy(Qt::NoFocus);
    connect(FAutoButton, &QPushButton::clicked, this,
            ManButtonAction(FAutoButton, [this] { FAutoButtonClick(); }));
    // "&Ok" checks the range before the template's Ok.
    disconnect(FOkButton, &QPushButton::clicked, this, nullptr);
    // OkClick ends by calling FOkButtonClick itself, so with the template's connection still in
    // place one click would run it twice.
    connect(FOkButton, &QPushButton::clicked, this, [this] { OkClick(); });
}

// The check digit is appended as text, not added: base "123" and digit "4" give "1234".
QString TManClientesCodigo::FullCode() const
{
    return GetCode().trimmed() + GetCheckDigit();
}

void TManClientesCodigo::ValidateCode()
{
    // Leaving the edit for "Cancelar" or the suggestion checks nothing.
    QWidget *focused = QApplication::focusWidget();
    if (focused == FCancelButton || focused == FAutoButton)
        return;
    // The template's own check comes first; then the full code, check digit included, is looked up
    // among the customers, and a row found means it is taken.
    TTPLCustomIDForm::ValidateCode();
    RaiseValidationIf(SCodigoUsado, OpenQuery(*QS_ID, FullCode().toLongLong()), EDT_BASE);
}

void TManClientesCodigo::FAutoButtonClick()
{
    // The destructor hides the wait window and returns the focus to the edit on both ways out,
    // also when a raised validation leaves the method early.
    struct Restore
    {
        TNEdit *edit;
        ~Restore()
        {
            Wait.Hide();
            edit->setFocus();
        }
    } restore{EDT_BASE};
    Wait.Show(SLocalizando, false);
    auto suggest = [this] {
        TNQuery query(QS_ID->Session(), SQL_SUGERE);
        query.Open();
        return query.Fields(0)->AsString().trimmed();
    };
    // The function answers "0" when the range has no free code left.
    RaiseValidationIf(SFaixaCompleta, suggest() == QLatin1String("0"), EDT_BASE);
    EDT_BASE->SetText(suggest());
}

void TManClientesCodigo::OkClick()
{
    QRY_FAIXA_CODIGO->Close();
    QRY_FAIXA_CODIGO->Open();
    const QVariant low = QRY_FAIXA_CODIGO->FieldByName(QStringLiteral("MENOR_COD"))->Value();
    const QVariant high = QRY_FAIXA_CODIGO->FieldByName(QStringLiteral("MAIOR_COD"))->Value();
    bool ok = false;
    const qlonglong base = GetCode().trimmed().toLongLong(&ok);
    // Both limits belong to the range, and the base code is compared without its check digit. With
    // limits 1000 and 1999, 1000 and 1999 pass while 999 and 2000 are refused.
    if (ok && !low.isNull() && !high.isNull())
        RaiseValidationIf(SForaDaFaixa, base < low.toLongLong() || base > high.toLongLong(),
                          EDT_BASE);
    FOkButtonClick();
}

bool AskCustomerCode(bool checkDigit, TNQuery *query, QWidget *owner)
{
    auto dialog = std::make_unique<TManClientesCodigo>(owner);
    // The dialog's queries were built without a session; they must get the one of the customer's
    // query before Execute can use them.
    BindSessionQueries(dialog.get(), *query->Session());
    dialog->LBL_INFO_0->setText(
        firstUpper(query->FieldByName(QStringLiteral("TCLI_NOME_RAZAO"))->AsString()));
    // On cancelling, the key field is left untouched.
    if (!dialog->Execute(checkDigit))
        return false;
    query->FieldByName(QStringLiteral("TCLI_CLIENTE_PK"))
        ->SetValue(dialog->FullCode().toLongLong());
    return true;
}
