/*
 * Handles the daily Z-reduction close of a fiscal printer: it shows the stored record, takes a
 * typed one and checks it before it is saved. The constructor builds the query, lookups, edits and
 * dataset handlers. The counters and totals are compared with the neighbouring closes held in
 * FPrevious and FNext, so LoadNeighbours has to run before those checks. Most differences only
 * warn, while a duplicate close, a grand total that is too low or totalizers that don't add up
 * stop the save. BeforeApply runs the checks together, after the edits have run them one at a
 * time.
 */
#include "fiscal_reports/man_registro60m.h"

#include "core/clock.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/silentabort.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_main_form.h"
#include "ui/browse/ntagselect.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfailvalidation.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

namespace {

// The four parameter names are those keyParams produces; CheckRecordExists runs this same text
// with them, so a renamed parameter must change in both places.
const QString SQL_FQM = QStringLiteral(
    "SELECT TFIS_UNIDADE_FK_PK, TFIS_DATA_EMISSAO_PK, TFIS_NUMERO_SERIE_PK, "
    "TFIS_NUMERO_MAQUINA_PK, TFIS_CAIXA_FK, TFIS_MODELO, TFIS_CONTADOR_REDUCAO_Z, "
    "TFIS_CONTADOR_REINICIO, TFIS_PRIMEIRO_DOCUMENTO, TFIS_ULTIMO_DOCUMENTO, TFIS_VENDA_BRUTA, "
    "TFIS_VALOR_TOTALIZADOR, TFIS_VALOR_ACRESCIMO, TFIS_VALOR_SANGRIA, TFIS_VALOR_SUPRIMENTO, "
    "TFIS_ALTERADA, TFIS_IMPORTADA, TFIS_EXPORTADA, TFIS_INTEGRADA, TFIS_DIGITADA, "
    "TFIS_DATA_INTEGRACAO, TFIS_DATA_INTEGRACAO_PDV FROM TFIS_REGISTRO60M "
    "WHERE TFIS_DATA_EMISSAO_PK = :TFIS_DATA_EMISSAO_PK "
    "AND TFIS_NUMERO_SERIE_PK = :TFIS_NUMERO_SERIE_PK "
    "AND TFIS_NUMERO_MAQUINA_PK = :TFIS_NUMERO_MAQUINA_PK "
    "AND TFIS_CONTADOR_REDUCAO_Z = :TFIS_CONTADOR_REDUCAO_Z");

const QString SNaoExiste = QStringLiteral(
    "A informação que você está tentando excluir, editar ou gravar não existe no servidor. Os "
    "dados podem ter sido excluídos por outro usuário ou processo. Utilize a consulta.");
const QString SInformacao = QStringLiteral("Informação");
const QString SAtencao = QStringLiteral("Atenção");
const QString SExportada = QStringLiteral(
    "Não é possível excluir este registro pois o mesmo já foi enviado para o SINTEGRA.");
const QString SVendaZerada = QStringLiteral(
    "Valor de Venda Bruta do dia Zerado, Confirma que não houve Movimentação no ECF no dia?");
const QString SSomaDiferente = QStringLiteral("Soma dos Totalizadores diferente da Venda Bruta.");
const QString SLancamento = QStringLiteral("Lançamento já Cadastrado.");
const QString SRedAnterior = QStringLiteral("Redução Anterior: ");
const QString SRedPosterior = QStringLiteral("Redução Posterior: ");
const QString SDataMov = QStringLiteral("Data de Movimentação: ");
const QLatin1Char CR('\r');

// An invalid date gives an empty text, so a warning about a neighbour without a date ends after
// its caption.
QString dateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// An empty edit counts as zero, which lets the sums and comparisons run without a case of their
// own.
TCurrency editAmount(const TNCustomFloatEdit *edit)
{
    return edit->IsEmptyText() ? TCurrency() : edit->GetCurrencyValue();
}

} // namespace

// Blank or non-numeric text gives 0, so a check that must tell empty from zero has to look at the
// edit itself.
qint64 TManRegistro60M::editInt(const QLineEdit *edit)
{
    return edit->text().trimmed().toLongLong();
}

// An invalid date becomes a null parameter. In SQL an equality with null matches no row, so an
// incomplete key finds nothing.
QVariant TManRegistro60M::nullIfInvalid(const QDate &date)
{
    return date.isValid() ? QVariant(date) : QVariant();
}

