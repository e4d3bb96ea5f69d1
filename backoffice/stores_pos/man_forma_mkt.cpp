/*
 * Maintains the marketplace payment forms and the stores linked to each. The constructor builds
 * the record query, the lookups, the edits and the store panel; after that the template drives the
 * form through the overridden methods. The record itself is written on apply with the insert and
 * update texts below, after BeforeApply has checked the edits. Store links take another path:
 * FUnitLinks holds their queries and statements, and the mark methods at the end hand their work
 * to it. The store list is reloaded whenever the record query has been opened or posted, so it
 * follows the record on screen.
 */
#include "stores_pos/man_forma_mkt.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_mark_grids.h"
#include "shell/templates/tpl_unit_links.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"
#include "ui/helpers/nprocsui.h"

#include <QLayout>
#include <QVBoxLayout>

namespace {

// Drives the creation of the record query's fields in the constructor. A column added here must
// also be added to the select, insert and update texts below, since each spells out its own column
// list.
const char *const COLUMNS[] = {"TBAS_CODIGO_PK",
                               "TBAS_DESCRICAO",
                               "TBAS_PERMITE_OUTRO_REC",
                               "TBAS_SOLICITA_PEDIDO_ORIGEM",
                               "TBAS_SOLICITA_PARCELAMENTO",
                               "TBAS_FINALIZADORA_SAP",
                               "TBAS_MEIO_VENDA",
                               "TBAS_EMITE_CONTROLE_ENTREGA",
                               "TBAS_EMITE_CONTROLE_DEST",
                               "TBAS_ARQUIVO_CONTROLE_FK",
                               "TBAS_ATIVO"};

// Reads one record by its key; SearchRecord passes the typed code to OpenQuery for it.
const QString SQL_FQM = QStringLiteral(
    "SELECT TBAS_CODIGO_PK, TBAS_DESCRICAO, TBAS_PERMITE_OUTRO_REC, TBAS_SOLICITA_PEDIDO_ORIGEM, "
    "TBAS_SOLICITA_PARCELAMENTO, TBAS_FINALIZADORA_SAP, TBAS_MEIO_VENDA, "
    "TBAS_EMITE_CONTROLE_ENTREGA, TBAS_EMITE_CONTROLE_DEST, TBAS_ARQUIVO_CONTROLE_FK, TBAS_ATIVO "
    "FROM TBAS_FORMA_MKT WHERE TBAS_CODIGO_PK = :TBAS_CODIGO_PK");
const QString SQL_INSERT = QStringLiteral(
    "INSERT INTO TBAS_FORMA_MKT (TBAS_CODIGO_PK, TBAS_DESCRICAO, TBAS_PERMITE_OUTRO_REC, "
    "TBAS_SOLICITA_PEDIDO_ORIGEM, TBAS_SOLICITA_PARCELAMENTO, TBAS_FINALIZADORA_SAP, "
    "TBAS_MEIO_VENDA, TBAS_EMITE_CONTROLE_ENTREGA, TBAS_EMITE_CONTROLE_DEST, "
    "TBAS_ARQUIVO_CONTROLE_FK, TBAS_ATIVO) VALUES (:TBAS_CODIGO_PK, :TBAS_DESCRICAO, "
    ":TBAS_PERMITE_OUTRO_REC, :TBAS_SOLICITA_PEDIDO_ORIGEM, :TBAS_SOLICITA_PARCELAMENTO, "
    ":TBAS_FINALIZADORA_SAP, :TBAS_MEIO_VENDA, :TBAS_EMITE_CONTROLE_ENTREGA, "
    ":TBAS_EMITE_CONTROLE_DEST, :TBAS_ARQUIVO_CONTROLE_FK, :TBAS_ATIVO)");
// The key is missing from the SET list, so an edit cannot renumber a form. The row is found
// through the separate OLD_ parameter.
const QString SQL_MODIFY = QStringLiteral(
    "UPDATE TBAS_FORMA_MKT SET TBAS_DESCRICAO = :TBAS_DESCRICAO, TBAS_PERMITE_OUTRO_REC = "
    ":TBAS_PERMITE_OUTRO_REC, TBAS_SOLICITA_PEDIDO_ORIGEM = :TBAS_SOLICITA_PEDIDO_ORIGEM, "
    "TBAS_SOLICITA_PARCELAMENTO = :TBAS_SOLICITA_PARCELAMENTO, TBAS_FINALIZADORA_SAP = "
    ":TBAS_FINALIZADORA_SAP, TBAS_MEIO_VENDA = :TBAS_MEIO_VENDA, TBAS_EMITE_CONTROLE_ENTREGA = "
    ":TBAS_EMITE_CONTROLE_ENTREGA, TBAS_EMITE_CONTROLE_DEST = :TBAS_EMITE_CONTROLE_DEST, "
    "TBAS_ARQUIVO_CONTROLE_FK = :TBAS_ARQUIVO_CONTROLE_FK, TBAS_ATIVO = :TBAS_ATIVO "
    "WHERE TBAS_CODIGO_PK = :OLD_TBAS_CODIGO_PK");
// The flags are turned into words for the lookup list under their own column names. Whatever is
// not 'S', NULL included, reads as 'NÃO'; the words have at most three letters, hence the size 3
// given to these fields in the constructor.
const QString SQL_CONSULTA = QStringLiteral(
    "SELECT TBAS_CODIGO_PK, TBAS_DESCRICAO, "
    "CASE WHEN TBAS_PERMITE_OUTRO_REC = 'S' THEN 'SIM' ELSE 'NÃO' END AS TBAS_PERMITE_OUTRO_REC, "
    "CASE WHEN TBAS_SOLICITA_PEDIDO_ORIGEM = 'S' THEN 'SIM' ELSE 'NÃO' END "
    "AS TBAS_SOLICITA_PEDIDO_ORIGEM, "
    "CASE WHEN TBAS_SOLICITA_PARCELAMENTO = 'S' THEN 'SIM' ELSE 'NÃO' END "
    "AS TBAS_SOLICITA_PARCELAMENTO, TBAS_FINALIZADORA_SAP, TBAS_MEIO_VENDA, "
    "CASE WHEN TBAS_ATIVO = 'S' THEN 'SIM' ELSE 'NÃO' END AS TBAS_ATIVO FROM TBAS_FORMA_MKT");
// Offers active files of sequence 1 with the report extension. UPPER makes the comparison ignore
// case, so '.fr3' is found as well as '.FR3'.
const QString SQL_FILES = QStringLiteral(
    "SELECT TPDV_CODIGO, TPDV_DESCRICAO, TPDV_EXTENSAO FROM TPDV_UTILITS_FILES "
    "WHERE TPDV_ATIVO = 'S' AND TPDV_SEQUENCIA = 1 AND UPPER(TPDV_EXTENSAO) = '.FR3'");
// The mark is computed with EXISTS instead of a join to the link table, so stores without a link
// stay in the list with '[   ]'. The join with TLOJA_SAP leaves out stores that have no row there
// or whose ASSINATURA is NULL.
const QString SQL_UNIDADES = QStringLiteral(
    "SELECT CASE WHEN EXISTS (SELECT 1 FROM TLNK_FORMA_MKT_UNIDADE L "
    "WHERE L.TLNK_FORMA_MKT_FK_PK = :tbas_codigo_pk "
    "AND L.TLNK_UNIDADE_FK_PK = U.TUND_UNIDADE_PK) "
    "THEN '[ X ]' ELSE '[   ]' END AS SEL, U.TUND_UNIDADE_PK AS COD, U.TUND_FANTASIA, "
    "U.TUND_CNPJ FROM TUND_UNIDADE U JOIN TLOJA_SAP S ON S.LOJA_ZEMORA_UK = U.TUND_UNIDADE_PK "
    "WHERE S.ASSINATURA IS NOT NULL ORDER BY U.TUND_UNIDADE_PK");
// Gives a row when the store is already linked to the form. Its parameters have the same names as
// those of the insert and delete statements below, CODIGO for the form and UNIDADE for the store.
const QString SQL_PRE_INSERT =
    QStringLiteral("SELECT 1 FROM TLNK_FORMA_MKT_UNIDADE WHERE TLNK_FORMA_MKT_FK_PK = :CODIGO "
                   "AND TLNK_UNIDADE_FK_PK = :UNIDADE");
// Both statements take their values bound.
const QString SQL_LINK_INSERT =
    QStringLiteral("insert into TLNK_FORMA_MKT_UNIDADE(tlnk_forma_mkt_fk_pk, tlnk_unidade_fk_pk) "
                   "values(:CODIGO, :UNIDADE)");
const QString SQL_LINK_DELETE =
    QStringLiteral("delete from TLNK_FORMA_MKT_UNIDADE where tlnk_forma_mkt_fk_pk = :CODIGO and "
                   "tlnk_unidade_fk_pk = :UNIDADE");

const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção.");
// Must stay equal, blanks included, to the text that SQL_UNIDADES gives for a linked store,
// because FUnitLinks receives it as the mark of a link.
const QString SMarcado = QStringLiteral("[ X ]");

} // namespace

