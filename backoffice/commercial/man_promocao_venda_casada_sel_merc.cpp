#include "commercial/man_promocao_venda_casada_sel_merc.h"

#include "commercial/man_promocao_venda_casada.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/templates/tpl_mark_grids.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/nmercedit.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"
#include "ui/grids/ndbselection.h"
#include "ui/helpers/nprocsui.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const QString SQL_GRUPO = QStringLiteral(
    "SELECT TMER_GRUPO_MERCADORIA.TMER_GRUPO_MERCADORIA_PK, TMER_GRUPO_MERCADORIA.TMER_DESCRICAO "
    "FROM TMER_GRUPO_MERCADORIA");
const QString SQL_SUBGRUPO =
    QStringLiteral("SELECT TMER_SUBGRUPO_MERCADORIA.TMER_SUBGRUPO_MERCADORIA_PK, "
                   "TMER_SUBGRUPO_MERCADORIA.TMER_DESCRICAO FROM TMER_SUBGRUPO_MERCADORIA");
// Distinct values in a derived table, so that the lookup may order by its column.
const QString SQL_UNID_EXPEDICAO =
    QStringLiteral("SELECT EMB.TMER_QTDE_EMB_VENDA FROM (SELECT DISTINCT "
                   "TRIM_SCALE(TMER_MERCADORIA.TMER_QTDE_EMB_VENDA) AS TMER_QTDE_EMB_VENDA "
                   "FROM TMER_MERCADORIA WHERE TMER_MERCADORIA.TMER_QTDE_EMB_VENDA IS NOT NULL) "
                   "EMB");
const QString SQL_MERCADORIA =
    QStringLiteral("SELECT TMER_MERCADORIA.TMER_CODIGO_CALC, TMER_MERCADORIA.TMER_NOME, "
                   "TMER_MERCADORIA.TMER_REFERENCIA, TMER_MERCADORIA.TMER_CODIGO_PRI_PK, "
                   "TMER_MERCADORIA.TMER_CODIGO_SEC_PK FROM TMER_MERCADORIA WHERE 1 = 1");
const QString SQL_MERC_DIGITADAS = QStringLiteral(
    "SELECT ROW_NUMBER() OVER (ORDER BY R.REST_ORDEM) AS LINHA, R.REST_CODIGO_PRI_PK, "
    "R.REST_CODIGO_SEC_PK, M.TMER_CODIGO_CALC, M.TMER_CODIGO_BARRAS_UKN, M.TMER_NOME, "
    "M.TMER_REFERENCIA, M.TMER_UNIDADE_FISICA_FK, M.TMER_QTDE_EMB_VENDA "
    "FROM REST_ADM_PRECOS_SEL_MERC R JOIN TMER_MERCADORIA M "
    "ON M.TMER_CODIGO_PRI_PK = R.REST_CODIGO_PRI_PK AND M.TMER_CODIGO_SEC_PK = "
    "R.REST_CODIGO_SEC_PK ORDER BY R.REST_ORDEM");
// The result list: goods with a stock row, with the greatest description of the current
// (active, in its period) tie-in promotions that hold them.
const QString SQL_RESULTADO = QStringLiteral(
    "SELECT DISTINCT TMER_MERCADORIA.TMER_CODIGO_PRI_PK, TMER_MERCADORIA.TMER_CODIGO_SEC_PK, "
    "TMER_MERCADORIA.TMER_CODIGO_CALC, TMER_MERCADORIA.TMER_CODIGO_BARRAS_UKN, "
    "TMER_MERCADORIA.TMER_NOME, TMER_MERCADORIA.TMER_REFERENCIA, "
    "TMER_MERCADORIA.TMER_UNIDADE_FISICA_FK || ' C/ ' || "
    "TRIM_SCALE(TMER_MERCADORIA.TMER_QTDE_EMB_VENDA) AS UNID_EXPEDICAO, "
    "(SELECT MAX(P.TPED_DESCRICAO) FROM TPED_PROMOCAO_VDA_CASADA P "
    "JOIN TPED_PROM_VDA_CASADA_MERCS PM ON PM.TPED_PROMOCAO_CODIGO_FK_PK = "
    "P.TPED_CODIGO_PROMO_PK WHERE PM.TPED_CODIGO_PRI_FK_PK = TMER_MERCADORIA.TMER_CODIGO_PRI_PK "
    "AND PM.TPED_CODIGO_SEC_FK_PK = TMER_MERCADORIA.TMER_CODIGO_SEC_PK AND P.TPED_ATIVA = 'S' "
    "AND CURRENT_DATE BETWEEN P.TPED_DATA_INICIAL AND P.TPED_DATA_FINAL) AS PROMOCAO_ATUAL "
    "FROM TMER_MERCADORIA JOIN TMER_ESTOQUE "
    "ON TMER_ESTOQUE.TMER_CODIGO_PRI_FK_PK = TMER_MERCADORIA.TMER_CODIGO_PRI_PK "
    "AND TMER_ESTOQUE.TMER_CODIGO_SEC_FK_PK = TMER_MERCADORIA.TMER_CODIGO_SEC_PK WHERE 1 = 1");
const QString SQL_SELECIONADOS = QStringLiteral(
    "SELECT T.RLOG_CODIGO_PRI, T.RLOG_CODIGO_SEC, M.TMER_CODIGO_CALC, M.TMER_NOME, "
    "M.TMER_REFERENCIA, M.TMER_UNIDADE_FISICA_FK || ' C/ ' || TRIM_SCALE(M.TMER_QTDE_EMB_VENDA) "
    "AS UNID_EXPEDICAO FROM RLOG_AUDIT_SEL_MERC T JOIN TMER_MERCADORIA M "
    "ON M.TMER_CODIGO_PRI_PK = T.RLOG_CODIGO_PRI AND M.TMER_CODIGO_SEC_PK = T.RLOG_CODIGO_SEC "
    "ORDER BY M.TMER_CODIGO_CALC");

