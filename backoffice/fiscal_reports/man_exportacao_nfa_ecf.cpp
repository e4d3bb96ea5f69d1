/*
 * Adds a choice of fiscal printers to the inherited export and passes the chosen codes to its
 * procedure. The constructor builds a query over printers, models and brands, wraps it in a key
 * provider and hands that to FEquipamento, which manages the choice on the selection panel.
 * InitSelection and ValidatePanel extend the base steps with that choice. When the inherited
 * Export runs, it calls EquipmentList, which turns the chosen keys into the procedure's parameter.
 */
#include "fiscal_reports/man_exportacao_nfa_ecf.h"

#include "core/common/nprocs.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Both joins are inner joins, so a printer without a matching model, or whose model has no
// matching brand, cannot be found by the lookup.
const QString SQL_EQUIP = QStringLiteral(
    "SELECT TFIS_EQUIPAMENTO_ECF.TFIS_EQUIPAMENTO_ECF_PK, TFIS_EQUIPAMENTO_ECF.TFIS_NUMERO_SERIE, "
    "TFIS_EQUIPAMENTO_ECF.TFIS_TIPO, TFIS_MARCA_EQUIPAMENTO_ECF.TFIS_DESCRICAO_MARCA, "
    "TFIS_MODELO_EQUIPAMENTO_ECF.TFIS_DESCRICAO_MODELO FROM TFIS_EQUIPAMENTO_ECF "
    "JOIN TFIS_MODELO_EQUIPAMENTO_ECF ON (TFIS_MODELO_EQUIPAMENTO_ECF.TFIS_MODELO_PK = "
    "TFIS_EQUIPAMENTO_ECF.TFIS_MODELO_FK) "
    "JOIN TFIS_MARCA_EQUIPAMENTO_ECF ON (TFIS_MARCA_EQUIPAMENTO_ECF.TFIS_MARCA_PK = "
    "TFIS_MODELO_EQUIPAMENTO_ECF.TFIS_MARCA_FK)");
const QString SNenhum = QStringLiteral("Nenhum Equipamento de ECF foi selecionado.");

} // namespace

TManExportacaoNFAECF::TManExportacaoNFAECF(QWidget *owner) : TManExportacaoNFA(owner)
{
    setObjectName(QStringLiteral("ManExportacaoNFAECF"));
    setWindowTitle(QStringLiteral("Exportação de Dados para Registro Eletrônico de Cupom Fiscal"));

    QS_CONSULTA_EQUIP_ECF =
        ManNamed(new TNQuery(nullptr, SQL_EQUIP, this), "QS_CONSULTA_EQUIP_ECF");
    // Each pair holds a column's qualified name and its caption. The field name is taken from the
    // first, and its ending sets the type: the name ending in "_PK" becomes an integer, the others
    // strings of 30.
    const std::pair<const char *, const char *> columns[] = {
        {"TFIS_EQUIPAMENTO_ECF.TFIS_EQUIPAMENTO_ECF_PK", "Código"},
        {"TFIS_EQUIPAMENTO_ECF.TFIS_NUMERO_SERIE", "No. de Série"},
        {"TFIS_EQUIPAMENTO_ECF.TFIS_TIPO", "Tipo"},
        {"TFIS_MARCA_EQUIPAMENTO_ECF.TFIS_DESCRICAO_MARCA", "Marca"},
        {"TFIS_MODELO_EQUIPAMENTO_ECF.TFIS_DESCRICAO_MODELO", "Modelo"}};
    for (const auto &[origin, caption] : columns) {
        const QString name = ExtractFieldName(QLatin1String(origin));
        TNField *f = QS_CONSULTA_EQUIP_ECF->AddField(
            name, name.endsWith(QLatin1String("_PK")) ? TNFieldType::Integer : TNFieldType::String,
            name.endsWith(QLatin1String("_PK")) ? 0 : 30);
        // The origin keeps the table name, which tells the columns of the three joined tables
        // apart.
        f->SetOrigin(QLatin1String(origin));
        // The captions contain accents, so they are decoded as UTF-8; the column names are plain
        // ASCII and can go through QLatin1String.
        f->SetDisplayLabel(QString::fromUtf8(caption));
    }
    KP_CONSULTA_EQUIP_ECF = ManNamed(new TNKeyProvider(this), "KP_CONSULTA_EQUIP_ECF");
    KP_CONSULTA_EQUIP_ECF->SetQuery(QS_CONSULTA_EQUIP_ECF);
    KP_CONSULTA_EQUIP_ECF->KeyList().Strings() = {
        QStringLiteral("0=TFIS_EQUIPAMENTO_ECF.TFIS_EQUIPAMENTO_ECF_PK")};
    KP_CONSULTA_EQUIP_ECF->SearchField = QStringLiteral("TFIS_EQUIPAMENTO_ECF_PK");
    KP_CONSULTA_EQUIP_ECF->InfoField = QStringLiteral("TFIS_NUMERO_SERIE");
    KP_CONSULTA_EQUIP_ECF->Caption = QStringLiteral("Consulta de Equipamentos de ECFs.");

    // The lookup must be complete by this point, since the choice receives it here. SNenhum is the
    // text for a choice left without any printer.
    ManKeyListChoice(
        this, FSelContent, FEquipamento,
        {.Names = {"LBL_SELECAO_EQUIPAMENTO", QStringLiteral("Seleção de Equipamento ECF"),
                   "EDT_SELECAO_EQUIPAMENTO", "PNL_EQUIPAMENTO", "LBL_EQUIPAMENTO",
                   QStringLiteral("Equipamento ECF"), "EDT_EQUIPAMENTO", "DBS_EQUIPAMENTOS"},
         .Lookup = KP_CONSULTA_EQUIP_ECF,
         .MaxLength = 5,
         .ListHeight = 120,
         .Shows = TTPLChoicePanel::Hide,
         .Clears = TTPLChoiceClears::List,
         .None = SNenhum});
}

void TManExportacaoNFAECF::InitSelection()
{
    // The base step comes first, so the inherited fields are filled before the printer choice gets
    // its tags.
    TManExportacaoNFA::InitSelection();
    FEquipamento.Init(DM_TAG->TAG_TIPO_SELECAO_M);
}

void TManExportacaoNFAECF::ValidatePanel(int panel)
{
    TManExportacaoNFA::ValidatePanel(panel);
    // The printer choice sits on the selection panel, so the other panels need only the base
    // checks. On panel 0 the unit and the period are checked before it.
    if (panel != 0)
        return;
    FEquipamento.Validate(this);
}

QString TManExportacaoNFAECF::EquipmentList()
{
    // The codes as numbers in SQL form: the procedure reads them as a list of integers.
    QStringList codes;
    const QString list = FEquipamento.List->GetValueList();
    // Empty parts are dropped, so "12,,7" gives the two codes 12 and 7. An empty list gives an
    // empty string, which the base class defines as no limit on the printers.
    for (const QString &code : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        codes << SQLNumber(code);
    return codes.join(QLatin1Char(','));
}