TManRegistro60M::TManRegistro60M(QWidget *owner) : TTPLManSingleForm(owner)
{
    setObjectName(QStringLiteral("ManRegistro60M"));
    setWindowTitle(QStringLiteral("Cadastro de Redução Z"));

    // Record query: no update statements, the register is never written.
    FQM_->SetSQL(SQL_FQM);
    struct Column
    {
        const char *name;
        TNFieldType type;
        int size;
    };
    // The names must be columns of SQL_FQM, and each also forms its field's origin in the loop
    // below. Only strings have a size. The two integration dates are declared as text, and
    // showIntegration puts them in their labels unchanged.
    const Column columns[] = {{"TFIS_UNIDADE_FK_PK", TNFieldType::Integer, 0},
                              {"TFIS_DATA_EMISSAO_PK", TNFieldType::Date, 0},
                              {"TFIS_NUMERO_SERIE_PK", TNFieldType::String, 20},
                              {"TFIS_NUMERO_MAQUINA_PK", TNFieldType::Integer, 0},
                              {"TFIS_CAIXA_FK", TNFieldType::Integer, 0},
                              {"TFIS_MODELO", TNFieldType::String, 2},
                              {"TFIS_CONTADOR_REDUCAO_Z", TNFieldType::Integer, 0},
                              {"TFIS_CONTADOR_REINICIO", TNFieldType::Integer, 0},
                              {"TFIS_PRIMEIRO_DOCUMENTO", TNFieldType::Integer, 0},
                              {"TFIS_ULTIMO_DOCUMENTO", TNFieldType::Integer, 0},
                              {"TFIS_VENDA_BRUTA", TNFieldType::Currency, 0},
                              {"TFIS_VALOR_TOTALIZADOR", TNFieldType::Currency, 0},
                              {"TFIS_VALOR_ACRESCIMO", TNFieldType::Currency, 0},
                              {"TFIS_VALOR_SANGRIA", TNFieldType::Currency, 0},
                              {"TFIS_VALOR_SUPRIMENTO", TNFieldType::Currency, 0},
                              {"TFIS_ALTERADA", TNFieldType::String, 1},
                              {"TFIS_IMPORTADA", TNFieldType::String, 1},
                              {"TFIS_EXPORTADA", TNFieldType::String, 1},
                              {"TFIS_INTEGRADA", TNFieldType::String, 1},
                              {"TFIS_DIGITADA", TNFieldType::String, 1},
                              {"TFIS_DATA_INTEGRACAO", TNFieldType::String, 19},
                              {"TFIS_DATA_INTEGRACAO_PDV", TNFieldType::String, 19}};
    for (const Column &c : columns) {
        TNField *f = FQM_->AddField(QLatin1String(c.name), c.type, c.size);
        f->SetOrigin(QStringLiteral("TFIS_REGISTRO60M.") + QLatin1String(c.name));
        if (c.type == TNFieldType::Currency)
            f->SetDisplayFormat(QStringLiteral(",0.00"));
        else if (c.type == TNFieldType::Date)
            f->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    }
    // The same four columns that SQL_FQM filters by; the unit is not among them.
    FKeyInfo->KeyList().Strings() = {QStringLiteral(
        "0=TFIS_REGISTRO60M.TFIS_DATA_EMISSAO_PK:TFIS_REGISTRO60M.TFIS_NUMERO_SERIE_PK:"
        "TFIS_REGISTRO60M.TFIS_NUMERO_MAQUINA_PK:TFIS_REGISTRO60M.TFIS_CONTADOR_REDUCAO_Z")};

    // These come before the edits because the edits are given KP_UNIDADES, KP_ECF and KP_CAIXA,
    // which have to exist by then.
    CreateSearchLists();
    CreateRecordLookups();
    CreateTotalizerTable();

    CreateSearchPanel();

    // Record panel: the form's own unit field in place of the template's.
    QWidget *record = FManScrollBox->widget();
    TTPLEditBuilder edits(*this, FQM_);
    // Limits the length and filters typed keys to numbers. It works on the base edit type, so it
    // serves both key edits and plain ones.
    auto digitsOnly = [this](TNLineEdit *e, int length) {
        e->SetMaxLength(length);
        e->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    };
    EDT_TFIS_UNIDADE_FK_PK =
        edits.Bind(record, new TNKeyDBEdit(record), "EDT_TFIS_UNIDADE_FK_PK", "TFIS_UNIDADE_FK_PK",
                   QStringLiteral("Código da Unidade de Negócios"));
    EDT_TFIS_UNIDADE_FK_PK->SetKeyProvider(KP_UNIDADES);
    digitsOnly(EDT_TFIS_UNIDADE_FK_PK, 4);
    EDT_TFIS_UNIDADE_FK_PK->OnValidate = [this](QWidget *s) { TPLForceValidateKeyExist(s); };
    EDT_TFIS_UNIDADE_FK_PK->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    EDT_TFIS_UNIDADE_FK_PK->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
    EDT_TFIS_DATA_EMISSAO_PK =
        edits.Bind(record, new TNDateDBEdit(record), "EDT_TFIS_DATA_EMISSAO_PK",
                   "TFIS_DATA_EMISSAO_PK", QStringLiteral("Data do Movimento"));
    EDT_TFIS_DATA_EMISSAO_PK->OnValidate = [this](QWidget *s) { TPLForceValidateDate(s); };
    EDT_TFIS_NUMERO_SERIE_PK =
        edits.Bind(record, new TNKeyDBEdit(record), "EDT_TFIS_NUMERO_SERIE_PK",
                   "TFIS_NUMERO_SERIE_PK", QStringLiteral("Número de Fabricação (Serial)"));
    EDT_TFIS_NUMERO_SERIE_PK->SetMaxLength(20);
    EDT_TFIS_NUMERO_SERIE_PK->SetKeyProvider(KP_ECF);
    EDT_TFIS_NUMERO_SERIE_PK->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    EDT_TFIS_NUMERO_SERIE_PK->OnValidate = [this](QWidget *s) {
        TPLForceValidateEmpty(s);
        // The printer that issued coupons under this serial that day gives its number.
        if (FQM_->IsEditing() && KP_ECF->Locate(EDT_TFIS_NUMERO_SERIE_PK->Text()))
            FQM_->FieldByName(QStringLiteral("TFIS_NUMERO_MAQUINA_PK"))
                ->SetValue(KP_ECF->Query()
                               ->FieldByName(QStringLiteral("TNOT_NUMERO_MAQUINA_PK"))
                               ->Value());
    };
    EDT_TFIS_NUMERO_MAQUINA_PK =
        edits.Bind(record, new TNDBEdit(record), "EDT_TFIS_NUMERO_MAQUINA_PK",
                   "TFIS_NUMERO_MAQUINA_PK", QStringLiteral("Número do ECF"));
    digitsOnly(EDT_TFIS_NUMERO_MAQUINA_PK, 3);
    // For a new record, leaving this edit loads the neighbours and proposes values from the
    // previous close. They are its own numbers, not the next ones: after a close with final COO
    // 1500 and CRZ 40 the edits show 1500 and 40. CheckCooInicial accepts an equal COO, but
    // CheckReducao warns about an equal CRZ, so the user has to raise it.
    EDT_TFIS_NUMERO_MAQUINA_PK->OnValidate = [this](QWidget *s) {
        TPLForceValidateZero(s);
        if (!inserting())
            return;
        LoadNeighbours();
        // Pads to eight characters, so 1500 is shown after four blanks.
        EDT_COO_ANTERIOR->SetText(QString::number(FPrevious.CooFinal).rightJustified(8));
        EDT_GT_ANTERIOR->SetText(FPrevious.GrandTotal.ToText(2, true));
        FQM_->FieldByName(QStringLiteral("TFIS_PRIMEIRO_DOCUMENTO"))->SetValue(FPrevious.CooFinal);
        FQM_->FieldByName(QStringLiteral("TFIS_CONTADOR_REDUCAO_Z"))->SetValue(FPrevious.Crz);
        FQM_->FieldByName(QStringLiteral("TFIS_CONTADOR_REINICIO"))->SetValue(FPrevious.Cro);
    };
    PNL_ANTERIOR = ManPanel(record, "PNL_ANTERIOR");
    PNL_ANTERIOR->setLayout(new QVBoxLayout);
    EDT_COO_ANTERIOR = ManNamed(new TNEdit(PNL_ANTERIOR), "EDT_COO_ANTERIOR");
    EDT_GT_ANTERIOR = ManNamed(new TNEdit(PNL_ANTERIOR), "EDT_GT_ANTERIOR");
    QLayout *previous = PNL_ANTERIOR->layout();
    previous->addWidget(ManLabel(PNL_ANTERIOR, "LBL_COO_ANTERIOR",
                                 QStringLiteral("Último COO Redução Z anterior")));
    previous->addWidget(EDT_COO_ANTERIOR);
    previous->addWidget(
        ManLabel(PNL_ANTERIOR, "LBL_GT_ANTERIOR", QStringLiteral("Grande Total Anterior")));
    previous->addWidget(EDT_GT_ANTERIOR);
    // Both edits only display the previous close; what is typed for the record goes into the bound
    // edits.
    EDT_COO_ANTERIOR->setEnabled(false);
    EDT_GT_ANTERIOR->setEnabled(false);
    record->layout()->addWidget(PNL_ANTERIOR);
    EDT_TFIS_CAIXA_FK = edits.Bind(record, new TNKeyDBEdit(record), "EDT_TFIS_CAIXA_FK",
                                   "TFIS_CAIXA_FK", QStringLiteral("Código do Caixa"));
    digitsOnly(EDT_TFIS_CAIXA_FK, 4);
    EDT_TFIS_CAIXA_FK->SetKeyProvider(KP_CAIXA);
    EDT_TFIS_CAIXA_FK->OnValidate = [this](QWidget *s) { TPLForceValidateKeyExist(s); };
    EDT_TFIS_CAIXA_FK->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    EDT_TFIS_CAIXA_FK->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
    EDT_TFIS_CONTADOR_REDUCAO_Z =
        edits.Bind(record, new TNDBEdit(record), "EDT_TFIS_CONTADOR_REDUCAO_Z",
                   "TFIS_CONTADOR_REDUCAO_Z", QStringLiteral("Contador de Reduções Z (CRZ)"));
    digitsOnly(EDT_TFIS_CONTADOR_REDUCAO_Z, 6);
    // Passes true so that the totalizers are reloaded for the counter just typed; BeforeApply
    // passes false.
    EDT_TFIS_CONTADOR_REDUCAO_Z->OnValidate = [this](QWidget *) { CheckReducao(true); };
    EDT_TFIS_CONTADOR_REINICIO = edits.Bind(
        record, new TNDBEdit(record), "EDT_TFIS_CONTADOR_REINICIO", "TFIS_CONTADOR_REINICIO",
        QStringLiteral("Contador de Reinício de Operações (CRO)"));
    digitsOnly(EDT_TFIS_CONTADOR_REINICIO, 3);
    EDT_TFIS_CONTADOR_REINICIO->OnValidate = [this](QWidget *) { CheckCro(); };
    EDT_TFIS_PRIMEIRO_DOCUMENTO =
        edits.Bind(record, new TNDBEdit(record), "EDT_TFIS_PRIMEIRO_DOCUMENTO",
                   "TFIS_PRIMEIRO_DOCUMENTO", QStringLiteral("Número COO Inicial"));
    digitsOnly(EDT_TFIS_PRIMEIRO_DOCUMENTO, 6);
    EDT_TFIS_PRIMEIRO_DOCUMENTO->OnValidate = [this](QWidget *) { CheckCooInicial(); };
    EDT_TFIS_ULTIMO_DOCUMENTO =
        edits.Bind(record, new TNDBEdit(record), "EDT_TFIS_ULTIMO_DOCUMENTO",
                   "TFIS_ULTIMO_DOCUMENTO", QStringLiteral("Número COO Final"));
    digitsOnly(EDT_TFIS_ULTIMO_DOCUMENTO, 6);
    EDT_TFIS_ULTIMO_DOCUMENTO->OnValidate = [this](QWidget *) { CheckCooFinal(); };
    EDT_TFIS_VENDA_BRUTA = edits.Bind(record, new TNFloatDBEdit(record), "EDT_TFIS_VENDA_BRUTA",
                                      "TFIS_VENDA_BRUTA", QStringLiteral("Venda Bruta Diária"));
    EDT_TFIS_VENDA_BRUTA->OnValidate = [this](QWidget *s) {
        // An empty amount is let through here and refused later by BeforeApply.
        if (EDT_TFIS_VENDA_BRUTA->IsEmptyText())
            return;
        const TCurrency gross = EDT_TFIS_VENDA_BRUTA->GetCurrencyValue();
        // The grand total is derived, not typed: a previous total of 10000.00 and gross sales of
        // 500.00 give 10500.00, the lowest value CheckGrandTotal accepts under the same CRO.
        FQM_->FieldByName(QStringLiteral("TFIS_VALOR_TOTALIZADOR"))
            ->SetAsCurrency(gross + FPrevious.GrandTotal);
        // A day without sales has no totalizers to enter, so their panel is open only for a
        // positive amount.
        PNL_TOTALIZADORES->setEnabled(gross > TCurrency());
        // Zero sales must be confirmed, with No as the default answer. On refusal the focus
        // returns to the edit and SilentAbort ends the validation, with no second message after
        // the question.
        if (gross == TCurrency() &&
            ShowDialog(SVendaZerada, SAtencao, doYesNo, diDefault, dbNo) != drYes) {
            s->setFocus();
            throw SilentAbort();
        }
    };
    EDT_TFIS_VALOR_TOTALIZADOR = edits.Bind(
        record, new TNFloatDBEdit(record), "EDT_TFIS_VALOR_TOTALIZADOR", "TFIS_VALOR_TOTALIZADOR",
        QStringLiteral("Grande Total - GT (ou Totalizador Geral)"));
    EDT_TFIS_VALOR_TOTALIZADOR->OnValidate = [this](QWidget *) { CheckGrandTotal(); };
    EDT_TFIS_VALOR_ACRESCIMO =
        edits.Bind(record, new TNFloatDBEdit(record), "EDT_TFIS_VALOR_ACRESCIMO",
                   "TFIS_VALOR_ACRESCIMO", QStringLiteral("Valor de Acréscimos no Movimento"));
    EDT_TFIS_VALOR_SANGRIA =
        edits.Bind(record, new TNFloatDBEdit(record), "EDT_TFIS_VALOR_SANGRIA",
                   "TFIS_VALOR_SANGRIA", QStringLiteral("Valor de Sangria no Movimento"));
    EDT_TFIS_VALOR_SUPRIMENTO =
        edits.Bind(record, new TNFloatDBEdit(record), "EDT_TFIS_VALOR_SUPRIMENTO",
                   "TFIS_VALOR_SUPRIMENTO", QStringLiteral("Valor de Suprimento no Movimento"));
    for (TNFloatDBEdit *e :
         {EDT_TFIS_VALOR_ACRESCIMO, EDT_TFIS_VALOR_SANGRIA, EDT_TFIS_VALOR_SUPRIMENTO})
        e->OnValidate = [this](QWidget *s) { TPLForceValidateNegative(s); };

    // Integration state.
    auto *status = ManPanel(record, "PNL_INTEGRACAO");
    auto *statusRow = new QHBoxLayout(status);
    // Adds a caption and an empty value label, and returns the latter; showIntegration fills it.
    auto statusPair = [status, statusRow](const QString &caption, const char *name) {
        statusRow->addWidget(ManLabel(status, "", caption));
        QLabel *value = ManLabel(status, name, QString());
        statusRow->addWidget(value);
        return value;
    };
    LBL_INTEGRADA = statusPair(QStringLiteral("Integrada :"), "LBL_INTEGRADA");
    LBL_DIGITADA = statusPair(QStringLiteral("Digitada :"), "LBL_DIGITADA");
    LBL_DATA_INTEGRACAO = statusPair(QStringLiteral("Data da integração :"), "LBL_DATA_INTEGRACAO");
    LBL_DATA_INTEGRACAO_PDV =
        statusPair(QStringLiteral("Data da integração PDV :"), "LBL_DATA_INTEGRACAO_PDV");
    statusRow->addStretch();
    record->layout()->addWidget(status);

    CreateTotalizerPanel(record);

    connect(FPrintButton, &QAbstractButton::clicked, this, [this] { FPrintButtonClick(); });

    // Dataset events: the register is never written; saves and deletes go to the SAP tables.
    FMan.After(&TNQuery::AfterOpen, FHandlers.Guard([this](TNQuery &q) {
        if (!q.IsEmpty())
            LoadTotalizers();
    }));
    // A new record starts with the unit of the current user. The neighbours are cleared because
    // those of the record shown before would otherwise be used by the checks until LoadNeighbours
    // runs.
    FMan.After(&TNQuery::AfterInsert, FHandlers.Guard([this](TNQuery &q) {
        TInstanceUserInfo info;
        GetInstanceUserInfo(info);
        q.FieldByName(QStringLiteral("TFIS_UNIDADE_FK_PK"))->SetValue(info.UnitID);
        FPrevious = FNext = TNeighbour();
        LoadTotalizers();
    }));
    FMan.After(&TNQuery::BeforePost, FHandlers.Guard([this](TNQuery &) { beforePost(); }));
    // Assigned directly, so these three replace any handler set earlier, unlike the ones above,
    // which are added through FMan.
    FQM_->AfterPost = FHandlers.Guard([this](TNQuery &) { afterPost(); });
    FQM_->BeforeDelete = FHandlers.Guard([this](TNQuery &) { beforeDelete(); });
    FQM_->AfterDelete = FHandlers.Guard([this](TNQuery &) { afterDelete(); });

    // Returning true marks the key as handled. Enter, Insert and Delete act on totalizers only
    // while the grid itself has the focus, so the same keys keep their usual effect in the edits.
    TakeKeys([this](int key, Qt::KeyboardModifiers) {
        QWidget *focus = focusWidget();
        if (focus == FGrid) {
            if (IsEnterKey(key))
                EditTotalizer();
            else if (key == Qt::Key_Insert)
                InsertTotalizer();
            else if (key == Qt::Key_Delete)
                DeleteTotalizer();
            else
                return false;
            return true;
        }
        // Escape cancels the totalizer only from inside its own panel; elsewhere it is left to the
        // form. The focus can be null, hence the test before isAncestorOf.
        if (key == Qt::Key_Escape && focus && PNL_MANUT_TOTALIZADOR->isAncestorOf(focus)) {
            CancelTotalizer();
            return true;
        }
        return false;
    });
}