// The order of the steps matters: fields are added before edits are bound to their columns, key
// providers exist before the edits that use them, and the unit queries exist before FUnitLinks
// receives their pointers.
TManFormaMKT::TManFormaMKT(QWidget *owner) : TTPLManForm(owner)
{
    setObjectName(QStringLiteral("ManFormaMKT"));
    setWindowTitle(QStringLiteral("Cadastro de Forma de Recebimento para Marketplace"));

    FQM_->SetSQL(SQL_FQM);
    for (const char *name : COLUMNS) {
        const QLatin1String column(name);
        // The key and the file reference are integers with size 0; the other columns are text.
        // TBAS_DESCRICAO gets 250, TBAS_MEIO_VENDA gets 10, and a flag such as TBAS_ATIVO falls
        // through to 1.
        const bool number = column == QLatin1String("TBAS_CODIGO_PK") ||
                            column == QLatin1String("TBAS_ARQUIVO_CONTROLE_FK");
        const int size = column == QLatin1String("TBAS_DESCRICAO") ? 250
                         : column == QLatin1String("TBAS_FINALIZADORA_SAP") ||
                                 column == QLatin1String("TBAS_MEIO_VENDA")
                             ? 10
                             : 1;
        // The origin is the column name qualified by its table, for example
        // TBAS_FORMA_MKT.TBAS_ATIVO. The key list below names the key column in the same spelling,
        // so the two must be changed together.
        FQM_->AddField(column, number ? TNFieldType::Integer : TNFieldType::String,
                       number ? 0 : size)
            ->SetOrigin(QStringLiteral("TBAS_FORMA_MKT.") + column);
    }
    // No delete statement is set, in line with the permission mask in NFormCreate, which covers
    // new and edit.
    FUpdateQM.InsertSQL = SQL_INSERT;
    FUpdateQM.ModifySQL = SQL_MODIFY;
    FKeyInfo->KeyList().Strings() = {QStringLiteral("0=TBAS_FORMA_MKT.TBAS_CODIGO_PK")};

    QS_CONSULTA_FORMA_MKT_ =
        ManNamed(new TNQuery(nullptr, SQL_CONSULTA, this), "QS_CONSULTA_FORMA_MKT_");
    const struct
    {
        const char *name, *label;
        int size;
    } lookup[] = {{"TBAS_CODIGO_PK", "Código", 0},
                  {"TBAS_DESCRICAO", "Descrição", 250},
                  {"TBAS_PERMITE_OUTRO_REC", "Permite Outro Recebimento?", 3},
                  {"TBAS_SOLICITA_PEDIDO_ORIGEM", "Solicita Pedido de Origem?", 3},
                  {"TBAS_SOLICITA_PARCELAMENTO", "Solicita Parcelamento?", 3},
                  {"TBAS_FINALIZADORA_SAP", "Finalizadora SAP", 10},
                  {"TBAS_MEIO_VENDA", "Meio de Venda", 10},
                  {"TBAS_ATIVO", "Ativo?", 3}};
    // A size of 0 also selects the type: TBAS_CODIGO_PK with 0 becomes an integer field, while
    // TBAS_ATIVO with 3 becomes a text field of three characters.
    for (const auto &l : lookup) {
        TNField *f = QS_CONSULTA_FORMA_MKT_->AddField(
            QLatin1String(l.name), l.size ? TNFieldType::String : TNFieldType::Integer, l.size);
        // The labels hold accented letters as UTF-8 bytes. Reading them as Latin-1, as is done for
        // the plain column names, would show two wrong characters for each accented one.
        f->SetDisplayLabel(QString::fromUtf8(l.label));
        f->SetOrigin(QStringLiteral("TBAS_FORMA_MKT.") + QLatin1String(l.name));
    }
    KP_CONSULTA_FORMA_MKT_ = ManNamed(new TNKeyProvider(this), "KP_CONSULTA_FORMA_MKT_");
    KP_CONSULTA_FORMA_MKT_->SetQuery(QS_CONSULTA_FORMA_MKT_);
    KP_CONSULTA_FORMA_MKT_->KeyList().Strings() = {
        QStringLiteral("0=TBAS_FORMA_MKT.TBAS_CODIGO_PK"),
        QStringLiteral("1=TBAS_FORMA_MKT.TBAS_DESCRICAO")};
    KP_CONSULTA_FORMA_MKT_->SearchField = QStringLiteral("TBAS_CODIGO_PK");
    KP_CONSULTA_FORMA_MKT_->InfoField = QStringLiteral("TBAS_DESCRICAO");
    KP_CONSULTA_FORMA_MKT_->Caption = QStringLiteral("Consulta de Forma de Recebimento MKT");

    QS_FILES_ = ManNamed(new TNQuery(nullptr, SQL_FILES, this), "QS_FILES_");
    QS_FILES_->AddField(QStringLiteral("TPDV_CODIGO"), TNFieldType::Integer, 0)
        ->SetDisplayLabel(QStringLiteral("Código"));
    QS_FILES_->AddField(QStringLiteral("TPDV_DESCRICAO"), TNFieldType::String, 100)
        ->SetDisplayLabel(QStringLiteral("Descrição"));
    QS_FILES_->AddField(QStringLiteral("TPDV_EXTENSAO"), TNFieldType::String, 8)
        ->SetDisplayLabel(QStringLiteral("Extensão"));
    // Runs after the three fields have been added, because it takes the names from the query; a
    // field added below this loop would have no origin.
    for (int i = 0; i < QS_FILES_->FieldCount(); ++i)
        QS_FILES_->Fields(i)->SetOrigin(QStringLiteral("TPDV_UTILITS_FILES.") +
                                        QS_FILES_->Fields(i)->FieldName());
    KP_FILES_ = ManNamed(new TNKeyProvider(this), "KP_FILES_");
    KP_FILES_->SetQuery(QS_FILES_);
    KP_FILES_->KeyList().Strings() = {QStringLiteral("0=TPDV_UTILITS_FILES.TPDV_CODIGO"),
                                      QStringLiteral("1=TPDV_UTILITS_FILES.TPDV_DESCRICAO")};
    KP_FILES_->SearchField = QStringLiteral("TPDV_CODIGO");
    KP_FILES_->InfoField = QStringLiteral("TPDV_DESCRICAO");
    KP_FILES_->Caption = QStringLiteral("Consulta  de Arquivos");

    QRY_PRE_INSERT_ = ManNamed(new TNQuery(nullptr, SQL_PRE_INSERT, this), "QRY_PRE_INSERT_");
    QRY_UNIDADES = TTPLUnitLinks::UnitsQuery(this, SQL_UNIDADES);

    // Search panel.
    EDT_CONSULTA_FORMA_MKT = ManSearchKeyEdit(*this, FSearchPanel, "LBL_CONSULTA_FORMA_MKT",
                                              QStringLiteral("Código da Forma de MKT"),
                                              "EDT_CONSULTA_FORMA_MKT", KP_CONSULTA_FORMA_MKT_);
    // Non-numeric keys are filtered while typing; SearchRecord still checks the text, as it
    // converts it to an integer.
    EDT_CONSULTA_FORMA_MKT->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };

    // Record panel.
    QWidget *record = FManScrollBox->widget();
    TTPLEditBuilder edits(*this, FQM_);
    // Shared setup of the four 'S'/'N' edits. The provider is set only when DM_TAG exists, so the
    // form can also be built without that module.
    auto yesNo = [this](TNTagDBEdit *edit) {
        if (DM_TAG)
            edit->SetTagProvider(DM_TAG->TAG_SIM_NAO);
        edit->SetMaxLength(1);
        // Upper-casing turns a typed 's' into the 'S' that the SQL texts compare with; a
        // lower-case letter would be listed as 'NÃO'.
        edit->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
        edit->OnValidate = [this](QWidget *s) { TPLForceValidateTag(s); };
        edit->OnButtonClick = [this](QWidget *s) { TPLTagSelect(s); };
        edit->OnRequestInfo = [this](QWidget *s) { TPLTagRequestInfo(s); };
    };
    // Marks an edit as mandatory on its own validation. BeforeApply repeats the same check for
    // these edits, so an edit made mandatory here should be added there too.
    auto required = [this](TNDBEdit *edit) {
        edit->OnValidate = [this](QWidget *s) { TPLForceValidateEmpty(s); };
    };
    EDT_TBAS_CODIGO_PK = edits.Bind(record, new TNDBEdit, "EDT_TBAS_CODIGO_PK", "TBAS_CODIGO_PK",
                                    QStringLiteral("Código"));
    EDT_TBAS_DESCRICAO = edits.Bind(record, new TNDBEdit, "EDT_TBAS_DESCRICAO", "TBAS_DESCRICAO",
                                    QStringLiteral("Descrição da Forma MKT"));
    EDT_TBAS_DESCRICAO->SetMaxLength(250);
    required(EDT_TBAS_DESCRICAO);
    EDT_TBAS_PERMITE_OUTRO_REC =
        edits.Bind(record, new TNTagDBEdit, "EDT_TBAS_PERMITE_OUTRO_REC", "TBAS_PERMITE_OUTRO_REC",
                   QStringLiteral("Permite Outro Recebimento?"));
    yesNo(EDT_TBAS_PERMITE_OUTRO_REC);
    EDT_TBAS_SOLICITA_PEDIDO_ORIGEM =
        edits.Bind(record, new TNTagDBEdit, "EDT_TBAS_SOLICITA_PEDIDO_ORIGEM",
                   "TBAS_SOLICITA_PEDIDO_ORIGEM", QStringLiteral("Solicita Pedido de Origem?"));
    yesNo(EDT_TBAS_SOLICITA_PEDIDO_ORIGEM);
    EDT_TBAS_SOLICITA_PARCELAMENTO =
        edits.Bind(record, new TNTagDBEdit, "EDT_TBAS_SOLICITA_PARCELAMENTO",
                   "TBAS_SOLICITA_PARCELAMENTO", QStringLiteral("Solicita Parcelamento?"));
    yesNo(EDT_TBAS_SOLICITA_PARCELAMENTO);
    EDT_TBAS_FINALIZADORA_SAP =
        edits.Bind(record, new TNDBEdit, "EDT_TBAS_FINALIZADORA_SAP", "TBAS_FINALIZADORA_SAP",
                   QStringLiteral("Finalizadora SAP"));
    EDT_TBAS_FINALIZADORA_SAP->SetMaxLength(10);
    required(EDT_TBAS_FINALIZADORA_SAP);
    EDT_TBAS_MEIO_VENDA = edits.Bind(record, new TNDBEdit, "EDT_TBAS_MEIO_VENDA", "TBAS_MEIO_VENDA",
                                     QStringLiteral("Meio de Venda"));
    EDT_TBAS_MEIO_VENDA->SetMaxLength(10);
    required(EDT_TBAS_MEIO_VENDA);
    // The two guide flags are always 'S': their panels stay collapsed.
    auto hidden = [&](const char *panelName, TNPanel *&panel) {
        // The member is set through the reference and the panel is also returned, so that it can
        // serve directly as the parent in the Bind calls below. The layout has to be set before
        // its margins are touched, since layout() is null until then.
        panel = ManPanel(record, panelName);
        panel->setLayout(new QVBoxLayout);
        panel->layout()->setContentsMargins(0, 0, 0, 0);
        record->layout()->addWidget(panel);
        return panel;
    };
    EDT_TBAS_EMITE_CONTROLE_ENTREGA =
        edits.Bind(hidden("PNL_EMITE_CONTROLE_ENTREGA", PNL_EMITE_CONTROLE_ENTREGA), new TNDBEdit,
                   "EDT_TBAS_EMITE_CONTROLE_ENTREGA", "TBAS_EMITE_CONTROLE_ENTREGA",
                   QStringLiteral("Emite Controle de Entrega?"));
    EDT_TBAS_EMITE_CONTROLE_DEST =
        edits.Bind(hidden("PNL_EMITE_CONTROLE_DEST", PNL_EMITE_CONTROLE_DEST), new TNDBEdit,
                   "EDT_TBAS_EMITE_CONTROLE_DEST", "TBAS_EMITE_CONTROLE_DEST",
                   QStringLiteral("Emite Controle Destinatário?"));
    EDT_TBAS_ARQUIVO_CONTROLE_FK =
        edits.Bind(record, new TNKeyDBEdit, "EDT_TBAS_ARQUIVO_CONTROLE_FK",
                   "TBAS_ARQUIVO_CONTROLE_FK", QStringLiteral("Imagem Filipeta"));
    // The file reference is looked up through KP_FILES_, so validation, browsing and the
    // information text all work on the list limited by SQL_FILES.
    EDT_TBAS_ARQUIVO_CONTROLE_FK->SetKeyProvider(KP_FILES_);
    EDT_TBAS_ARQUIVO_CONTROLE_FK->OnKeyPress = [this](QWidget *s, QChar &k) {
        TPLKeyFilterNumber(s, k);
    };
    EDT_TBAS_ARQUIVO_CONTROLE_FK->OnValidate = [this](QWidget *s) { TPLForceValidateKeyExist(s); };
    EDT_TBAS_ARQUIVO_CONTROLE_FK->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
    EDT_TBAS_ARQUIVO_CONTROLE_FK->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    EDT_TBAS_ATIVO = edits.Bind(record, new TNTagDBEdit, "EDT_TBAS_ATIVO", "TBAS_ATIVO",
                                QStringLiteral("Ativo?"));
    yesNo(EDT_TBAS_ATIVO);

    // Store panel (browse only).
    FUnitLinks = {this,
                  QRY_UNIDADES,
                  QRY_PRE_INSERT_,
                  SMarcado,
                  QStringLiteral("TBAS_CODIGO_PK"),
                  QStringLiteral("tbas_codigo_pk"),
                  SQL_LINK_INSERT,
                  SQL_LINK_DELETE};
    // FUnitLinks must have been filled before this call. The grid and the two buttons are passed
    // as members to be set here; nothing else in the constructor creates them.
    PNL_SELECAO_UNIDADES = FUnitLinks.Build(
        FClientConteinerPanel,
        QStringLiteral("Seleção de Unidades que Receberão essa Forma de Marketplace"), GRD_UNIDADES,
        BtnMarcarTodos, BtnDesmarcarTodos);
}

