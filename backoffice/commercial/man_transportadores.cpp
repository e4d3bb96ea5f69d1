/*
 * Lets a user look up, create, edit and validate one carrier of a unit, and link that carrier to
 * other units. The constructor builds the record query, the lookup queries and the edits bound to
 * them, then NFormCreate hooks the steps that run on insert and post. SearchRecord opens the
 * record by unit and code, and from there the person type decides how the document is masked,
 * labelled and checked. Validation depends on order: the postal code supplies the state (FCepUF)
 * against which the state registration is tested. Links to units are written by a stored
 * procedure, not by the record query, and the list of units is reloaded after each successful
 * change.
 */
#include "commercial/man_transportadores.h"

#include "core/db/ncolumns.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_search.h"
#include "shell/modules/dm_system.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_mark_grids.h"
#include "shell/utils/zemorautils.h"
#include "ui/edits/cnpjmask.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"
#include "ui/helpers/nprocsui.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// One list drives the SELECT, the field definitions and the update columns of the record query.
// The constructor picks each field's type from its name, so a column added here must fit those
// naming rules or get its own case there.
const char *const Columns[] = {"TBAS_UNIDADE_FK_PK",
                               "TBAS_TRANSPORTADOR_PK",
                               "TBAS_NOME",
                               "TBAS_ENDERECO",
                               "TBAS_BAIRRO",
                               "TBAS_CIDADE_CEP_FK",
                               "TBAS_FONE_DDD",
                               "TBAS_FONE_PREFIXO",
                               "TBAS_FONE_FINAL",
                               "TBAS_CONTATO",
                               "TBAS_CNPJ_CPF",
                               "TBAS_TIPO_PESSOA",
                               "TBAS_INSCR_ESTADUAL",
                               "TBAS_TAXA_FRETE",
                               "TBAS_TAXA_REDESPACHO",
                               "TBAS_TAXA_CONHECIMENTO",
                               "TBAS_TAXA_ICMS_OUTROS_ESTADOS",
                               "TBAS_TAXA_ICMS_ESTADO",
                               "TBAS_TAXA_ADVALOREN",
                               "TBAS_FORNECEDOR_FKN"};
// Rate columns set to 0 on insert and bound to disabled edits. Each name must also stand in
// Columns, since the record query has fields for those columns alone.
const char *const Rates[] = {"TBAS_TAXA_FRETE",        "TBAS_TAXA_REDESPACHO",
                             "TBAS_TAXA_CONHECIMENTO", "TBAS_TAXA_ICMS_OUTROS_ESTADOS",
                             "TBAS_TAXA_ICMS_ESTADO",  "TBAS_TAXA_ADVALOREN"};

QStringList columns()
{
    QStringList list;
    for (const char *c : Columns)
        list << QLatin1String(c);
    return list;
}

// The inner join leaves out carriers whose postal code has no row in TLOC_CIDADE_CEP, so such a
// carrier does not show up in this lookup although its record can still be opened by code.
const QString SQL_QS_TRANSPORTADOR = QStringLiteral(
    "SELECT TBAS_TRANSPORTADOR.TBAS_UNIDADE_FK_PK, TBAS_TRANSPORTADOR.TBAS_TRANSPORTADOR_PK, "
    "TBAS_TRANSPORTADOR.TBAS_NOME, TBAS_TRANSPORTADOR.TBAS_CIDADE_CEP_FK, "
    "TLOC_CIDADE_CEP.TLOC_NOME, TBAS_TRANSPORTADOR.TBAS_CNPJ_CPF FROM TBAS_TRANSPORTADOR "
    "JOIN TLOC_CIDADE_CEP ON TLOC_CIDADE_CEP.TLOC_CIDADE_CEP_PK = "
    "TBAS_TRANSPORTADOR.TBAS_CIDADE_CEP_FK WHERE TBAS_TRANSPORTADOR.TBAS_UNIDADE_FK_PK = "
    ":UNIDADE");
// Lists the documents of a whole unit, the record on screen included. That is why the duplicate
// check is skipped while the document is unchanged.
const QString SQL_QS_CNPJ_CPF =
    QStringLiteral("SELECT TBAS_CNPJ_CPF FROM TBAS_TRANSPORTADOR WHERE TBAS_UNIDADE_FK_PK = "
                   ":UNIDADE");
// Exempt carriers share the same text, so they are kept out of the duplicate search. Rows with a
// null registration drop out too, because a comparison with null is not true.
const QString SQL_QS_INSCRICAO =
    QStringLiteral("SELECT TBAS_INSCR_ESTADUAL FROM TBAS_TRANSPORTADOR WHERE "
                   "TBAS_UNIDADE_FK_PK = :UNIDADE AND TBAS_INSCR_ESTADUAL <> 'ISENTO'");