void TManRegistro60M::NFormCreate()
{
    // Set before the base call so that the base set-up works with it, while AutoKeyMode is set
    // afterwards so that the base cannot replace it.
    Settings().UnitScoped = true;
    TTPLManSingleForm::NFormCreate();
    Settings().AutoKeyMode = 0;
    // The record has its own unit edit, so the template's unit panel would show the unit twice.
    FManUnitPanel->setVisible(false);
}

bool TManRegistro60M::inserting() const
{
    return IsPendingInsert(*FQM_);
}

int TManRegistro60M::recordUnit() const
{
    // Reads the edit, not the dataset field; blank text gives unit 0.
    return EDT_TFIS_UNIDADE_FK_PK->Text().trimmed().toInt();
}

void TManRegistro60M::QueryClose(QObject *sender, bool &canClose)
{
    // A totalizer being edited is cancelled first; the form stays.
    if (CDS_TOTALIZADORES_->IsEditing()) {
        // Returns without asking the base, so closing takes a second attempt once the totalizer is
        // cancelled.
        CancelTotalizer();
        canClose = false;
        return;
    }
    TTPLManSingleForm::QueryClose(sender, canClose);
}

void TManRegistro60M::SetMode(quint8 mode)
{
    // The base goes first so that the visibility and enabling set below have the last word. The
    // previous-close panel shows in mode 0 only, and mode 3 locks the date and the CRO.
    TTPLManSingleForm::SetMode(mode);
    PNL_TOTALIZADORES->setVisible(mode != 1);
    PNL_ANTERIOR->setVisible(mode == 0);
    EDT_TFIS_DATA_EMISSAO_PK->setEnabled(mode != 3);
    EDT_TFIS_CONTADOR_REINICIO->setEnabled(mode != 3);
    // The three helper panels start hidden after every mode change, whatever was open before.
    PNL_NUM_ECF->setVisible(false);
    PNL_NUM_REDUCAO->setVisible(false);
    PNL_MANUT_TOTALIZADOR->setVisible(false);
}