// The template's NFormCreate runs between the two settings. The handlers are added to those of the
// template, not put in their place, and they go through FHandlers.Guard, which ties them to the
// life of this form.
void TManFormaMKT::NFormCreate()
{
    Settings().UnitScoped = false;
    TTPLManForm::NFormCreate();
    Settings().PermissionMask = 3; // new and edit
    ExpandPanels({PNL_EMITE_CONTROLE_ENTREGA, PNL_EMITE_CONTROLE_DEST}, false, false);
    // The guide flags are set before the template's own handler generates the key.
    FMan.Before(&TNQuery::BeforePost, FHandlers.Guard([](TNQuery &q) {
        // Runs on each post, new or edit, so a record that held another value in these columns is
        // brought to 'S' the next time it is saved.
        for (const char *name : {"TBAS_EMITE_CONTROLE_ENTREGA", "TBAS_EMITE_CONTROLE_DEST"})
            q.FieldByName(QLatin1String(name))->SetAsString(QStringLiteral("S"));
    }));
    // After the template's handlers: the store list follows the record.
    for (auto event : {&TNQuery::AfterOpen, &TNQuery::AfterPost})
        FMan.After(event, FHandlers.Guard([this](TNQuery &) { LoadUnidades(); }));
}

// Opens the record for the typed code. The text " 12 " is trimmed and opens code 12; an empty text
// or letters make toInt report failure.
void TManFormaMKT::SearchRecord()
{
    TTPLManForm::SearchRecord();
    bool ok = false;
    const int code = EDT_CONSULTA_FORMA_MKT->Text().trimmed().toInt(&ok);
    // The conversion is tested first, so OpenQuery is not called with the 0 that a failed toInt
    // returns. Both failures end in the same message on the search edit.
    RaiseValidationIf(SNaoAbriu, !ok || !OpenQuery(*FQM_, code), EDT_CONSULTA_FORMA_MKT);
}