// ATIVO tells whether the carrier code exists in each unit. ToggleUnidade compares it with the
// literal '[X]', so both places must change together. Units without a TLOJA_SAP row, or with a
// null ASSINATURA there, are not listed.
const QString SQL_UNIDADES = QStringLiteral(
    "SELECT CASE WHEN EXISTS (SELECT 1 FROM TBAS_TRANSPORTADOR T WHERE "
    "T.TBAS_UNIDADE_FK_PK = U.TUND_UNIDADE_PK AND T.TBAS_TRANSPORTADOR_PK = :CODIGO) "
    "THEN '[X]' ELSE '[ ]' END AS ATIVO, U.TUND_UNIDADE_PK AS COD, U.TUND_FANTASIA, U.TUND_CNPJ, "
    "S.LOJA_SAP_PK FROM TUND_UNIDADE U JOIN TLOJA_SAP S ON S.LOJA_ZEMORA_UK = U.TUND_UNIDADE_PK "
    "WHERE S.ASSINATURA IS NOT NULL");

const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção");
const QString SCnpjInvalido = QStringLiteral("CNPJ inválido!");
const QString SCpfInvalido = QStringLiteral("CPF inválido!");
const QString SIEInvalida = QStringLiteral("Inscrição Estadual inválida para a UF atual.");
// ApplyPersonType writes this value for a natural person and ValidateInscricao exempts it from the
// duplicate check. It must match the literal in SQL_QS_INSCRICAO.
const QString SIsento = QStringLiteral("ISENTO");

// Adds a scrollable tab and returns the inner widget that receives the controls. The tab page
// itself is the scroll area, so callers that later look the tab up by indexOf or compare widgets
// need the pointer handed back through box.
QWidget *pageClient(QTabWidget *pages, const QString &caption, QScrollArea **box = nullptr)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto *client = new QWidget;
    // The layout is set before setWidget, as QScrollArea requires: a layout added afterwards would
    // leave the contents invisible.
    client->setLayout(new QVBoxLayout);
    scroll->setWidget(client);
    pages->addTab(scroll, caption);
    if (box)
        *box = scroll;
    return client;
}

} // namespace