const QString SConfirmacao = QStringLiteral("Confirmação");
const QString SOrigem = QStringLiteral(" AND TMER_MERCADORIA.TMER_ORIGEM_MERCADORIA = ") +
                        QuoteSQL(QStringLiteral("S"));

TNKeyProvider *lookup(QObject *owner, const char *name, TNQuery *query, const QString &key,
                      const QString &info, const QString &caption)
{
    auto *p = ManNamed(new TNKeyProvider(owner), name);
    p->SetQuery(query);
    p->KeyList().Strings() = {QStringLiteral("0=") + query->Fields(0)->Origin()};
    p->SearchField = key;
    p->InfoField = info;
    p->Caption = caption;
    return p;
}

} // namespace

TManPromoVendaCasada_SelMerc::TManPromoVendaCasada_SelMerc(TManProVendaCasada *casada,
                                                           QWidget *owner)
    : TTPLModalDataForm(owner), FCasada(casada)
{
    setObjectName(QStringLiteral("ManPromoVendaCasada_SelMerc"));
    setWindowTitle(QStringLiteral("Promoção Venda Casada - Associação de Mercadorias"));
    SetTopBarCaption(windowTitle());

    TAG_SELECAO = ManNamed(new TNTagProvider(this), "TAG_SELECAO");
    TAG_SELECAO->SetCaption(QStringLiteral("Escolha sua opção"));
    TAG_SELECAO->TagList().Strings() = {QStringLiteral("T - Todos"),
                                        QStringLiteral("S - Selecionados"),
                                        QStringLiteral("E - Exceto")};

    QS_GRUPO = ManNamed(new TNQuery(nullptr, SQL_GRUPO, this), "QS_GRUPO");
    ManField(QS_GRUPO, "TMER_GRUPO_MERCADORIA_PK", TNFieldType::String, 3, QStringLiteral("Código"),
             "TMER_GRUPO_MERCADORIA.TMER_GRUPO_MERCADORIA_PK");
    ManField(QS_GRUPO, "TMER_DESCRICAO", TNFieldType::String, 30, QStringLiteral("Descrição"),
             "TMER_GRUPO_MERCADORIA.TMER_DESCRICAO");
    KP_GRUPO = lookup(this, "KP_GRUPO", QS_GRUPO, QStringLiteral("TMER_GRUPO_MERCADORIA_PK"),
                      QStringLiteral("TMER_DESCRICAO"),
                      QStringLiteral("Pesquisa de Grupos de Mercadorias"));
    QS_SUBGRUPO = ManNamed(new TNQuery(nullptr, SQL_SUBGRUPO, this), "QS_SUBGRUPO");
    ManField(QS_SUBGRUPO, "TMER_SUBGRUPO_MERCADORIA_PK", TNFieldType::String, 3,
             QStringLiteral("Código"), "TMER_SUBGRUPO_MERCADORIA.TMER_SUBGRUPO_MERCADORIA_PK");
    ManField(QS_SUBGRUPO, "TMER_DESCRICAO", TNFieldType::String, 30, QStringLiteral("Descrição"),
             "TMER_SUBGRUPO_MERCADORIA.TMER_DESCRICAO");
    KP_SUBGRUPO = lookup(
        this, "KP_SUBGRUPO", QS_SUBGRUPO, QStringLiteral("TMER_SUBGRUPO_MERCADORIA_PK"),
        QStringLiteral("TMER_DESCRICAO"), QStringLiteral("Pesquisa de Sub-Grupos de Mercadorias"));
    QS_UNID_EXPEDICAO =
        ManNamed(new TNQuery(nullptr, SQL_UNID_EXPEDICAO, this), "QS_UNID_EXPEDICAO");
    ManField(QS_UNID_EXPEDICAO, "TMER_QTDE_EMB_VENDA", TNFieldType::String, 16,
             QStringLiteral("Unid. Expedição"), "EMB.TMER_QTDE_EMB_VENDA");
    KP_UNID_EXPEDICAO =
        lookup(this, "KP_UNID_EXPEDICAO", QS_UNID_EXPEDICAO, QStringLiteral("TMER_QTDE_EMB_VENDA"),
               QString(), QStringLiteral("Pesquisa de unidades de expedição disponivel"));
    QS_MERCADORIA = ManNamed(new TNQuery(nullptr, SQL_MERCADORIA, this), "QS_MERCADORIA");
    ManField(QS_MERCADORIA, "TMER_CODIGO_CALC", TNFieldType::String, 13, QStringLiteral("Código"),
             "TMER_MERCADORIA.TMER_CODIGO_CALC");
    ManField(QS_MERCADORIA, "TMER_NOME", TNFieldType::String, 45, QStringLiteral("Descrição"),
             "TMER_MERCADORIA.TMER_NOME");
    ManField(QS_MERCADORIA, "TMER_REFERENCIA", TNFieldType::String, 20,
             QStringLiteral("Referência"), "TMER_MERCADORIA.TMER_REFERENCIA");
    ManField(QS_MERCADORIA, "TMER_CODIGO_PRI_PK", TNFieldType::Integer, 0, QString())
        ->SetVisible(false);
    ManField(QS_MERCADORIA, "TMER_CODIGO_SEC_PK", TNFieldType::Integer, 0, QString())
        ->SetVisible(false);
    KP_MERCADORIA = lookup(this, "KP_MERCADORIA", QS_MERCADORIA, QStringLiteral("TMER_CODIGO_CALC"),
                           QStringLiteral("TMER_NOME"), QStringLiteral("Consulta de Mercadorias"));
    KP_MERCADORIA->OnRequestSQL = [this](TNKeyProvider &, QString &sql) {
        auto list = [this](TNTagEdit *edit, TNDBSelection *selection,
                           const char *column) -> QString {
            const QString c = choice(edit);
            if ((c != QLatin1String("S") && c != QLatin1String("E")) || selection->IsEmpty())
                return QString();
            return QStringLiteral(" AND TMER_MERCADORIA.") + QLatin1String(column) +
                   (c == QLatin1String("S") ? QStringLiteral(" in (")
                                            : QStringLiteral(" not in (")) +
                   selection->GetValueList() + QLatin1Char(')');
        };
        sql = list(EDT_SELECAO_GRUPO, DBS_GRUPOS, "TMER_GRUPO_MERCADORIA_FK") +
              list(EDT_SELECAO_SUBGRUPO, DBS_SUBGRUPOS, "TMER_SUBGRUPO_MERCADORIA_FK") +
              list(EDT_SELECIONA_UNID_EXPEDICAO, DBS_CODIGO_UNID_EXPEDICAO, "TMER_QTDE_EMB_VENDA");
        if (!EDT_MERCADORIA->IsEmpty())
            sql += QStringLiteral(" AND TMER_MERCADORIA.TMER_CODIGO_PRI_PK = ") +
                   QString::number(EDT_MERCADORIA->GetCodeValue()) +
                   QStringLiteral(" AND TMER_MERCADORIA.TMER_CODIGO_SEC_PK = ") +
                   QString::number(EDT_MERCADORIA->GetCodeValue(true));
        sql += SOrigem;
    };

    // The goods' hidden two-part code and the code shown, first columns of the result lists.
    auto resultFields = [](TNQuery *q, const char *pri, const char *sec) {
        ManField(q, pri, TNFieldType::Integer, 0, QString())->SetVisible(false);
        ManField(q, sec, TNFieldType::Integer, 0, QString())->SetVisible(false);
        ManField(q, "TMER_CODIGO_CALC", TNFieldType::String, 13, QStringLiteral("Código"));
    };
    QRY_MERC_DIGITADAS =
        ManNamed(new TNQuery(nullptr, SQL_MERC_DIGITADAS, this), "QRY_MERC_DIGITADAS");
    ManField(QRY_MERC_DIGITADAS, "LINHA", TNFieldType::Integer, 0, QStringLiteral("Nº"));
    resultFields(QRY_MERC_DIGITADAS, "REST_CODIGO_PRI_PK", "REST_CODIGO_SEC_PK");
    ManField(QRY_MERC_DIGITADAS, "TMER_CODIGO_BARRAS_UKN", TNFieldType::String, 15,
             QStringLiteral("Cód.SAP/Barras"));
    ManField(QRY_MERC_DIGITADAS, "TMER_NOME", TNFieldType::String, 45, QStringLiteral("Descrição"));
    ManField(QRY_MERC_DIGITADAS, "TMER_REFERENCIA", TNFieldType::String, 20,
             QStringLiteral("Referência"));
    ManField(QRY_MERC_DIGITADAS, "TMER_UNIDADE_FISICA_FK", TNFieldType::String, 3,
             QStringLiteral("U.F."));
    ManField(QRY_MERC_DIGITADAS, "TMER_QTDE_EMB_VENDA", TNFieldType::Float, 0,
             QStringLiteral("Emb.Vda"))
        ->SetDisplayFormat(QStringLiteral(",0.000"));

    CDS_MERCADORIAS = ManNamed(new TNQuery(this), "CDS_MERCADORIAS");
    resultFields(CDS_MERCADORIAS, "TMER_CODIGO_PRI_PK", "TMER_CODIGO_SEC_PK");
    ManField(CDS_MERCADORIAS, "TMER_CODIGO_BARRAS_UKN", TNFieldType::String, 15,
             QStringLiteral("Cód.SAP/Barras"));
    ManField(CDS_MERCADORIAS, "TMER_NOME", TNFieldType::String, 45, QStringLiteral("Descrição"));
    ManField(CDS_MERCADORIAS, "TMER_REFERENCIA", TNFieldType::String, 20,
             QStringLiteral("Referência"));
    ManField(CDS_MERCADORIAS, "UNID_EXPEDICAO", TNFieldType::String, 20,
             QStringLiteral("Unid. Expedição"));
    ManField(CDS_MERCADORIAS, "PROMOCAO_ATUAL", TNFieldType::String, 50,
             QStringLiteral("Promoção Atual"));
    CDS_SELECIONADOS = ManNamed(new TNQuery(nullptr, SQL_SELECIONADOS, this), "CDS_SELECIONADOS");
    resultFields(CDS_SELECIONADOS, "RLOG_CODIGO_PRI", "RLOG_CODIGO_SEC");
    ManField(CDS_SELECIONADOS, "TMER_NOME", TNFieldType::String, 45, QStringLiteral("Descrição"));
    ManField(CDS_SELECIONADOS, "TMER_REFERENCIA", TNFieldType::String, 20,
             QStringLiteral("Referência"));
    ManField(CDS_SELECIONADOS, "UNID_EXPEDICAO", TNFieldType::String, 20,
             QStringLiteral("Unid. Expedição"));

    // Layout: header, filters, result list, work list, confirmation buttons.
    auto *client = static_cast<QVBoxLayout *>(FClientConteinerPanel->layout());
    auto *header = ManPanel(FClientConteinerPanel, "PNL_CABECALHO");
    auto *headerRow = new QHBoxLayout(header);
    headerRow->addWidget(ManLabel(header, "", QStringLiteral("Descrição")));
    LBL_DESCRICAO = ManLabel(header, "LBL_DESCRICAO", QString());
    headerRow->addWidget(LBL_DESCRICAO, 1);
    headerRow->addWidget(ManLabel(header, "", QStringLiteral("Sequência")));
    LBL_SEQUENCIA = ManLabel(header, "LBL_SEQUENCIA", QString());
    headerRow->addWidget(LBL_SEQUENCIA);
    client->addWidget(header);

    PNL_FILTROS = ManPanel(FClientConteinerPanel, "PNL_FILTROS");
    auto *filters = new QVBoxLayout(PNL_FILTROS);
    auto codePanel = [this](const char *panelName, const QString &caption, const char *editName,
                            TNKeyProvider *provider, const char *selectionName, TNKeyEdit *&edit) {
        auto *panel = ManPanel(PNL_FILTROS, panelName);
        auto *column = new QVBoxLayout(panel);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(ManLabel(panel, "", caption));
        edit = ManNamed(new TNKeyEdit(panel), editName);
        edit->SetKeyProvider(provider);
        edit->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
        edit->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
        column->addWidget(edit);
        auto *selection = ManNamed(new TNDBSelection(panel), selectionName);
        selection->SetKeyProvider(provider);
        selection->SetQuoteValue(true);
        selection->setMinimumHeight(80);
        // Leaving the code field adds the typed code to the selection.
        TNKeyEdit *typed = edit;
        edit->OnValidate = [this, typed, selection](QWidget *s) {
            if (typed->Text().trimmed().isEmpty())
                return;
            TPLForceValidateKeyExist(s);
            selection->AddKey(typed);
        };
        column->addWidget(selection);
        PNL_FILTROS->layout()->addWidget(panel);
        return std::make_pair(panel, selection);
    };
    EDT_ATIVO_VENDA = ManNotifyingChoiceEdit(
        this, PNL_FILTROS, "", QStringLiteral("Apenas Merc. Ativas para Venda"), "EDT_ATIVO_VENDA",
        DM_TAG ? DM_TAG->TAG_SIM_NAO : nullptr, TTPLChoiceCheck::ForceLetters);
    EDT_SELECAO_GRUPO =
        ManNotifyingChoiceEdit(this, PNL_FILTROS, "", QStringLiteral("Seleciona Grupo"),
                               "EDT_SELECAO_GRUPO", TAG_SELECAO, TTPLChoiceCheck::ForceLetters);
    std::tie(PNL_GRUPO, DBS_GRUPOS) =
        codePanel("PNL_GRUPO", QStringLiteral("Código do Grupo"), "EDT_CODIGO_GRUPO", KP_GRUPO,
                  "DBS_GRUPOS", EDT_CODIGO_GRUPO);
    EDT_SELECAO_SUBGRUPO =
        ManNotifyingChoiceEdit(this, PNL_FILTROS, "", QStringLiteral("Seleciona Sub-Grupo"),
                               "EDT_SELECAO_SUBGRUPO", TAG_SELECAO, TTPLChoiceCheck::ForceLetters);
    std::tie(PNL_SUBGRUPO, DBS_SUBGRUPOS) =
        codePanel("PNL_SUBGRUPO", QStringLiteral("Código do Sub-Grupo"), "EDT_CODIGO_SUBGRUPO",
                  KP_SUBGRUPO, "DBS_SUBGRUPOS", EDT_CODIGO_SUBGRUPO);
    EDT_SELECIONA_UNID_EXPEDICAO = ManNotifyingChoiceEdit(
        this, PNL_FILTROS, "", QStringLiteral("Seleciona Unidade Expedição"),
        "EDT_SELECIONA_UNID_EXPEDICAO", TAG_SELECAO, TTPLChoiceCheck::ForceLetters);
    std::tie(PNL_UNID_EXPEDICAO, DBS_CODIGO_UNID_EXPEDICAO) = codePanel(
        "PNL_UNID_EXPEDICAO", QStringLiteral("Unidade de Expedição"), "EDT_CODIGO_UNID_EXPEDICAO",
        KP_UNID_EXPEDICAO, "DBS_CODIGO_UNID_EXPEDICAO", EDT_CODIGO_UNID_EXPEDICAO);
    EDT_SELECAO_MERC =
        ManNotifyingChoiceEdit(this, PNL_FILTROS, "", QStringLiteral("Seleciona Mercadoria"),
                               "EDT_SELECAO_MERC", TAG_SELECAO, TTPLChoiceCheck::ForceLetters);
    PNL_MERCADORIA = ManPanel(PNL_FILTROS, "PNL_MERCADORIA");
    auto *goodsColumn = new QVBoxLayout(PNL_MERCADORIA);
    goodsColumn->setContentsMargins(0, 0, 0, 0);
    goodsColumn->addWidget(ManLabel(PNL_MERCADORIA, "", QStringLiteral("Mercadoria(s)")));
    EDT_MERCADORIA = ManNamed(new TNMercEdit(PNL_MERCADORIA), "EDT_MERCADORIA");
    EDT_MERCADORIA->SetKeyProvider(KP_MERCADORIA);
    EDT_MERCADORIA->SetAutoFormat(true);
    EDT_MERCADORIA->OnValidate = [this](QWidget *s) { ValidateMercadoria(s); };
    EDT_MERCADORIA->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
    EDT_MERCADORIA->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    goodsColumn->addWidget(EDT_MERCADORIA);
    GRD_MERC_DIGITADAS = ManNamed(new TNDBGrid(PNL_MERCADORIA), "GRD_MERC_DIGITADAS");
    GRD_MERC_DIGITADAS->SetDataSet(QRY_MERC_DIGITADAS);
    GRD_MERC_DIGITADAS->setMinimumHeight(80);
    GRD_MERC_DIGITADAS->installEventFilter(this);
    goodsColumn->addWidget(GRD_MERC_DIGITADAS);
    LBL_CONTADOR_MERC = ManLabel(PNL_MERCADORIA, "LBL_CONTADOR_MERC", QString());
    goodsColumn->addWidget(LBL_CONTADOR_MERC);
    filters->addWidget(PNL_MERCADORIA);
    PNL_FIM_FILTROS = ManNamed(new TTPLFocusStrip(PNL_FILTROS), "PNL_FIM_FILTROS");
    PNL_FIM_FILTROS->setFixedHeight(4);
    PNL_FIM_FILTROS->OnEnter = [this] { lastFilterPassed(); };
    filters->addWidget(PNL_FIM_FILTROS);
    client->addWidget(PNL_FILTROS);
    auto refreshTyped = [this] {
        const int rows = QRY_MERC_DIGITADAS->Active() ? QRY_MERC_DIGITADAS->RecordCount() : 0;
        LBL_CONTADOR_MERC->setText(QStringLiteral("Mercadoria ") +
                                   QString::number(rows ? QRY_MERC_DIGITADAS->RecNo() : 0) +
                                   QStringLiteral(" de ") + QString::number(rows));
    };
    connect(QRY_MERC_DIGITADAS, &TNQuery::rowsChanged, this, refreshTyped);
    QRY_MERC_DIGITADAS->AfterScroll = [refreshTyped](TNQuery &) { refreshTyped(); };

    auto *actions = ManPanel(FClientConteinerPanel, "PNL_ACOES_FILTRO");
    actions->setLayout(new QHBoxLayout);
    BTN_BUSCAR = ManButton(actions, "BTN_BUSCAR", QStringLiteral("&Buscar Mercadorias"),
                           [this] { Search(true); });
    BTN_LIMPAR_SELECAO = ManButton(actions, "BTN_LIMPAR_SELECAO", QStringLiteral("&Limpar Seleção"),
                                   [this] { ResetFilters(); });
    client->addWidget(actions);

    client->addWidget(ManLabel(FClientConteinerPanel, "LBL_MERCADORIAS_SELECIONADAS",
                               QStringLiteral("Mercadoria(s) Selecionada(s)")));
    GRD_MERCADORIAS = ManNamed(new TNDBGrid(FClientConteinerPanel), "GRD_MERCADORIAS");
    GRD_MERCADORIAS->SetDataSet(CDS_MERCADORIAS);
    GRD_MERCADORIAS->installEventFilter(this);
    GRD_MERCADORIAS->OnDrawColumnCell = [](TNCustomDBGrid &grid, TNGridDrawCell &cell) {
        TNQuery *q = grid.DataSet();
        const int field = q->FieldByName(QStringLiteral("PROMOCAO_ATUAL"))->Index();
        if (!q->RowValue(cell.Row, field).toString().isEmpty() && !cell.Selected)
            cell.BrushColor = Qt::red;
        TNCustomDBGrid::DefaultDrawColumnCell(cell);
    };
    GRD_MERCADORIAS->SetDefaultDrawing(false);
    client->addWidget(GRD_MERCADORIAS, 1);
    auto *resultBar = ManPanel(FClientConteinerPanel, "PNL_BOTOES_RESULTADO");
    resultBar->setLayout(new QHBoxLayout);
    LBL_STATUS_MERCADORIAS = ManLabel(resultBar, "LBL_STATUS_MERCADORIAS", QString());
    resultBar->layout()->addWidget(LBL_STATUS_MERCADORIAS);
    BTN_ADICIONAR = ManButton(resultBar, "BTN_ADICIONAR", QStringLiteral("Adicionar"),
                              [this] { AddCurrent(true); });
    BTN_TODOS = ManButton(resultBar, "BTN_TODOS", QStringLiteral("Todos"), [this] { AddAll(); });
    client->addWidget(resultBar);
    connect(GRD_MERCADORIAS, &QAbstractItemView::doubleClicked, this,
            [this] { AddCurrent(false); });

    client->addWidget(ManLabel(FClientConteinerPanel, "LBL_MERCADORIAS_ATUALIZAR",
                               QStringLiteral("Mercadoria(s) a atualizar")));
    GRD_SELECIONADOS = ManNamed(new TNDBGrid(FClientConteinerPanel), "GRD_SELECIONADOS");
    GRD_SELECIONADOS->SetDataSet(CDS_SELECIONADOS);
    GRD_SELECIONADOS->installEventFilter(this);
    client->addWidget(GRD_SELECIONADOS, 1);
    auto *workBar = ManPanel(FClientConteinerPanel, "PNL_BOTOES_SELECIONADOS");
    workBar->setLayout(new QHBoxLayout);
    LBL_STATUS_SELECIONADOS = ManLabel(workBar, "LBL_STATUS_SELECIONADOS", QString());
    workBar->layout()->addWidget(LBL_STATUS_SELECIONADOS);
    BTN_EXCLUIR =
        ManButton(workBar, "BTN_EXCLUIR", QStringLiteral("Excluir"), [this] { RemoveCurrent(); });
    BTN_LIMPAR =
        ManButton(workBar, "BTN_LIMPAR", QStringLiteral("Limpar"), [this] { RemoveAll(); });
    BTN_CONFIRMAR_ASSOCIACAO =
        ManButton(workBar, "BTN_CONFIRMAR_ASSOCIACAO", QStringLiteral("Confirm&ar Associação"),
                  [this] { Confirm(true); });
    BTN_CONFIRMAR_DESSASSOCIACAO =
        ManButton(workBar, "BTN_CONFIRMAR_DESSASSOCIACAO",
                  QStringLiteral("Confirmar De&ssassociação"), [this] { Confirm(false); });
    client->addWidget(workBar);
    for (TNQuery *q : {CDS_MERCADORIAS, CDS_SELECIONADOS}) {
        connect(q, &TNQuery::rowsChanged, this, [this] { UpdateButtons(); });
        q->AfterScroll = [this](TNQuery &) { UpdateButtons(); };
    }
}