void TManRegistro60M::showIntegration()
{
    // With the query closed the texts are empty, which clears the labels of the last record.
    auto text = [this](const char *name) {
        return FQM_->Active() ? FQM_->FieldByName(QLatin1String(name))->AsString() : QString();
    };
    LBL_INTEGRADA->setText(text("TFIS_INTEGRADA"));
    LBL_DIGITADA->setText(text("TFIS_DIGITADA"));
    LBL_DATA_INTEGRACAO->setText(text("TFIS_DATA_INTEGRACAO"));
    LBL_DATA_INTEGRACAO_PDV->setText(text("TFIS_DATA_INTEGRACAO_PDV"));
}

// --- checks of the counters against the neighbouring day-closes ------------------------------

void TManRegistro60M::warn(const QString &text)
{
    ShowDialog(text, QString(), doOk, diInformation, dbOk);
}

QString TManRegistro60M::previousLines(qint64 value) const
{
    // Gives two more lines for a warning, such as "Redução Anterior: 40" and "Data de
    // Movimentação: 05/03/2020".
    return CR + SRedAnterior + QString::number(value) + CR + SDataMov + dateText(FPrevious.Date);
}

// Takes text where previousLines takes a number, because CheckGrandTotal passes a formatted
// amount.
QString TManRegistro60M::nextLines(const QString &value) const
{
    return CR + SRedPosterior + value + CR + SDataMov + dateText(FNext.Date);
}