// Queries and key providers are created before the edits that receive them, and the record query
// gets its fields before any edit is bound to it.
TManTransportadores::TManTransportadores(QWidget *owner) : TTPLManPageForm(owner)
{
    setObjectName(QStringLiteral("ManTransportadores"));
    setWindowTitle(QStringLiteral("Manutenção de Transportadores"));

    // SearchRecord passes its values as a list, unit first and code second, so the two parameters
    // must keep this order in the text.
    FQM_->SetSQL(QStringLiteral("SELECT ") + columns().join(QStringLiteral(", ")) +
                 QStringLiteral(" FROM TBAS_TRANSPORTADOR WHERE TBAS_UNIDADE_FK_PK = :UNIDADE "
                                "AND TBAS_TRANSPORTADOR_PK = :CODIGO"));
    for (const char *c : Columns) {
        const QString name = QLatin1String(c);
        TNFieldType type = TNFieldType::String;
        int size = 0;
        // The prefix is tested before the suffixes. TBAS_TAXA_FRETE becomes Currency,
        // TBAS_UNIDADE_FK_PK and TBAS_FORNECEDOR_FKN become Integer, and TBAS_CIDADE_CEP_FK
        // matches neither suffix and stays a String of 40, as postal codes are text here.
        if (name.startsWith(QLatin1String("TBAS_TAXA_")))
            type = TNFieldType::Currency;
        else if (name.endsWith(QLatin1String("_PK")) || name.endsWith(QLatin1String("_FKN")))
            type = TNFieldType::Integer;
        else
            size = 40;
        TNField *f = FQM_->AddField(name, type, size);
        f->SetOrigin(QStringLiteral("TBAS_TRANSPORTADOR.") + name);
        // The freight rate is shown as an amount, the other rates as percentages.
        if (name == QLatin1String("TBAS_TAXA_FRETE"))
            f->SetDisplayFormat(QStringLiteral(",0.00"));
        else if (type == TNFieldType::Currency)
            f->SetDisplayFormat(QStringLiteral("0.00%"));
    }
    // Unit and code together identify a row, since the same carrier code can exist in several
    // units.
    FUpdateQM = ColumnUpdates(
        QStringLiteral("TBAS_TRANSPORTADOR"), columns(),
        {QStringLiteral("TBAS_UNIDADE_FK_PK"), QStringLiteral("TBAS_TRANSPORTADOR_PK")});
    FKM->KeyList().Strings() = {QStringLiteral("0=TBAS_TRANSPORTADOR.TBAS_TRANSPORTADOR_PK")};

    // The carrier lookup of the search panel follows the unit typed there. Text that is not a
    // number gives 0, because toInt returns 0 on failure.
    auto unitParams = [this](TNKeyProvider &, TNQuery &q) {
        q.SetParam(QStringLiteral("UNIDADE"), FEditUnit->Text().trimmed().toInt());
    };
    // The duplicate lookups follow the record's own unit instead, which for a new carrier is the
    // unit of the login and may differ from the one in the search panel.
    auto recordUnitParams = [this](TNKeyProvider &, TNQuery &q) {
        q.SetParam(QStringLiteral("UNIDADE"), recordUnit());
    };
    QS_TRANSPORTADOR =
        ManNamed(new TNQuery(nullptr, SQL_QS_TRANSPORTADOR, this), "QS_TRANSPORTADOR");
    ManField(QS_TRANSPORTADOR, "TBAS_UNIDADE_FK_PK", TNFieldType::Integer, 0,
             QStringLiteral("Unidade"), "TBAS_TRANSPORTADOR.TBAS_UNIDADE_FK_PK");
    ManField(QS_TRANSPORTADOR, "TBAS_TRANSPORTADOR_PK", TNFieldType::Integer, 0,
             QStringLiteral("Transportador"), "TBAS_TRANSPORTADOR.TBAS_TRANSPORTADOR_PK");
    ManField(QS_TRANSPORTADOR, "TBAS_NOME", TNFieldType::String, 40, QStringLiteral("Nome"),
             "TBAS_TRANSPORTADOR.TBAS_NOME");
    ManField(QS_TRANSPORTADOR, "TBAS_CIDADE_CEP_FK", TNFieldType::String, 40, QStringLiteral("CEP"),
             "TBAS_TRANSPORTADOR.TBAS_CIDADE_CEP_FK");
    ManField(QS_TRANSPORTADOR, "TLOC_NOME", TNFieldType::String, 40,
             QStringLiteral("Nome da Cidade"), "TLOC_CIDADE_CEP.TLOC_NOME");
    ManField(QS_TRANSPORTADOR, "TBAS_CNPJ_CPF", TNFieldType::String, 40,
             QStringLiteral("Documento"), "TBAS_TRANSPORTADOR.TBAS_CNPJ_CPF");
    KP_TRANSPORTADOR = ManNamed(new TNKeyProvider(this), "KP_TRANSPORTADOR");
    KP_TRANSPORTADOR->SetQuery(QS_TRANSPORTADOR);
    KP_TRANSPORTADOR->KeyList().Strings() = {
        QStringLiteral("0=TBAS_TRANSPORTADOR.TBAS_TRANSPORTADOR_PK"),
        QStringLiteral("1=TBAS_TRANSPORTADOR.TBAS_NOME")};
    KP_TRANSPORTADOR->SearchField = QStringLiteral("TBAS_TRANSPORTADOR_PK");
    KP_TRANSPORTADOR->InfoField = QStringLiteral("TBAS_NOME");
    KP_TRANSPORTADOR->Caption = QStringLiteral("Consulta de Transportadores");
    KP_TRANSPORTADOR->OnSetParams = unitParams;

    KP_CIDADE_CEP = NewCepLookup(this, DM_SEARCH ? DM_SEARCH->QRY_CIDADE_CEP : nullptr, false);

    QS_CNPJ_CPF = ManNamed(new TNQuery(nullptr, SQL_QS_CNPJ_CPF, this), "QS_CNPJ_CPF");
    QS_CNPJ_CPF->AddField(QStringLiteral("TBAS_CNPJ_CPF"), TNFieldType::String, 15)
        ->SetOrigin(QStringLiteral("TBAS_TRANSPORTADOR.TBAS_CNPJ_CPF"));
    KP_CNPJ_CPF = ManNamed(new TNKeyProvider(this), "KP_CNPJ_CPF");
    KP_CNPJ_CPF->SetQuery(QS_CNPJ_CPF);
    KP_CNPJ_CPF->KeyList().Strings() = {QStringLiteral("0=TBAS_TRANSPORTADOR.TBAS_CNPJ_CPF")};
    KP_CNPJ_CPF->SearchField = QStringLiteral("TBAS_CNPJ_CPF");
    KP_CNPJ_CPF->OnSetParams = recordUnitParams;

    QS_INSCRICAO_ESTADUAL =
        ManNamed(new TNQuery(nullptr, SQL_QS_INSCRICAO, this), "QS_INSCRICAO_ESTADUAL");
    QS_INSCRICAO_ESTADUAL->AddField(QStringLiteral("TBAS_INSCR_ESTADUAL"), TNFieldType::String, 20)
        ->SetOrigin(QStringLiteral("TBAS_TRANSPORTADOR.TBAS_INSCR_ESTADUAL"));
    KP_INSCRICAO_ESTADUAL = ManNamed(new TNKeyProvider(this), "KP_INSCRICAO_ESTADUAL");
    KP_INSCRICAO_ESTADUAL->SetQuery(QS_INSCRICAO_ESTADUAL);
    KP_INSCRICAO_ESTADUAL->KeyList().Strings() = {
        QStringLiteral("0=TBAS_TRANSPORTADOR.TBAS_INSCR_ESTADUAL")};
    KP_INSCRICAO_ESTADUAL->SearchField = QStringLiteral("TBAS_INSCR_ESTADUAL");
    KP_INSCRICAO_ESTADUAL->OnSetParams = recordUnitParams;

    QRY_UNIDADES = ManNamed(new TNQuery(nullptr, SQL_UNIDADES, this), "QRY_UNIDADES");
    auto unit = [this](const char *name, TNFieldType type, int size, const QString &caption) {
        QRY_UNIDADES->AddField(QLatin1String(name), type, size)->SetDisplayLabel(caption);
    };
    // These names must match the column aliases of SQL_UNIDADES. ATIVO comes first, and the click
    // and space handlers act on column 0.
    unit("ATIVO", TNFieldType::String, 3, QStringLiteral("Ativo"));
    unit("COD", TNFieldType::Integer, 0, QStringLiteral("Unidade"));
    unit("TUND_FANTASIA", TNFieldType::String, 60, QStringLiteral("Fantasia"));
    unit("TUND_CNPJ", TNFieldType::String, 14, QStringLiteral("CNPJ"));
    unit("LOJA_SAP_PK", TNFieldType::Integer, 0, QStringLiteral("SAP"));

    // Search panel: the template's unit edit, then the carrier.
    EDT_CONSULTA_TRANSPORTADOR = ManSearchKeyEdit(*this, FSearchPanel, "LBL_CONSULTA_TRANSPORTADOR",
                                                  QStringLiteral("Informar Transportador"),
                                                  "EDT_CONSULTA_TRANSPORTADOR", KP_TRANSPORTADOR);
    // Five characters allow codes up to 99999, well within an int.
    EDT_CONSULTA_TRANSPORTADOR->SetMaxLength(5);
    EDT_CONSULTA_TRANSPORTADOR->OnKeyPress = [this](QWidget *s, QChar &k) {
        TPLKeyFilterNumber(s, k);
    };

    // Page "Seção (A)".
    FPageControl->setTabText(0, QStringLiteral("Seção (A)"));
    QWidget *a = FScrollBox0->widget();
    FManEditUnit->SetDataSet(FQM_);
    FManEditUnit->SetDataField(QStringLiteral("TBAS_UNIDADE_FK_PK"));
    TTPLEditBuilder edits(*this, FQM_);
    // This helper holds edits by reference and is valid only while the constructor runs. The
    // validation handler it installs captures just the form, so it can outlive the helper.
    auto text = [this, a, &edits](const char *name, const char *field, const QString &caption,
                                  bool required) {
        TNDBEdit *e = edits.Bind(a, new TNDBEdit(a), name, field, ManLabel(a, "", caption));
        if (required)
            e->OnValidate = [this](QWidget *s) { TPLValidateEmpty(s); };
        return e;
    };
    EDT_TBAS_TRANSPORTADOR_PK =
        text("EDT_TBAS_TRANSPORTADOR_PK", "TBAS_TRANSPORTADOR_PK", QStringLiteral("Código"), false);
    LBL_TBAS_NOME = ManLabel(a, "LBL_TBAS_NOME", QStringLiteral("Razão Social"));
    EDT_TBAS_NOME = edits.Bind(a, new TNDBEdit(a), "EDT_TBAS_NOME", "TBAS_NOME", LBL_TBAS_NOME);
    EDT_TBAS_NOME->OnValidate = [this](QWidget *s) { TPLValidateEmpty(s); };
    EDT_TBAS_ENDERECO =
        text("EDT_TBAS_ENDERECO", "TBAS_ENDERECO", QStringLiteral("Endereço"), true);
    EDT_TBAS_BAIRRO = text("EDT_TBAS_BAIRRO", "TBAS_BAIRRO", QStringLiteral("Bairro"), true);
    EDT_TBAS_CIDADE_CEP_FK =
        edits.Bind(a, new TNKeyDBEdit(a), "EDT_TBAS_CIDADE_CEP_FK", "TBAS_CIDADE_CEP_FK",
                   ManLabel(a, "", QStringLiteral("CEP")));
    EDT_TBAS_CIDADE_CEP_FK->SetKeyProvider(KP_CIDADE_CEP);
    EDT_TBAS_CIDADE_CEP_FK->OnValidate = [this](QWidget *s) { ValidateCEP(s); };
    EDT_TBAS_CIDADE_CEP_FK->OnRequestInfo = [this](QWidget *s) { CEPRequestInfo(s); };
    EDT_TBAS_CIDADE_CEP_FK->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
    EDT_TBAS_FONE_DDD = text("EDT_TBAS_FONE_DDD", "TBAS_FONE_DDD", QStringLiteral("DDD"), true);
    EDT_TBAS_FONE_PREFIXO =
        text("EDT_TBAS_FONE_PREFIXO", "TBAS_FONE_PREFIXO", QStringLiteral("Prefixo"), true);
    EDT_TBAS_FONE_FINAL =
        text("EDT_TBAS_FONE_FINAL", "TBAS_FONE_FINAL", QStringLiteral("Final"), true);
    EDT_TBAS_CONTATO = text("EDT_TBAS_CONTATO", "TBAS_CONTATO", QStringLiteral("Contato"), true);
    EDT_TBAS_TIPO_PESSOA =
        edits.Bind(a, new TNTagDBEdit(a), "EDT_TBAS_TIPO_PESSOA", "TBAS_TIPO_PESSOA",
                   ManLabel(a, "", QStringLiteral("Tipo Pessoa")));
    if (DM_TAG)
        EDT_TBAS_TIPO_PESSOA->SetTagProvider(DM_TAG->TAG_TIPO_PESSOA);
    EDT_TBAS_TIPO_PESSOA->OnValidate = [this](QWidget *s) { TPLValidateTag(s); };
    EDT_TBAS_TIPO_PESSOA->OnButtonClick = [this](QWidget *s) { TPLTagSelect(s); };
    EDT_TBAS_TIPO_PESSOA->OnRequestInfo = [this](QWidget *s) { TPLTagRequestInfo(s); };
    // textEdited is emitted when the user types, not on setText, so showing a stored record does
    // not wipe its document and registration.
    connect(EDT_TBAS_TIPO_PESSOA, &QLineEdit::textEdited, this, [this] { ApplyPersonType(true); });
    LBL_TBAS_CNPJ_CPF = ManLabel(a, "LBL_TBAS_CNPJ_CPF", QStringLiteral("CNPJ"));
    EDT_TBAS_CNPJ_CPF =
        edits.Bind(a, new TNKeyDBEdit(a), "EDT_TBAS_CNPJ_CPF", "TBAS_CNPJ_CPF", LBL_TBAS_CNPJ_CPF);
    EDT_TBAS_CNPJ_CPF->SetKeyProvider(KP_CNPJ_CPF);
    // The provider serves the duplicate check in ValidateDocumento, so no browse button is
    // offered.
    EDT_TBAS_CNPJ_CPF->SetButtonVisible(false);
    EDT_TBAS_CNPJ_CPF->OnValidate = [this](QWidget *s) { ValidateDocumento(s); };
    EDT_TBAS_INSCR_ESTADUAL =
        edits.Bind(a, new TNKeyDBEdit(a), "EDT_TBAS_INSCR_ESTADUAL", "TBAS_INSCR_ESTADUAL",
                   ManLabel(a, "", QStringLiteral("Inscrição Estadual")));
    EDT_TBAS_INSCR_ESTADUAL->SetKeyProvider(KP_INSCRICAO_ESTADUAL);
    EDT_TBAS_INSCR_ESTADUAL->SetButtonVisible(false);
    EDT_TBAS_INSCR_ESTADUAL->OnValidate = [this](QWidget *s) { ValidateInscricao(s); };
    // Typed letters are stored in upper case, which the comparisons with "J", "F" and "ISENTO" in
    // the database rely on. The person type is upper-cased again wherever it is read from the
    // edit.
    for (TNLineEdit *e : std::initializer_list<TNLineEdit *>{
             EDT_TBAS_NOME, EDT_TBAS_ENDERECO, EDT_TBAS_BAIRRO, EDT_TBAS_CONTATO,
             EDT_TBAS_INSCR_ESTADUAL, EDT_TBAS_TIPO_PESSOA})
        e->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    PNL_FORNECEDOR = ManPanel(a, "PNL_FORNECEDOR");
    PNL_FORNECEDOR->setLayout(new QVBoxLayout);
    EDT_TBAS_FORNECEDOR_FKN = edits.Bind(
        PNL_FORNECEDOR, new TNDBEdit(PNL_FORNECEDOR), "EDT_TBAS_FORNECEDOR_FKN",
        "TBAS_FORNECEDOR_FKN",
        ManLabel(PNL_FORNECEDOR, "", QStringLiteral("Fornecedor para o Contas a Pagar")));
    a->layout()->addWidget(PNL_FORNECEDOR);

    // Page "Seção (B)": the rates, never shown nor edited here.
    QScrollArea *boxB = nullptr;
    QWidget *b = pageClient(FPageControl, QStringLiteral("Seção (B)"), &boxB);
    TAB_SECAO_B = boxB;
    // The column name doubles as widget name, field name and label. UpdateButtons keeps the tab
    // hidden.
    for (const char *rate : Rates) {
        auto *e =
            edits.Bind(b, new TNFloatDBEdit(b), rate, rate, ManLabel(b, "", QLatin1String(rate)));
        e->setEnabled(false);
        RateEdits << e;
    }
    BindScrollBoxExit(boxB);

    // Page "Unidades Associadas".
    QScrollArea *boxU = nullptr;
    QWidget *u = pageClient(FPageControl, QStringLiteral("Unidades Associadas"), &boxU);
    TAB_UNIDADES = boxU;
    GRid_Unidades = ManNamed(new TNDBGrid(u), "GRid_Unidades");
    GRid_Unidades->SetDataSet(QRY_UNIDADES);
    GRid_Unidades->SetSortByTitle(true);
    GRid_Unidades->installEventFilter(this);
    u->layout()->addWidget(GRid_Unidades);
    // A click toggles the link only in the mark column; elsewhere it just selects the row.
    connect(GRid_Unidades, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() == 0)
            ToggleUnidade();
    });
    connect(FPageControl, &QTabWidget::currentChanged, this, [this](int index) {
        if (FPageControl->widget(index) == TAB_UNIDADES)
            LoadUnidades();
    });
}