void TManPromoVendaCasada_SelMerc::NFormCreate()
{
    TTPLModalDataForm::NFormCreate();
    FPromotionCode = FCasada->PromotionCode();
    LBL_DESCRICAO->setText(FCasada->PromotionDescription());
    LBL_SEQUENCIA->setText(QString::number(FPromotionCode));
    TInstanceUserInfo user;
    GetInstanceUserInfo(user);
    FUnitId = QString::number(user.UnitID);
    for (TNDBSelection *s : {DBS_GRUPOS, DBS_SUBGRUPOS, DBS_CODIGO_UNID_EXPEDICAO})
        s->Initialize();
    exec(QStringLiteral("Delete from rest_adm_precos_sel_merc"));
    reopenTypedGoods();
    ResetFilters();
}

QString TManPromoVendaCasada_SelMerc::choice(TNTagEdit *edit) const
{
    return edit->Text().trimmed().toUpper();
}

void TManPromoVendaCasada_SelMerc::exec(const QString &sql, const QVariantMap &params)
{
    TNSession &session = *GetDatabase();
    TNTransaction transaction(session);
    session.ExecSQL(sql, params);
    transaction.commit();
}

void TManPromoVendaCasada_SelMerc::ResetFilters()
{
    const bool transition = FInTransition;
    FInTransition = true;
    for (TNDBSelection *s : {DBS_GRUPOS, DBS_SUBGRUPOS, DBS_CODIGO_UNID_EXPEDICAO})
        s->Clear();
    EDT_ATIVO_VENDA->SetText(QStringLiteral("N"));
    for (TNTagEdit *e :
         {EDT_SELECAO_GRUPO, EDT_SELECAO_SUBGRUPO, EDT_SELECIONA_UNID_EXPEDICAO, EDT_SELECAO_MERC})
        e->SetText(QStringLiteral("T"));
    FInTransition = transition;
    CDS_MERCADORIAS->Close();
    UpdateButtons();
    LBL_STATUS_MERCADORIAS->setText(QStringLiteral("Total de Mercadorias Selecionadas: 0"));
    if (!CDS_SELECIONADOS->Active())
        LBL_STATUS_SELECIONADOS->setText(QStringLiteral("Total de Mercadorias p/ Associar: 0"));
}

