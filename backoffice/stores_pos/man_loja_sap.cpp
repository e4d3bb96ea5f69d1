/*
 * Builds and runs the edit page for one row of TLOJA_SAP, found by business unit. The constructor
 * ties the query, its fields, the update statements and the edits to one column table, so a column
 * missing there is missing everywhere. A search turns the typed unit into the query's key and
 * either opens the row or closes the query and raises a message. A new row gets its extraction
 * defaults right after the base class starts the insert, and ValidatePage checks the required
 * fields of page 0.
 */
#include "stores_pos/man_loja_sap.h"

#include "core/clock.h"
#include "core/db/ncolumns.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_edit_builder.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"

#include <QLabel>
#include <QLayout>
#include <QTabWidget>

namespace {

// The columns of the record, in the order of the query.
const TNColumnDef Columns[] = {
    {"LOJA_ZEMORA_UK", TNFieldType::Integer, 0},
    {"LOJA_SAP_PK", TNFieldType::Integer, 0},
    {"HOST_SERVIDOR", TNFieldType::String, 255},
    {"NOME_SERVIDOR_PDV", TNFieldType::String, 255},
    {"ATIVA_TRANSACAO", TNFieldType::String, 1},
    {"ATIVA_REDUCAOZ", TNFieldType::String, 1},
    {"ATIVA_VALE", TNFieldType::String, 1},
    {"ATIVA_TRANSACAO_RFC", TNFieldType::String, 1},
    {"ATIVA_REDUCAOZ_RFC", TNFieldType::String, 1},
    {"ATIVA_DIFUSAO", TNFieldType::String, 1},
    {"TIPO_EXTRACAO", TNFieldType::String, 20},
    {"DATA_INICIO_EXTRACAO", TNFieldType::DateTime, 0},
    {"DATA_FIM_EXTRACAO", TNFieldType::DateTime, 0},
    {"DIRETORIO_ARQUIVOS", TNFieldType::String, 255},
    {"DIRETORIO_SERVIDOR_PDV", TNFieldType::String, 255},
    {"DATA_INICIO_INTEGRACAO", TNFieldType::Date, 0},
    {"ASSINATURA", TNFieldType::String, 255},
};

// Column filter for ColumnUpdates: false for LOJA_ZEMORA_UK alone, true for the rest. The
// comparison is case-sensitive, so the name must stay spelled exactly as in Columns.
bool notUnit(const QString &name)
{
    return name != QLatin1String("LOJA_ZEMORA_UK");
}

// Shown by SearchRecord both when the unit text is not a number and when the query does not open.
const QString SNaoAbriu = QStringLiteral(
    "Não foi possível abrir a manutenção! Caso esta mensagem seja apresentada novamente, "
    "possívelmente o cadastro para a loja informada ainda não foi efetuado!");

} // namespace