// UnitScoped is set before the template's own creation runs, so that the setting is already in
// place there.
void TManTransportadores::NFormCreate()
{
    Settings().UnitScoped = true;
    TTPLManPageForm::NFormCreate();
    // A new carrier: rates 0; the store of the login, before the template generates the code.
    FMan.After(&TNQuery::AfterInsert, FHandlers.Guard([](TNQuery &q) {
        for (const char *rate : Rates)
            q.FieldByName(QLatin1String(rate))->SetValue(0);
    }));
    // The unit is assigned on insert only, since it is part of the key of an existing row. With
    // login unit 3 and 5 typed in the search panel, a new carrier is stored under 3.
    FMan.Before(&TNQuery::BeforePost, FHandlers.Guard([this](TNQuery &q) {
        if (q.State() == TNDataSetState::Insert)
            q.FieldByName(QStringLiteral("TBAS_UNIDADE_FK_PK"))->SetValue(recordUnit());
    }));
    // The list is reloaded before the procedure runs, because CallCadTransportador takes
    // PI_UNIDADE from the current row of that list.
    FMan.After(&TNQuery::AfterPost, FHandlers.Guard([this](TNQuery &) {
        LoadUnidades();
        CallCadTransportador(QStringLiteral("A"));
    }));
}

// Gives the unit that the duplicate checks, the insert and the stored procedure work with, or 0
// while no record is open. The cast is needed because GetInstanceUserInfo is not const while this
// method is.
int TManTransportadores::recordUnit() const
{
    if (!FQM_->Active())
        return 0;
    // A new carrier is stored under the store of the login.
    if (FQM_->State() == TNDataSetState::Insert) {
        TInstanceUserInfo info;
        const_cast<TManTransportadores *>(this)->GetInstanceUserInfo(info);
        return info.UnitID;
    }
    return FQM_->FieldByName(QStringLiteral("TBAS_UNIDADE_FK_PK"))->AsInteger();
}