void TManPromoVendaCasada_SelMerc::ControlChanged(QObject *sender)
{
    TTPLModalDataForm::ControlChanged(sender);
    const QList<std::pair<TNTagEdit *, TNPanel *>> panels{
        {EDT_SELECAO_GRUPO, PNL_GRUPO},
        {EDT_SELECAO_SUBGRUPO, PNL_SUBGRUPO},
        {EDT_SELECIONA_UNID_EXPEDICAO, PNL_UNID_EXPEDICAO},
        {EDT_SELECAO_MERC, PNL_MERCADORIA}};
    for (const auto &[edit, panel] : panels) {
        if (sender && sender != edit)
            continue;
        const QString c = choice(edit);
        ExpandPanels({panel}, c == QLatin1String("S") || c == QLatin1String("E"), true);
    }
}

void TManPromoVendaCasada_SelMerc::reopenTypedGoods()
{
    QRY_MERC_DIGITADAS->Close();
    QRY_MERC_DIGITADAS->Open();
    QRY_MERC_DIGITADAS->Last();
}

void TManPromoVendaCasada_SelMerc::ValidateMercadoria(QWidget *edit)
{
    if (EDT_MERCADORIA->IsEmpty())
        return;
    TPLForceValidateKeyExist(edit);
    const int primary = EDT_MERCADORIA->GetCodeValue();
    const int secondary = EDT_MERCADORIA->GetCodeValue(true);
    RaiseValidationIf(
        QStringLiteral("Mercadoria já selecionada! Verifique."),
        QRY_MERC_DIGITADAS->Locate(QStringLiteral("REST_CODIGO_PRI_PK;REST_CODIGO_SEC_PK"),
                                   QVariantList{primary, secondary}),
        edit);
    QString promotionUnits, goodsUnits;
    FCasada->GetPromotionUnits(promotionUnits);
    FCasada->GetGoodsUnits(primary, secondary, goodsUnits);
    RaiseValidationIf(
        QStringLiteral("A mercadoria precisa estar vinculada a todas as lojas selecionadas!") +
            QStringLiteral("\r\r Lojas Selecionadas ") + promotionUnits +
            QStringLiteral("\r Vínculo Mercadoria ") + goodsUnits,
        !FCasada->CoversUnits(promotionUnits, goodsUnits), edit);
    bool stored = true;
    try {
        exec(QStringLiteral("Insert into rest_adm_precos_sel_merc (rest_codigo_pri_pk, "
                            "rest_codigo_sec_pk) VALUES (:PRI, :SEC)"),
             {{QStringLiteral("PRI"), primary}, {QStringLiteral("SEC"), secondary}});
    } catch (const std::exception &) {
        stored = false;
    }
    RaiseValidationIf(
        QStringLiteral("Não foi possível atualizar seleção de mercadorias! Tente novamente."),
        !stored, edit);
    EDT_MERCADORIA->SetText(QString());
    EDT_MERCADORIA->KeepFocus();
    reopenTypedGoods();
}