void TManRegistro60M::CheckCooInicial()
{
    TPLForceValidateZero(EDT_TFIS_PRIMEIRO_DOCUMENTO);
    const qint64 coo = editInt(EDT_TFIS_PRIMEIRO_DOCUMENTO);
    const qint64 cro = editInt(EDT_TFIS_CONTADOR_REINICIO);
    // COO numbers are compared only under the same CRO, as a restart of the printer breaks the
    // sequence. After a final COO of 1500, typing 1400 warns and 1500 does not. The warning does
    // not stop the save.
    if (coo < FPrevious.CooFinal && cro == FPrevious.Cro)
        warn(QStringLiteral("Contador de COO está Inferior ao Anterior.") +
             previousLines(FPrevious.CooFinal));
}

void TManRegistro60M::CheckCooFinal()
{
    TPLForceValidateZero(EDT_TFIS_ULTIMO_DOCUMENTO);
    const qint64 coo = editInt(EDT_TFIS_ULTIMO_DOCUMENTO);
    const qint64 cro = editInt(EDT_TFIS_CONTADOR_REINICIO);
    // Final and initial COO are also compared only when the CRO is that of the previous close.
    if (coo < editInt(EDT_TFIS_PRIMEIRO_DOCUMENTO) && cro == FPrevious.Cro)
        warn(QStringLiteral("Número de COO Final menor que o Inicial."));
    // The upper limit is the final COO of the following close, and applies when that close has the
    // same CRO.
    if (coo > FNext.CooFinal && cro == FNext.Cro)
        warn(QStringLiteral("Contador de COO está Superior a Redução Posterior.") +
             nextLines(QString::number(FNext.CooFinal)));
}