int TManTransportadores::carrierCode() const
{
    return FQM_->Active() ? FQM_->FieldByName(QStringLiteral("TBAS_TRANSPORTADOR_PK"))->AsInteger()
                          : 0;
}

// An empty or non-numeric code leaves ok false, and the short circuit then skips opening the
// query. Both that case and a failed open report the same message on the carrier edit. The person
// type is applied last because it reads the edit filled by the opened record.
void TManTransportadores::SearchRecord()
{
    TTPLManPageForm::SearchRecord();
    bool ok = false;
    const int code = EDT_CONSULTA_TRANSPORTADOR->Text().trimmed().toInt(&ok);
    const QVariantList params{FEditUnit->Text().trimmed().toInt(), code};
    RaiseValidationIf(SNaoAbriu, !ok || !OpenQuery(*FQM_, params), EDT_CONSULTA_TRANSPORTADOR);
    ApplyPersonType(false);
}

// Adapts mask, labels and hint to the person type. clearValues is true only when the user has
// typed a new type; loading a record or changing mode passes false so that stored values survive.
// FApplyingType stops the field changes made here from entering the method again. A type other
// than "J" or "F" gets the CNPJ mask but leaves the labels as they were.
void TManTransportadores::ApplyPersonType(bool clearValues)
{
    if (!FQM_->Active() || FApplyingType)
        return;
    FApplyingType = true;
    const QString type = EDT_TBAS_TIPO_PESSOA->Text().trimmed().toUpper();
    const bool editing = FQM_->IsEditing();
    // The document is checked as a CNPJ unless the type reads "F": so is it typed.
    EDT_TBAS_CNPJ_CPF->SetMask(DocumentEditMask(type == QLatin1String("F")));
    if (type == QLatin1String("J") || type == QLatin1String("F")) {
        const bool legal = type == QLatin1String("J");
        EDT_TBAS_CNPJ_CPF->setToolTip(legal ? QStringLiteral("Digite o CNPJ do transportador")
                                            : QStringLiteral("Digite o CPF do transportador"));
        LBL_TBAS_CNPJ_CPF->setText(legal ? QStringLiteral("CNPJ") : QStringLiteral("CPF"));
        LBL_TBAS_NOME->setText(legal ? QStringLiteral("Razão Social") : QStringLiteral("Nome"));
        // A document of one type is meaningless for the other, so it is cleared. Going from "J" to
        // "F" empties the document and sets the registration to "ISENTO"; going back to "J"
        // empties both.
        if (clearValues && editing) {
            FQM_->FieldByName(QStringLiteral("TBAS_CNPJ_CPF"))->SetValue(QVariant());
            FQM_->FieldByName(QStringLiteral("TBAS_INSCR_ESTADUAL"))
                ->SetValue(legal ? QVariant() : QVariant(SIsento));
        }
    }
    // Writes the trimmed, upper-cased type to the field, so a typed "j" is held as "J".
    if (clearValues && editing)
        FQM_->FieldByName(QStringLiteral("TBAS_TIPO_PESSOA"))->SetValue(type);
    FApplyingType = false;
}