void TManPromoVendaCasada_SelMerc::DeleteTypedGoods()
{
    if (!QRY_MERC_DIGITADAS->Active() || QRY_MERC_DIGITADAS->IsEmpty())
        return;
    bool done = true;
    try {
        exec(QStringLiteral("Delete from rest_adm_precos_sel_merc WHERE REST_CODIGO_PRI_PK = :PRI "
                            "AND REST_CODIGO_SEC_PK = :SEC"),
             {{QStringLiteral("PRI"),
               QRY_MERC_DIGITADAS->FieldByName(QStringLiteral("REST_CODIGO_PRI_PK"))->Value()},
              {QStringLiteral("SEC"),
               QRY_MERC_DIGITADAS->FieldByName(QStringLiteral("REST_CODIGO_SEC_PK"))->Value()}});
    } catch (const std::exception &) {
        done = false;
    }
    reopenTypedGoods();
    RaiseValidationIf(QStringLiteral("Não foi possível atualizar seleção! Tente novamente."), !done,
                      GRD_MERC_DIGITADAS);
}

void TManPromoVendaCasada_SelMerc::Search(bool requested)
{
    TPLForceValidateTag(EDT_ATIVO_VENDA);
    struct Check
    {
        TNTagEdit *choice;
        bool empty;
        QWidget *focus;
        QString message;
    };
    const Check checks[] = {
        {EDT_SELECAO_GRUPO, DBS_GRUPOS->IsEmpty(), EDT_CODIGO_GRUPO,
         QStringLiteral("Nenhum Grupo de Mercadoria foi Selecionado.")},
        {EDT_SELECAO_SUBGRUPO, DBS_SUBGRUPOS->IsEmpty(), EDT_CODIGO_SUBGRUPO,
         QStringLiteral("Nenhum SubGrupo de Mercadoria foi Selecionado.")},
        {EDT_SELECIONA_UNID_EXPEDICAO, DBS_CODIGO_UNID_EXPEDICAO->IsEmpty(),
         EDT_CODIGO_UNID_EXPEDICAO,
         QStringLiteral("Nenhuma Unidade de Expedição de Mercadoria foi Selecionada.")},
        {EDT_SELECAO_MERC, !QRY_MERC_DIGITADAS->Active() || QRY_MERC_DIGITADAS->IsEmpty(),
         EDT_MERCADORIA, QStringLiteral("Nenhuma Mercadoria foi selecionada.")},
    };
    for (const Check &c : checks) {
        TPLForceValidateTag(c.choice);
        RaiseValidationIf(c.message, choice(c.choice) != QLatin1String("T") && c.empty, c.focus);
    }
    FSearchRequested = requested;
    RefreshLists();
    const bool empty = CDS_MERCADORIAS->IsEmpty();
    if (FSearchRequested) {
        FSearchRequested = false;
        RaiseValidationIf(QStringLiteral("Não existem dados para seleção realizada."), empty,
                          EDT_ATIVO_VENDA);
    }
}