void TManRegistro60M::CheckCro()
{
    // Checks for empty, not for zero as the other counters do, so a CRO of 0 is accepted.
    TPLForceValidateEmpty(EDT_TFIS_CONTADOR_REINICIO);
    const qint64 cro = editInt(EDT_TFIS_CONTADOR_REINICIO);
    // The CRO has to lie between those of the two neighbours, ends included: with 2 before and 3
    // after, both 2 and 3 pass, while 1 and 4 warn.
    if (cro < FPrevious.Cro)
        warn(QStringLiteral("Contador de Reinicio está Inferior ao Anterior.") +
             previousLines(FPrevious.Cro));
    if (cro > FNext.Cro)
        warn(QStringLiteral("Contador de Reinicio está Superior a Redução Posterior.") +
             nextLines(QString::number(FNext.Cro)));
}

void TManRegistro60M::CheckGrandTotal()
{
    TPLForceValidateZero(EDT_TFIS_VALOR_TOTALIZADOR);
    const TCurrency gt = editAmount(EDT_TFIS_VALOR_TOTALIZADOR);
    const TCurrency gross = editAmount(EDT_TFIS_VENDA_BRUTA);
    const bool sameCro = editInt(EDT_TFIS_CONTADOR_REINICIO) == FPrevious.Cro;
    // Unlike the counter checks this one refuses the value. With 10000.00 before and gross sales
    // of 500.00, 10499.99 fails and 10500.00 passes. Under a different CRO the previous total no
    // longer sets a lower limit.
    RaiseValidationIf(QStringLiteral("Valor está menor que a soma do anterior e Venda Bruta."),
                      gt < gross + FPrevious.GrandTotal && sameCro, EDT_TFIS_VALOR_TOTALIZADOR);
    if (gt > FNext.GrandTotal && sameCro)
        warn(QStringLiteral("Valor está maior que o Grande Total da Redução Posterior.") +
             nextLines(FNext.GrandTotal.ToText(2, true)));
}