TManLojaSap::TManLojaSap(QWidget *owner) : TTPLManPageForm(owner)
{
    setObjectName(QStringLiteral("ManLojaSap"));
    setWindowTitle(QStringLiteral("Configurações de Integração/Difusão"));

    // The select list comes from Columns, the same table that creates the fields below, so the two
    // stay in step when a column is added. The row is looked up by unit, not by its SAP number.
    FQM_->SetSQL(QStringLiteral("SELECT ") + ColumnNames(Columns) +
                 QStringLiteral(" FROM TLOJA_SAP WHERE LOJA_ZEMORA_UK = :loja_zemora_uk"));
    AddColumnFields(*FQM_, QStringLiteral("TLOJA_SAP"), Columns);
    // LOJA_SAP_PK is passed as the key of the updates, although the search goes by LOJA_ZEMORA_UK.
    // The two numbers are separate columns and must not be swapped.
    FUpdateQM = ColumnUpdates(QStringLiteral("TLOJA_SAP"), Columns, {QStringLiteral("LOJA_SAP_PK")},
                              notUnit);
    FKM->KeyList().Strings() = {QStringLiteral("0=TLOJA_SAP.LOJA_ZEMORA_UK")};
    FKM->SearchField = QStringLiteral("LOJA_ZEMORA_UK");

    TAG_TIPO_EXTRACAO = new TNTagProvider(this);
    TAG_TIPO_EXTRACAO->setObjectName(QStringLiteral("TAG_TIPO_EXTRACAO"));
    TAG_TIPO_EXTRACAO->SetCaption(QStringLiteral("Tipo de Extração"));
    // The letter before the dash is the code. ExecuteAction writes the same "F" into new rows, so
    // changing a code here means changing it there too.
    TAG_TIPO_EXTRACAO->TagList().Strings() = {QStringLiteral("F - Extração por Data Base"),
                                              QStringLiteral("D - Extração por período")};

    FEditUnit->SetEditMask(QStringLiteral("0000;0; "));
    FEditUnit->SetMaxLength(4);

    QWidget *page = FScrollBox0->widget();
    FManUnitLabel->setText(QStringLiteral("Unidade de Negócios"));
    FManEditUnit->SetDataSet(FQM_);
    FManEditUnit->SetDataField(QStringLiteral("LOJA_ZEMORA_UK"));
    FManEditUnit->SetMaxLength(4);
    TTPLEditBuilder edits(*this, FQM_, page);
    // Creates a text edit bound to its column and has it refuse an empty value. The handler
    // captures only the form, because the edits builder is local to the constructor and is gone by
    // the time the user types.
    auto text = [this, &edits](const char *name, const char *field, const QString &caption) {
        TNDBEdit *e = edits.Bind(new TNDBEdit, name, field, caption);
        e->OnValidate = [this](QWidget *s) { TPLForceValidateEmpty(s); };
        return e;
    };
    // Creates an edit whose value is checked against a tag list. The list is a parameter because
    // the six yes/no settings share one provider while the extraction type uses its own.
    auto flag = [&edits](const char *name, const char *field, const QString &caption,
                         const QString &hint, TNTagProvider *tags) {
        TNTagDBEdit *e = edits.Tag(edits.Bind(new TNTagDBEdit, name, field, caption), tags,
                                   TTPLTagCheck::Force, 1);
        e->setToolTip(hint);
        return e;
    };
    // DM_TAG may be null, and the six yes/no edits are then built with a null provider.
    // TAG_TIPO_EXTRACAO belongs to the form and does not depend on it.
    TNTagProvider *yesNo = DM_TAG ? DM_TAG->TAG_SIM_NAO : nullptr;
    EDT_LOJA_SAP_PK =
        text("EDT_LOJA_SAP_PK", "LOJA_SAP_PK", QStringLiteral("Número da Loja no SAP"));
    // Four characters and digits only, so the largest number that can be typed is 9999.
    EDT_LOJA_SAP_PK->SetMaxLength(4);
    EDT_LOJA_SAP_PK->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    EDT_HOST_SERVIDOR =
        text("EDT_HOST_SERVIDOR", "HOST_SERVIDOR", QStringLiteral("IP/Host Servidor de Loja"));
    EDT_NOME_SERVIDOR_PDV =
        text("EDT_NOME_SERVIDOR_PDV", "NOME_SERVIDOR_PDV", QStringLiteral("Nome Servidor de Loja"));
    EDT_ATIVA_TRANSACAO =
        flag("EDT_ATIVA_TRANSACAO", "ATIVA_TRANSACAO", QStringLiteral("Ativa Transação?"),
             QStringLiteral("Informe 'S' para que o serviço de integração carregue os cupons da "
                            "loja no banco central"),
             yesNo);
    EDT_ATIVA_REDUCAOZ =
        flag("EDT_ATIVA_REDUCAOZ", "ATIVA_REDUCAOZ", QStringLiteral("Ativa Redução Z?"),
             QStringLiteral("Informe 'S' para que o serviço de integração carregue as Reduções Z "
                            "da loja no banco central"),
             yesNo);
    EDT_ATIVA_VALE = flag("EDT_ATIVA_VALE", "ATIVA_VALE", QStringLiteral("Ativa Vale?"),
                          QStringLiteral("Informe 'S' para ativar a validação de vales-troca e "
                                         "vales-desconto na loja"),
                          yesNo);
    EDT_ATIVA_TRANSACAO_RFC = flag(
        "EDT_ATIVA_TRANSACAO_RFC", "ATIVA_TRANSACAO_RFC", QStringLiteral("Ativa Transação RFC?"),
        QStringLiteral("Informe 'S' para que as vendas da loja sejam enviadas ao SAP por RFC"),
        yesNo);
    EDT_ATIVA_REDUCAOZ_RFC = flag(
        "EDT_ATIVA_REDUCAOZ_RFC", "ATIVA_REDUCAOZ_RFC", QStringLiteral("Ativa Redução Z RFC?"),
        QStringLiteral("Informe 'S' para que as Reduções Z da loja sejam enviadas ao SAP por RFC"),
        yesNo);
    EDT_ATIVA_DIFUSAO =
        flag("EDT_ATIVA_DIFUSAO", "ATIVA_DIFUSAO", QStringLiteral("Ativa Difusão?"),
             QStringLiteral("Informe 'S' para que a loja participe da difusão de dados"), yesNo);
    EDT_TIPO_EXTRACAO =
        flag("EDT_TIPO_EXTRACAO", "TIPO_EXTRACAO", QStringLiteral("Tipo de Extração"),
             QStringLiteral("Informe 'D' para extração por período, caso contrário, 'F' para "
                            "extração por Data base(Padrão)"),
             TAG_TIPO_EXTRACAO);
    EDT_DIRETORIO_ARQUIVOS = text("EDT_DIRETORIO_ARQUIVOS", "DIRETORIO_ARQUIVOS",
                                  QStringLiteral("Diretório de Difusão"));
    EDT_DIRETORIO_SERVIDOR_PDV = text("EDT_DIRETORIO_SERVIDOR_PDV", "DIRETORIO_SERVIDOR_PDV",
                                      QStringLiteral("Diretório de Liberação"));
    EDT_ASSINATURA = text("EDT_ASSINATURA", "ASSINATURA", QStringLiteral("Assinatura"));
    EDT_ASSINATURA->setToolTip(
        QStringLiteral("Indica em qual servidor vai gerar o DBECF no Cliente da carga (ver "
                       "arquivo ini do servico)"));
    // Bound to DATA_INICIO_INTEGRACAO, not to DATA_INICIO_EXTRACAO, which has no edit on this page
    // and is filled by ExecuteAction. No empty check is attached here, and ValidatePage does not
    // look at this date either.
    EDT_DATA_INICIO = edits.Bind(new TNDateDBEdit, "EDT_DATA_INICIO", "DATA_INICIO_INTEGRACAO",
                                 QStringLiteral("Data Inicio da Integração"));
}