// The template sets its buttons first, and the print button is then disabled whatever the template
// decided. The store panel is shown in state 1, browse, because links are written at once and not
// together with the record.
void TManFormaMKT::UpdateButtons()
{
    TTPLManForm::UpdateButtons();
    FPrintButton->setEnabled(false);
    PNL_SELECAO_UNIDADES->setVisible(GetState() == 1);
}

// Repeats the checks of the edits at the moment of saving, in the order in which they stand on the
// panel. The code and the two guide flags are left out: the key is generated and the flags are set
// in the BeforePost handlers.
void TManFormaMKT::BeforeApply(TNQuery *dataSet)
{
    TTPLManForm::BeforeApply(dataSet);
    TPLForceValidateEmpty(EDT_TBAS_DESCRICAO);
    TPLForceValidateTag(EDT_TBAS_PERMITE_OUTRO_REC);
    TPLForceValidateTag(EDT_TBAS_SOLICITA_PEDIDO_ORIGEM);
    TPLForceValidateTag(EDT_TBAS_SOLICITA_PARCELAMENTO);
    TPLForceValidateEmpty(EDT_TBAS_FINALIZADORA_SAP);
    TPLForceValidateEmpty(EDT_TBAS_MEIO_VENDA);
    TPLForceValidateKeyExist(EDT_TBAS_ARQUIVO_CONTROLE_FK);
    TPLForceValidateTag(EDT_TBAS_ATIVO);
}

// Fills the fixed texts of the audit entry and takes the window title as the instance; the other
// members of info stay as the caller passed them.
bool TManFormaMKT::FillAuditInfo(TArchLogInfo &info)
{
    info.ObjectText = QStringLiteral("Forma Marketplace");
    info.Module = QStringLiteral("Faturamento");
    info.Instance = windowTitle();
    return true;
}

// Called by the AfterOpen and AfterPost handlers set in NFormCreate. The list depends on the
// record's code through the :tbas_codigo_pk parameter of SQL_UNIDADES, so without this call the
// marks of the former record would remain.
void TManFormaMKT::LoadUnidades()
{
    FUnitLinks.Reload();
}

// Adds no state test of its own; UpdateButtons keeps the store panel hidden outside state 1.
void TManFormaMKT::ToggleUnidade()
{
    FUnitLinks.Toggle();
}

void TManFormaMKT::BtnMarcarTodosClick()
{
    FUnitLinks.LinkAll();
}

void TManFormaMKT::BtnDesmarcarTodosClick()
{
    FUnitLinks.UnlinkAll();
}