void TManRegistro60M::CheckReducao(bool reload)
{
    TNDBEdit *edit = EDT_TFIS_CONTADOR_REDUCAO_Z;
    TPLForceValidateZero(edit);
    const qint64 crz = editInt(edit);
    // The key is taken from the edits, not from the dataset as in recordIdentity, so that what is
    // typed at this moment is what gets tested.
    TIdentity id;
    id.Unit = recordUnit();
    id.Date = NDateText::Parse(EDT_TFIS_DATA_EMISSAO_PK->Text());
    id.Serial = EDT_TFIS_NUMERO_SERIE_PK->Text();
    id.Printer = editInt(EDT_TFIS_NUMERO_MAQUINA_PK);
    id.Counter = crz;
    QVariantMap params = keyParams(id);
    QRY_LANCAMENTO_->Close();
    // Bound by name, so the map's order doesn't matter. The unit is added separately because
    // keyParams leaves it out.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        QRY_LANCAMENTO_->SetParam(it.key(), it.value());
    QRY_LANCAMENTO_->SetParam(QStringLiteral("UNIDADE"), recordUnit());
    const bool registered = OpenQuery(*QRY_LANCAMENTO_, {}, RaiseOpenError);
    // Closed before the result is judged, since a duplicate raises and would leave the query open.
    QRY_LANCAMENTO_->Close();
    RaiseValidationIf(SLancamento, registered, edit);
    // A day-close typed in earlier lives only in the SAP tables: it must not be sent twice.
    if (inserting())
        RaiseValidationIf(SLancamento, FindIdentity(id).isValid(), edit);
    // Under another CRO the Z counter is not comparable with the neighbours, so the four warnings
    // are skipped. With CRZ 40 before and 42 after, 41 is the only value without a warning.
    const bool sameCro = editInt(EDT_TFIS_CONTADOR_REINICIO) == FPrevious.Cro;
    if (sameCro) {
        if (crz < FPrevious.Crz)
            warn(QStringLiteral("Contador de Redução Z está Inferior a Anterior.") +
                 previousLines(FPrevious.Crz));
        if (crz == FPrevious.Crz)
            warn(QStringLiteral("Contador de Redução Z está Igual ao Anterior.") +
                 previousLines(FPrevious.Crz));
        if (crz > FNext.Crz)
            warn(QStringLiteral("Contador de Redução Z está Superior a Redução Posterior.") +
                 nextLines(QString::number(FNext.Crz)));
        if (crz == FNext.Crz)
            warn(QStringLiteral("Contador de Redução Z está Igual a Redução Posterior.") +
                 nextLines(QString::number(FNext.Crz)));
    }
    // Reloads only on request and when the record has gross sales.
    if (reload &&
        FQM_->FieldByName(QStringLiteral("TFIS_VENDA_BRUTA"))->AsCurrency() != TCurrency())
        LoadTotalizers();
}