// UnitScoped is set before the base call so that the base setup already runs with it. AutoKeyMode
// is set afterwards so that 0 is the value left in force, whatever the base call does with it.
void TManLojaSap::NFormCreate()
{
    Settings().UnitScoped = true;
    TTPLManPageForm::NFormCreate();
    Settings().AutoKeyMode = 0;
}

// The base class runs first because the fields can only be filled once the row is in Insert state.
// For another action, or if the insert did not start, nothing is written, so an existing row keeps
// its values.
void TManLojaSap::ExecuteAction(quint8 action)
{
    TTPLManPageForm::ExecuteAction(action);
    if (action != 0 || FQM_->State() != TNDataSetState::Insert)
        return;
    // Set once, when the row is created.
    const QDateTime now = Clock::now();
    // Both dates take the same reading of the clock, so a new row starts with an extraction period
    // whose start and end are equal.
    FQM_->FieldByName(QStringLiteral("DATA_INICIO_EXTRACAO"))->SetValue(now);
    FQM_->FieldByName(QStringLiteral("DATA_FIM_EXTRACAO"))->SetValue(now);
    FQM_->FieldByName(QStringLiteral("TIPO_EXTRACAO"))->SetValue(QStringLiteral("F"));
}

// Opens the row of the unit typed in the search panel. With "12" the query is opened for unit 12.
// With empty or non-numeric text ok is false, OpenQuery is not called, and the search ends in the
// same message as a unit without a row.
void TManLojaSap::SearchRecord()
{
    TTPLManPageForm::SearchRecord();
    bool ok = false;
    const int unit = FEditUnit->Text().trimmed().toInt(&ok);
    if (ok && OpenQuery(*FQM_, unit))
        return;
    // Closed before the message is raised, so that a record from an earlier search does not stay
    // on screen under a unit it does not belong to.
    FQM_->Close();
    RaiseValidationIf(SNaoAbriu, true, FEditUnit);
}

// The base class sets the buttons first. Printing is switched off after it, so this setting is the
// one that lasts.
void TManLojaSap::UpdateButtons()
{
    TTPLManPageForm::UpdateButtons();
    FPrintButton->setEnabled(false);
}

// Repeats the checks for the whole page, so a field the user never entered is checked as well.
// Pages other than 0 get only the base class checks. A new required edit has to be added to one of
// the lists below.
void TManLojaSap::ValidatePage(TNQuery *dataSet, int pageIndex)
{
    TTPLManPageForm::ValidatePage(dataSet, pageIndex);
    if (pageIndex != 0)
        return;
    // The unit must exist according to its key provider; being filled in is not enough.
    TPLForceValidateKeyExist(FManEditUnit);
    for (QWidget *e : std::initializer_list<QWidget *>{EDT_LOJA_SAP_PK, EDT_HOST_SERVIDOR,
                                                       EDT_NOME_SERVIDOR_PDV})
        TPLForceValidateEmpty(e);
    // These take a code from a tag list, so they are checked against the list and not just for
    // being empty.
    for (QWidget *e : std::initializer_list<QWidget *>{
             EDT_ATIVA_TRANSACAO, EDT_ATIVA_REDUCAOZ, EDT_ATIVA_VALE, EDT_TIPO_EXTRACAO,
             EDT_ATIVA_TRANSACAO_RFC, EDT_ATIVA_REDUCAOZ_RFC, EDT_ATIVA_DIFUSAO})
        TPLForceValidateTag(e);
    for (QWidget *e : std::initializer_list<QWidget *>{EDT_DIRETORIO_ARQUIVOS,
                                                       EDT_DIRETORIO_SERVIDOR_PDV, EDT_ASSINATURA})
        TPLForceValidateEmpty(e);
}