// Tells whether the document needs the duplicate check. Without this test, saving an untouched
// record would find its own row in QS_CNPJ_CPF and be refused. A new record always counts as
// changed.
bool TManTransportadores::documentChanged() const
{
    if (FQM_->State() == TNDataSetState::Insert)
        return true;
    return EDT_TBAS_CNPJ_CPF->Text().trimmed() !=
           FQM_->FieldByName(QStringLiteral("TBAS_CNPJ_CPF"))->OldValue().toString().trimmed();
}

// Runs the duplicate check first, then the number check. Anything but "F", an empty type included,
// is tested as a CNPJ, in step with the mask chosen by ApplyPersonType.
void TManTransportadores::ValidateDocumento(QWidget *edit)
{
    const QString document = EDT_TBAS_CNPJ_CPF->Text().trimmed();
    if (documentChanged())
        TPLForceValidateKeyUnique(edit);
    if (EDT_TBAS_TIPO_PESSOA->Text().trimmed().toUpper() != QLatin1String("F"))
        RaiseValidationIf(SCnpjInvalido, !IsValidCNPJ(document), edit);
    else
        RaiseValidationIf(SCpfInvalido, !IsValidCPF(document), edit);
}

void TManTransportadores::ValidateInscricao(QWidget *edit)
{
    const QString registration = EDT_TBAS_INSCR_ESTADUAL->Text().trimmed();
    // FCepUF comes from the postal code, so that code has to be resolved before this check.
    RaiseValidationIf(SIEInvalida, !IsValidIE(registration, FCepUF), edit);
    // A repeated registration is refused within the record's store ("ISENTO" excepted).
    const QString old =
        FQM_->FieldByName(QStringLiteral("TBAS_INSCR_ESTADUAL"))->OldValue().toString().trimmed();
    // As with the document, an unchanged registration is skipped so that the record does not clash
    // with itself.
    if (registration.compare(SIsento, Qt::CaseInsensitive) != 0 &&
        (FQM_->State() == TNDataSetState::Insert || registration != old))
        TPLForceValidateKeyUnique(edit);
}