QString TManPromoVendaCasada_SelMerc::ResultSQL()
{
    QString sql = SQL_RESULTADO;
    if (choice(EDT_ATIVO_VENDA) == QLatin1String("S"))
        sql +=
            QStringLiteral(" AND TMER_ESTOQUE.TMER_ATIVO_VENDA = ") + QuoteSQL(QStringLiteral("S"));
    sql += SOrigem;
    sql += QStringLiteral(" AND  (SELECT COUNT(*) FROM RLOG_AUDIT_SEL_MERC T where "
                          " t.rlog_codigo_pri = tmer_estoque.tmer_codigo_pri_fk_pk and "
                          "t.rlog_codigo_sec = tmer_estoque.tmer_codigo_sec_fk_pk) = 0");
    auto in = [this](TNTagEdit *edit, const char *mode, TNDBSelection *selection,
                     const QString &column) -> QString {
        if (choice(edit) != QLatin1String(mode) || selection->IsEmpty())
            return QString();
        return QStringLiteral(" AND TMER_MERCADORIA.") + column +
               (QLatin1String(mode) == QLatin1String("S") ? QStringLiteral(" IN ( ")
                                                          : QStringLiteral(" NOT IN ( ")) +
               selection->GetValueList() + QLatin1Char(')');
    };
    for (const char *mode : {"S", "E"}) {
        sql += in(EDT_SELECAO_GRUPO, mode, DBS_GRUPOS, QStringLiteral("TMER_GRUPO_MERCADORIA_FK"));
        sql += in(EDT_SELECAO_SUBGRUPO, mode, DBS_SUBGRUPOS,
                  QStringLiteral("TMER_SUBGRUPO_MERCADORIA_FK"));
        sql += in(EDT_SELECIONA_UNID_EXPEDICAO, mode, DBS_CODIGO_UNID_EXPEDICAO,
                  QStringLiteral("TMER_QTDE_EMB_VENDA"));
    }
    const QString goods = choice(EDT_SELECAO_MERC);
    if (goods == QLatin1String("S") || goods == QLatin1String("E"))
        sql += QStringLiteral(" AND (select count(*) from rest_adm_precos_sel_merc s where "
                              "s.rest_codigo_pri_pk = TMER_MERCADORIA.TMER_CODIGO_PRI_PK and "
                              "s.rest_codigo_sec_pk = TMER_MERCADORIA.TMER_CODIGO_SEC_PK) ") +
               (goods == QLatin1String("S") ? QStringLiteral("> 0 ") : QStringLiteral("= 0 "));
    return sql;
}