void TManRegistro60M::BeforeApply(TNQuery *dataSet)
{
    TTPLManSingleForm::BeforeApply(dataSet);
    // Must come before the checks, which compare against FPrevious and FNext; the date, serial or
    // printer may have changed since they were last loaded.
    LoadNeighbours();
    // The key is checked only for a new record: CheckReducao refuses any close already registered,
    // and an existing record would find itself. It gets false so that the totalizers entered are
    // not reloaded just before their sum is checked.
    if (inserting()) {
        TPLForceValidateKeyExist(EDT_TFIS_UNIDADE_FK_PK);
        TPLForceValidateDate(EDT_TFIS_DATA_EMISSAO_PK);
        TPLForceValidateEmpty(EDT_TFIS_NUMERO_SERIE_PK);
        TPLForceValidateZero(EDT_TFIS_NUMERO_MAQUINA_PK);
        CheckReducao(false);
    }
    CheckCro();
    TPLForceValidateKeyExist(EDT_TFIS_CAIXA_FK);
    CheckCooInicial();
    CheckCooFinal();
    CheckGrandTotal();
    TPLForceValidateEmpty(EDT_TFIS_VENDA_BRUTA);
    // A totalizer still being edited is posted first, so that its amount is part of the sum
    // compared next.
    if (CDS_TOTALIZADORES_->IsEditing())
        PostTotalizer();
    // The amounts must match to the cent: totalizers of 499.99 against gross sales of 500.00 are
    // refused. An empty gross amount has already been stopped above.
    RaiseValidationIf(SSomaDiferente, editAmount(EDT_TFIS_VENDA_BRUTA) != TotalizerSum(), FGrid);
    for (TNFloatDBEdit *e :
         {EDT_TFIS_VALOR_ACRESCIMO, EDT_TFIS_VALOR_SANGRIA, EDT_TFIS_VALOR_SUPRIMENTO})
        TPLForceValidateNegative(e);
}

void TManRegistro60M::ExecuteAction(quint8 action)
{
    // Tested before the base acts, so a record marked "S" as exported is refused while nothing has
    // been deleted yet.
    if (action == 4)
        RaiseValidationIf(SExportada,
                          FQM_->Active() && !FQM_->IsEmpty() &&
                              FQM_->FieldByName(QStringLiteral("TFIS_EXPORTADA"))->AsString() ==
                                  QLatin1String("S"),
                          nullptr);
    // Marks the record as typed in while the insert is still pending; after the base call it may
    // no longer be one.
    if (action == 6 && inserting())
        FQM_->FieldByName(QStringLiteral("TFIS_DIGITADA"))->SetValue(QStringLiteral("S"));
    TTPLManSingleForm::ExecuteAction(action);
    // The state is tested after the base call, because the action may not have led to editing. The
    // neighbours are loaded now so that the first edit left is already checked against the right
    // closes.
    if (action == 3 && FQM_->State() == TNDataSetState::Edit) {
        LoadNeighbours();
        ScrollTopAndFocus(false);
    }
    // Whenever an action ends in browsing, the totalizers are read again, so that those of a
    // cancelled or finished edit don't stay on show.
    if (FQM_->State() == TNDataSetState::Browse)
        LoadTotalizers();
}

TManRegistro60M::TIdentity TManRegistro60M::recordIdentity() const
{
    TIdentity id;
    // A closed query gives an identity with default values, since there are no fields to read.
    // Otherwise the unit comes from its edit and the rest from the dataset.
    if (!FQM_->Active())
        return id;
    id.Unit = recordUnit();
    id.Date = FQM_->FieldByName(QStringLiteral("TFIS_DATA_EMISSAO_PK"))->AsDate();
    id.Serial = FQM_->FieldByName(QStringLiteral("TFIS_NUMERO_SERIE_PK"))->AsString();
    id.Printer = FQM_->FieldByName(QStringLiteral("TFIS_NUMERO_MAQUINA_PK"))->AsLargeInt();
    id.Counter = FQM_->FieldByName(QStringLiteral("TFIS_CONTADOR_REDUCAO_Z"))->AsLargeInt();
    return id;
}

QVariantMap TManRegistro60M::keyParams(const TIdentity &identity) const
{
    // The unit is left out because SQL_FQM has no parameter for it; a query that needs it sets it
    // itself, as CheckReducao does.
    return {{QStringLiteral("TFIS_DATA_EMISSAO_PK"), nullIfInvalid(identity.Date)},
            {QStringLiteral("TFIS_NUMERO_SERIE_PK"), identity.Serial},
            {QStringLiteral("TFIS_NUMERO_MAQUINA_PK"), identity.Printer},
            {QStringLiteral("TFIS_CONTADOR_REDUCAO_Z"), identity.Counter}};
}

void TManRegistro60M::CheckRecordExists()
{
    if (!FQM_->Active())
        return;
    // The record query itself, with the record's key bound. Only "no row" is a deleted record:
    // a failed query goes to the application's handler.
    TNQuery check(GetDatabase(), FQM_->SQL());
    const QVariantMap params = keyParams(recordIdentity());
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        check.SetParam(it.key(), it.value());
    // Runs in a query of its own, so the form's dataset keeps its row and state. Being local, it
    // is also released when the failure below is raised.
    check.Open();
    const bool found = !check.IsEmpty();
    if (!found)
        FailValidation(nullptr, SNaoExiste, SInformacao);
}

void TManRegistro60M::FPrintButtonClick()
{
    // Without a main form the click does nothing. The report is asked for by its name as text, so
    // renaming it means changing this string too.
    if (TTPLMainForm *main = MainFormOf(this))
        main->OpenForm(QStringLiteral("TRelCNFRegistro60M"), FPrintButton);
}
