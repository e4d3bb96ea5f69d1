/*
 * Shows a dialog that picks an origin unit and runs a stored procedure to copy its data into a
 * target unit. The target field is disabled, so its text is set by code: by NFormCreate for a
 * single-unit user, or by the form that opens the dialog. Leaving the origin field for the strip
 * below it and pressing the confirm button both end in btnConfirmarClick, which validates, asks,
 * executes and then shows the procedure's message.
 */
#include "stores_pos/man_replica_unidades.h"

#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "core/validation/nkeyprovider.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/utils/checkdigit.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nextctrls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString SMesmoCentro =
    QStringLiteral("O Centro de Origem não pode ser o mesmo Centro de Destino. Verifique!");
const QString SConfirma = QStringLiteral("Confirma Replicação?");
const QString SResponda = QStringLiteral("Responda");
const QString SAguarde = QStringLiteral("Aguarde. Executando dados de replicação!");

} // namespace

TManReplicaDadosCentros::TManReplicaDadosCentros(QWidget *owner) : TTPLDataForm(owner)
{
    setObjectName(QStringLiteral("ManReplicaDadosCentros"));
    setWindowTitle(QStringLiteral("Replicar Dados Entre Centros"));

    QS_UNIDADE = ManNamed(new TNQuery(this), "QS_UNIDADE");
    KP_UNIDADE = ManNamed(new TNKeyProvider(this), "KP_UNIDADE");
    SetupManKeyUnit(*this, *KP_UNIDADE, *QS_UNIDADE);

    auto *client = static_cast<QVBoxLayout *>(FClientConteinerPanel->layout());
    // Builds one captioned row and returns its edit. The panel goes back through the reference so
    // that a caller can later hide the whole row. Both rows share KP_UNIDADE.
    auto unitRow = [this, client](const char *panelName, const QString &caption,
                                  const char *editName, TNPanel *&panel) {
        panel = ManPanel(FClientConteinerPanel, panelName);
        auto *row = new QHBoxLayout(panel);
        row->setContentsMargins(4, 4, 4, 4);
        row->addWidget(ManLabel(panel, "", caption));
        auto *edit = ManNamed(new TNKeyEdit(panel), editName);
        edit->SetMaxLength(4);
        edit->SetKeyProvider(KP_UNIDADE);
        edit->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
        edit->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
        edit->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
        row->addWidget(edit, 1);
        client->addWidget(panel);
        return edit;
    };
    FEditUnit =
        unitRow("PNL_NOVO_CENTRO", QStringLiteral("Novo Centro"), "FEditUnit", PNL_NOVO_CENTRO);
    FEditUnit->setEnabled(false);
    // Only the lambda's reference parameter needs this pointer; the origin row is not touched
    // again as a whole.
    TNPanel *origin = nullptr;
    EDT_UNIDADE_ORIGEM =
        unitRow("PNL_ORIGEM", QStringLiteral("Centro de Origem"), "EDT_UNIDADE_ORIGEM", origin);
    EDT_UNIDADE_ORIGEM->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
    EDT_UNIDADE_ORIGEM->OnValidate = [this](QWidget *s) { ValidateOrigem(s); };
    // Enter after the last field confirms.
    PNL_FIM = ManNamed(new TTPLFocusStrip(FClientConteinerPanel), "PNL_FIM");
    PNL_FIM->setFixedHeight(8);
    PNL_FIM->OnEnter = [this] {
        // Focus that comes here without an advancing key is sent back to the origin field instead
        // of starting the copy.
        if (LastKeyAdvances())
            btnConfirmarClick();
        else
            EDT_UNIDADE_ORIGEM->setFocus();
    };
    client->addWidget(PNL_FIM);

    auto *buttons = new QHBoxLayout;
    btnConfirmar = ManNamed(new QPushButton(QStringLiteral("Confirm&ar"), FClientConteinerPanel),
                            "btnConfirmar");
    btnClose =
        ManNamed(new QPushButton(QStringLiteral("&Fechar"), FClientConteinerPanel), "btnClose");
    for (QPushButton *b : {btnConfirmar, btnClose}) {
        // A click leaves the focus in the edit, so it does not count as leaving the field. This is
        // why btnConfirmarClick runs the validation itself.
        b->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(b);
    }
    client->addLayout(buttons);
    client->addStretch();
    connect(btnConfirmar, &QPushButton::clicked, this,
            ManButtonAction(btnConfirmar, [this] { btnConfirmarClick(); }));
    connect(btnClose, &QPushButton::clicked, this, [this] { SetModalResult(-1); });
}

void TManReplicaDadosCentros::NFormCreate()
{
    TTPLDataForm::NFormCreate();
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    // A single-unit user replicates into his own unit.
    if (info.SingleUnit) {
        FEditUnit->SetText(QString::number(info.UnitID));
        // Only the row is hidden. The text stays in FEditUnit, where ValidateOrigem and
        // btnConfirmarClick read it.
        PNL_NOVO_CENTRO->hide();
    }
}

// Compares the codes as numbers, so "0012" and "12" are the same unit. Text that is not a number
// counts as 0.
void TManReplicaDadosCentros::ValidateOrigem(QWidget *edit)
{
    TPLForceValidateKeyExist(edit);
    RaiseValidationIf(
        SMesmoCentro,
        EDT_UNIDADE_ORIGEM->Text().trimmed().toInt() == FEditUnit->Text().trimmed().toInt(), edit);
}

void TManReplicaDadosCentros::btnConfirmarClick()
{
    ValidateOrigem(EDT_UNIDADE_ORIGEM);
    TNSession &session = *GetDatabase();
    // The customer code is read before the question, also when it is then declined.
    TNQuery suggestion(&session, QStringLiteral("SELECT FSYS_SUGERE_COD_CLIE() AS CODIGO"));
    suggestion.Open();
    const QString base = suggestion.Fields(0)->AsString().trimmed();
    // The check digit is appended as text, not added: a base of 1234 with the digit 5 gives 12345.
    const QString customer = base + CheckDigitText(base);
    if (ShowDialog(SConfirma, SResponda, doYesNo, diQuestion, dbDefault) != drYes)
        return;
    QString message;
    // From here on each way out has to hide the wait window, so the catch block hides it and
    // passes the exception on.
    Wait.Show(SAguarde, false);
    try {
        // Declared inside the try block, so the transaction and the procedure are already
        // destroyed when the handler runs.
        TNTransaction transaction(session);
        TNStoredProc proc(session, QStringLiteral("PCON_REPLICA_DADOS"));
        proc.SetParam(QStringLiteral("PI_NOVA_UNIDADE"), FEditUnit->Text().trimmed());
        proc.SetParam(QStringLiteral("PI_UNIDADE_ORIGEM"), EDT_UNIDADE_ORIGEM->Text().trimmed());
        proc.SetParam(QStringLiteral("PI_CLIENTE"), customer);
        proc.ExecProc();
        transaction.commit();
        message = proc.ParamValue(QStringLiteral("PO_MENSAGEM")).toString();
    } catch (...) {
        Wait.Hide();
        throw;
    }
    // Hidden before the message is shown, so that the answer does not compete with the wait
    // window.
    Wait.Hide();
    ShowDialog(message, QStringLiteral(" "), doOk, diInformation, dbOk);
}