void TManPromoVendaCasada_SelMerc::RefreshLists()
{
    const int row = CDS_MERCADORIAS->Active() ? CDS_MERCADORIAS->RecNo() : 0;
    CDS_MERCADORIAS->Close();
    CDS_MERCADORIAS->SetSQL(ResultSQL() + QStringLiteral(" ORDER BY TMER_CODIGO_CALC"));
    CDS_MERCADORIAS->Open();
    if (row > 0 && !CDS_MERCADORIAS->IsEmpty())
        CDS_MERCADORIAS->SetRecNo(qMin(row, CDS_MERCADORIAS->RecordCount()));
    CDS_SELECIONADOS->Close();
    CDS_SELECIONADOS->Open();
    UpdateButtons();
}

void TManPromoVendaCasada_SelMerc::AddCurrent(bool checkPromotion)
{
    if (!CDS_MERCADORIAS->Active() || CDS_MERCADORIAS->IsEmpty())
        return;
    RaiseValidationIf(
        QStringLiteral("Esta mercadoria já está associada a uma promoção."),
        checkPromotion &&
            !CDS_MERCADORIAS->FieldByName(QStringLiteral("PROMOCAO_ATUAL"))->AsString().isEmpty(),
        GRD_MERCADORIAS);
    Wait.Show(QStringLiteral("Transferindo mercadoria..."), false);
    try {
        exec(QStringLiteral("Insert into rlog_audit_sel_merc (rlog_codigo_pri, rlog_codigo_sec) "
                            "values (:PRI, :SEC) ON CONFLICT DO NOTHING"),
             {{QStringLiteral("PRI"),
               CDS_MERCADORIAS->FieldByName(QStringLiteral("TMER_CODIGO_PRI_PK"))->Value()},
              {QStringLiteral("SEC"),
               CDS_MERCADORIAS->FieldByName(QStringLiteral("TMER_CODIGO_SEC_PK"))->Value()}});
        RefreshLists();
    } catch (...) {
        Wait.Hide();
        throw;
    }
    Wait.Hide();
}