// Besides filling in the postal code's details on screen, this keeps its state in FCepUF for
// ValidateInscricao. FCepUF is replaced only when CompleteCEP succeeds.
void TManTransportadores::CEPRequestInfo(QWidget *edit)
{
    if (!DM_SEARCH)
        return;
    DM_SEARCH->CEPRequestInfo(edit);
    TInfoCidadeCEP info;
    if (DM_SEARCH->CompleteCEP(EDT_TBAS_CIDADE_CEP_FK->Text().trimmed(), info))
        FCepUF = info.UF;
}

// The code must exist before its details are requested; the request then refreshes FCepUF even if
// the user never left the edit.
void TManTransportadores::ValidateCEP(QWidget *edit)
{
    TPLForceValidateKeyExist(edit);
    CEPRequestInfo(edit);
}

// Repeats the edits' checks for the whole first page, so fields the user never visited are
// covered. Only page 0 has input to check.
void TManTransportadores::ValidatePage(TNQuery *dataSet, int pageIndex)
{
    TTPLManPageForm::ValidatePage(dataSet, pageIndex);
    if (pageIndex != 0)
        return;
    for (QWidget *e :
         std::initializer_list<QWidget *>{EDT_TBAS_NOME, EDT_TBAS_ENDERECO, EDT_TBAS_BAIRRO})
        TPLForceValidateEmpty(e);
    // Must precede ValidateInscricao, which tests the registration against the state found here.
    ValidateCEP(EDT_TBAS_CIDADE_CEP_FK);
    for (QWidget *e : std::initializer_list<QWidget *>{EDT_TBAS_FONE_DDD, EDT_TBAS_FONE_PREFIXO,
                                                       EDT_TBAS_FONE_FINAL, EDT_TBAS_CONTATO})
        TPLForceValidateEmpty(e);
    // The type is checked before the document because it decides between the CNPJ and CPF rules.
    TPLForceValidateTag(EDT_TBAS_TIPO_PESSOA);
    ValidateDocumento(EDT_TBAS_CNPJ_CPF);
    ValidateInscricao(EDT_TBAS_INSCR_ESTADUAL);
}