void TManPromoVendaCasada_SelMerc::AddAll()
{
    if (!CDS_MERCADORIAS->Active() || CDS_MERCADORIAS->IsEmpty())
        return;
    Wait.Show(QStringLiteral("Transferindo mercadorias..."), false);
    try {
        // One statement over the list's own query: the rows without a current promotion.
        exec(QStringLiteral("INSERT INTO RLOG_AUDIT_SEL_MERC (RLOG_CODIGO_PRI, RLOG_CODIGO_SEC) "
                            "SELECT R.TMER_CODIGO_PRI_PK, R.TMER_CODIGO_SEC_PK FROM (") +
             CDS_MERCADORIAS->SQL() +
             QStringLiteral(") R WHERE R.PROMOCAO_ATUAL IS NULL ON CONFLICT DO NOTHING"));
        RefreshLists();
    } catch (...) {
        Wait.Hide();
        throw;
    }
    Wait.Hide();
}

void TManPromoVendaCasada_SelMerc::RemoveCurrent()
{
    if (!CDS_SELECIONADOS->Active() || CDS_SELECIONADOS->IsEmpty())
        return;
    exec(QStringLiteral("delete from rlog_audit_sel_merc where rlog_codigo_pri = :PRI and "
                        "rlog_codigo_sec = :SEC"),
         {{QStringLiteral("PRI"),
           CDS_SELECIONADOS->FieldByName(QStringLiteral("RLOG_CODIGO_PRI"))->Value()},
          {QStringLiteral("SEC"),
           CDS_SELECIONADOS->FieldByName(QStringLiteral("RLOG_CODIGO_SEC"))->Value()}});
    RefreshLists();
}

void TManPromoVendaCasada_SelMerc::RemoveAll()
{
    exec(QStringLiteral("delete from rlog_audit_sel_merc"));
    RefreshLists();
}

void TManPromoVendaCasada_SelMerc::Confirm(bool associate)
{
    if (ShowDialog(associate ? QStringLiteral("Confirma Associação das mercadorias?")
                             : QStringLiteral("Confirma dessassociação das mercadorias?"),
                   SConfirmacao, doYesNo, diQuestion, dbNo) != drYes)
        return;
    Wait.Show(associate ? QStringLiteral("Associando Mercadorias...")
                        : QStringLiteral("Dessassociando Mercadorias..."),
              false);
    QString message;
    try {
        message = FCasada->CallPromotion(associate ? QStringLiteral("D") : QStringLiteral("E"),
                                         FUnitId.toInt());
    } catch (...) {
        Wait.Hide();
        SetModalResult(2);
        throw;
    }
    Wait.Hide();
    SetModalResult(1);
    RaiseValidationIf(message, message != QLatin1String("OK"), nullptr);
}

void TManPromoVendaCasada_SelMerc::UpdateButtons()
{
    const bool results = CDS_MERCADORIAS->Active() && !CDS_MERCADORIAS->IsEmpty();
    const bool work = CDS_SELECIONADOS->Active() && !CDS_SELECIONADOS->IsEmpty();
    BTN_BUSCAR->setEnabled(!results);
    PNL_FILTROS->setEnabled(!results);
    for (TNSpeedButton *b : {BTN_LIMPAR_SELECAO, BTN_ADICIONAR, BTN_TODOS})
        b->setEnabled(results);
    for (TNSpeedButton *b :
         {BTN_CONFIRMAR_ASSOCIACAO, BTN_CONFIRMAR_DESSASSOCIACAO, BTN_EXCLUIR, BTN_LIMPAR})
        b->setEnabled(work);
    if (CDS_MERCADORIAS->Active())
        LBL_STATUS_MERCADORIAS->setText(QStringLiteral("Mercadorias ") +
                                        QString::number(results ? CDS_MERCADORIAS->RecNo() : 0) +
                                        QStringLiteral(" de ") +
                                        QString::number(CDS_MERCADORIAS->RecordCount()));
    if (CDS_SELECIONADOS->Active())
        LBL_STATUS_SELECIONADOS->setText(
            QStringLiteral("Mercadorias ") + QString::number(work ? CDS_SELECIONADOS->RecNo() : 0) +
            QStringLiteral(" de ") + QString::number(CDS_SELECIONADOS->RecordCount()) +
            QStringLiteral(" a Associar."));
}

void TManPromoVendaCasada_SelMerc::lastFilterPassed()
{
    if (FInTransition || !LastKeyAdvances())
        return;
    if (ShowDialog(QStringLiteral("Confirma busca de mercadorias?"), QStringLiteral("Responda"),
                   doYesNo, diQuestion, dbNo) == drYes)
        Search(true);
    else
        FocusControlSafely(EDT_SELECAO_GRUPO);
}

bool TManPromoVendaCasada_SelMerc::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (watched == GRD_MERCADORIAS && key == Qt::Key_Space) {
            AddCurrent(false);
            return true;
        }
        if (watched == GRD_SELECIONADOS && key == Qt::Key_Delete) {
            RemoveCurrent();
            return true;
        }
        if (watched == GRD_MERC_DIGITADAS && key == Qt::Key_Delete) {
            DeleteTypedGoods();
            return true;
        }
    }
    return TTPLModalDataForm::eventFilter(watched, event);
}