// The mask and labels are set again after the template has switched mode, since the record on
// screen may have changed. Passing false keeps its values.
void TManTransportadores::SetMode(quint8 mode)
{
    TTPLManPageForm::SetMode(mode);
    ApplyPersonType(false);
    ExpandPanels({FManUnitPanel, PNL_FORNECEDOR}, false, false);
}

// The units tab is shown, and its list loaded, only in state 1, the one in which ToggleUnidade
// accepts a change. A carrier still being edited may have no stored code to link.
void TManTransportadores::UpdateButtons()
{
    TTPLManPageForm::UpdateButtons();
    FPrintButton->setEnabled(false);
    const bool browse = GetState() == 1;
    FPageControl->setTabVisible(FPageControl->indexOf(TAB_SECAO_B), false);
    const int units = FPageControl->indexOf(TAB_UNIDADES);
    if (FPageControl->isTabVisible(units) != browse)
        FPageControl->setTabVisible(units, browse);
    if (browse)
        LoadUnidades();
}

bool TManTransportadores::FillAuditInfo(TArchLogInfo &info)
{
    info.ObjectText = QStringLiteral("MANUTENÇÃO DE TRANSPORTADORES");
    info.Module = QStringLiteral("Controle");
    info.Instance = windowTitle();
    return true;
}

// The query is closed first so that the new code takes effect on opening. With no record open the
// code is 0. Reopening loses the current row, so callers that need it must restore it.
void TManTransportadores::LoadUnidades()
{
    QRY_UNIDADES->Close();
    QRY_UNIDADES->SetParam(QStringLiteral("CODIGO"), carrierCode());
    QRY_UNIDADES->Open();
}

// Runs the procedure in its own transaction and returns its result text, which ToggleUnidade
// compares with "OK". The kinds sent are "A" after a post, "I" to link a unit and "D" to unlink
// it. Unit and code of origin come from the record on screen.
QString TManTransportadores::CallCadTransportador(const QString &kind)
{
    TNSession &session = *GetDatabase();
    TNStoredProc proc(session, QStringLiteral("PGER_CAD_TRANSPORTADOR"));
    proc.SetParam(QStringLiteral("PI_TIPO"), kind);
    proc.SetParam(QStringLiteral("PI_UNIDADE_ORI"), recordUnit());
    // The target unit is the current row of the list, so the right row must be current before the
    // call. A closed or empty list sends null.
    proc.SetParam(QStringLiteral("PI_UNIDADE"),
                  QRY_UNIDADES->Active() && !QRY_UNIDADES->IsEmpty()
                      ? QVariant(QRY_UNIDADES->FieldByName(QStringLiteral("COD"))->AsInteger())
                      : QVariant());
    proc.SetParam(QStringLiteral("PI_COD_TRANS"), carrierCode());
    proc.SetParam(QStringLiteral("PI_USUARIO"), DM_SYSTEM ? DM_SYSTEM->Connection.UserID : 0);
    TNTransaction transaction(session);
    proc.ExecProc();
    transaction.commit();
    return proc.ParamValue(QStringLiteral("PO_RESULT")).toString();
}

// Links or unlinks the carrier for the row clicked. The row number is saved before
// MayChangeRecord, which comes last in the test because it has side effects on the list.
void TManTransportadores::ToggleUnidade()
{
    const int row = GRid_Unidades->currentIndex().row();
    if (GetState() != 1 || !QRY_UNIDADES->Active() || QRY_UNIDADES->IsEmpty() || !MayChangeRecord())
        return;
    // The check refreshes the buttons, which reloads the list: back to the row clicked.
    if (row >= 0 && row < QRY_UNIDADES->RecordCount())
        GRid_Unidades->setCurrentIndex(GRid_Unidades->model()->index(row, 0));
    // Read only once the clicked row is current again, since both the mark and the unit sent to
    // the procedure come from it. If row 4 shows '[ ]', "I" is sent and the reloaded list shows
    // the new state.
    const bool marked =
        QRY_UNIDADES->FieldByName(QStringLiteral("ATIVO"))->AsString() == QLatin1String("[X]");
    const QString result = CallCadTransportador(marked ? QStringLiteral("D") : QStringLiteral("I"));
    if (result == QLatin1String("OK"))
        LoadUnidades();
    else
        ShowDialog(result, QString(), doOk, diInformation, dbOk);
    // The reload moved the current row, so the selection is put back to let the user go on from
    // there. The bounds test covers a list that came back shorter.
    if (row >= 0 && row < QRY_UNIDADES->RecordCount())
        GRid_Unidades->setCurrentIndex(GRid_Unidades->model()->index(row, 0));
}

// Makes the space bar act like a click on the mark column. Returning true keeps the key from the
// grid's own handling. With no current cell the column is -1, so nothing is toggled.
bool TManTransportadores::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == GRid_Unidades && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space &&
        GRid_Unidades->currentIndex().column() == 0) {
        ToggleUnidade();
        return true;
    }
    return TTPLManPageForm::eventFilter(watched, event);
}
