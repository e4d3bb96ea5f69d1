/*
 * Assigns a supplier, a DOTZ promotion or both to a set of goods, or removes the promotion, in two
 * stages. BtnSelecionarClick stores the marked units, has PEST_APLICA_FILTRO_DOTZ apply the
 * filters and shows the rows of REST_FILTRO_DOTZ. The two association buttons, enabled only when
 * that selection found rows, then go through associate to PEST_ASSOCIA_FORNECEDOR_DOTZ. That call
 * carries the target and an action letter but no filter, so filters or units changed after the
 * last selection have no effect until the selection is made again.
 */
#include "commercial/man_associacao_fornecedor_promocao_dotz.h"

#include "commercial/promocao_criterio.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"
#include "ui/grids/ndbselection.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const QString SQL_FORNECEDOR = QStringLiteral(
    "SELECT TFOR_FORNECEDOR.TFOR_FORNECEDOR_PK, TFOR_FORNECEDOR.TFOR_NOME_RAZAO, "
    "TFOR_FORNECEDOR.TFOR_FANTASIA, TFOR_FORNECEDOR.TFOR_NUM_DOCUMENTO FROM TFOR_FORNECEDOR");
const QString SQL_PROMOCAO = QStringLiteral(
    "SELECT TMER_PROMOCAO_DOTZ.TMER_PROMOCAO_DOTZ_PK, TMER_PROMOCAO_DOTZ.TMER_DESCRICAO FROM "
    "TMER_PROMOCAO_DOTZ");
// Only units joined to a TLOJA_SAP row with ASSINATURA filled are offered for marking.
const QString SQL_UNIDADES = QStringLiteral(
    "SELECT TUND_UNIDADE.TUND_UNIDADE_PK, TUND_UNIDADE.TUND_FANTASIA, TUND_UNIDADE.TUND_CNPJ "
    "FROM TUND_UNIDADE JOIN TLOJA_SAP ON TLOJA_SAP.LOJA_ZEMORA_UK = TUND_UNIDADE.TUND_UNIDADE_PK "
    "WHERE TLOJA_SAP.ASSINATURA IS NOT NULL ORDER BY TUND_UNIDADE.TUND_UNIDADE_PK");
// Reads the result table without a condition, so it shows what the filter procedure left there;
// BtnSelecionarClick reopens it after each run.
const QString SQL_FILTRO = QStringLiteral(
    "SELECT REST_UNIDADE, REST_CODIGO, REST_CODIGO_SAP, REST_NOME, REST_FORNECEDOR, "
    "REST_NOME_FORN, REST_PROMOCAO, REST_NOME_PROMOCAO FROM REST_FILTRO_DOTZ ORDER BY "
    "REST_CODIGO");

// The mark is both the text shown and the state tested: ToggleUnit and BtnSelecionarClick compare
// it exactly. Both texts are 5 characters long, the size of the SEL field, so a longer mark would
// need a larger field.
const QString SMarcado = QStringLiteral("[ X ]");
const QString SDesmarcado = QStringLiteral("[   ]");
const QString SAtencao = QStringLiteral("Atenção");
const QString SNaoCadastrado = QStringLiteral("O código informado não foi cadastrado.");

// Accepts qualified and plain names. "TFOR_FORNECEDOR.TFOR_FANTASIA" becomes the field
// TFOR_FANTASIA with the full name as origin, while "REST_NOME" keeps its name and gets no origin.
TNField *addField(TNQuery &q, const char *origin, TNFieldType type, int size, const QString &label)
{
    const QString full = QLatin1String(origin);
    const QString name = full.contains(QLatin1Char('.')) ? full.section(QLatin1Char('.'), 1) : full;
    TNField *f = q.AddField(name, type, size);
    if (full.contains(QLatin1Char('.')))
        f->SetOrigin(full);
    f->SetDisplayLabel(label);
    return f;
}

} // namespace

TManAssociacaoFornecedorPromocaoDOTZ::TManAssociacaoFornecedorPromocaoDOTZ(QWidget *owner)
    : TTPLDataForm(owner)
{
    setObjectName(QStringLiteral("ManAssociacaoFornecedorPromocaoDOTZ"));
    setWindowTitle(QStringLiteral("Associação de Mercadorias a Fornecedor/Promoção DOTZ"));

    auto provider = [this](const char *name, TNQuery *query, const QStringList &keys,
                           const char *search, const char *info, const QString &caption) {
        return ManLookup(this, name, query, keys, QLatin1String(search), QLatin1String(info),
                         caption);
    };
    // Made without a session, like the promotion query; NFormCreate connects the form's queries
    // through BindSessionQueries.
    QRY_FORNECEDOR = ManNamed(new TNQuery(nullptr, SQL_FORNECEDOR, this), "QRY_FORNECEDOR");
    addField(*QRY_FORNECEDOR, "TFOR_FORNECEDOR.TFOR_FORNECEDOR_PK", TNFieldType::LargeInt, 0,
             QStringLiteral("Código"));
    addField(*QRY_FORNECEDOR, "TFOR_FORNECEDOR.TFOR_NOME_RAZAO", TNFieldType::String, 50,
             QStringLiteral("Razão Social"));
    addField(*QRY_FORNECEDOR, "TFOR_FORNECEDOR.TFOR_FANTASIA", TNFieldType::String, 30,
             QStringLiteral("Fantasia"));
    addField(*QRY_FORNECEDOR, "TFOR_FORNECEDOR.TFOR_NUM_DOCUMENTO", TNFieldType::String, 15,
             QStringLiteral("CNPJ"));
    // Shared by two edits: the target supplier at the top and the supplier filter. A change to
    // this lookup affects both, and the promotion lookup is shared in the same way.
    KP_FORNECEDOR =
        provider("KP_FORNECEDOR", QRY_FORNECEDOR,
                 {QStringLiteral("0=TFOR_FORNECEDOR.TFOR_FORNECEDOR_PK"),
                  QStringLiteral("1=TFOR_FORNECEDOR.TFOR_NOME_RAZAO"),
                  QStringLiteral("2=TFOR_FORNECEDOR.TFOR_FANTASIA"),
                  QStringLiteral("3=TFOR_FORNECEDOR.TFOR_NUM_DOCUMENTO")},
                 "TFOR_FORNECEDOR_PK", "TFOR_NOME_RAZAO", QStringLiteral("Consulta de Fornecedor"));
    QRY_PROMOCAO_DOTZ = ManNamed(new TNQuery(nullptr, SQL_PROMOCAO, this), "QRY_PROMOCAO_DOTZ");
    addField(*QRY_PROMOCAO_DOTZ, "TMER_PROMOCAO_DOTZ.TMER_PROMOCAO_DOTZ_PK", TNFieldType::Integer,
             0, QStringLiteral("Código"));
    addField(*QRY_PROMOCAO_DOTZ, "TMER_PROMOCAO_DOTZ.TMER_DESCRICAO", TNFieldType::String, 30,
             QStringLiteral("Descrição"));
    KP_PROMOCAO_DOTZ = provider("KP_PROMOCAO_DOTZ", QRY_PROMOCAO_DOTZ,
                                {QStringLiteral("0=TMER_PROMOCAO_DOTZ.TMER_PROMOCAO_DOTZ_PK"),
                                 QStringLiteral("1=TMER_PROMOCAO_DOTZ.TMER_DESCRICAO")},
                                "TMER_PROMOCAO_DOTZ_PK", "TMER_DESCRICAO",
                                QStringLiteral("Consulta de Promoção DOTZ"));
    KP_GRUPO = OwnGoodsClassLookup(this, "GRUPO", false, false);
    QRY_GRUPO = KP_GRUPO->Query();
    KP_SUB_GRUPO = OwnGoodsClassLookup(this, "SUB_GRUPO", true, false);
    QRY_SUB_GRUPO = KP_SUB_GRUPO->Query();
    // The goods offered fall within the other filters.
    KP_MERCADORIA = OwnGoodsLookup(this, Mercadoria, QStringLiteral("Código de Barras"),
                                   QStringLiteral("Consulta de Mercadorias"),
                                   [this](QVariantMap &params) { return goodsFilter(params); });
    QRY_MERCADORIA = KP_MERCADORIA->Query();

    // Has no SQL: it is an in-memory list with the fields declared here, filled by readUnits. SEL
    // exists only in this list, which is why the units are copied instead of shown straight from
    // their query.
    CDS_UNIDADES = ManNamed(new TNQuery(nullptr, QString(), this), "CDS_UNIDADES");
    addField(*CDS_UNIDADES, "SEL", TNFieldType::String, 5, QStringLiteral("Sel."));
    addField(*CDS_UNIDADES, "TUND_UNIDADE_PK", TNFieldType::Integer, 0, QStringLiteral("Und."));
    addField(*CDS_UNIDADES, "TUND_FANTASIA", TNFieldType::String, 30, QStringLiteral("Fantasia"));
    addField(*CDS_UNIDADES, "TUND_CNPJ", TNFieldType::String, 18, QStringLiteral("C.N.P.J."));
    QRY_FILTRO = ManNamed(new TNQuery(GetDatabase(), SQL_FILTRO, this), "QRY_FILTRO");
    addField(*QRY_FILTRO, "REST_UNIDADE", TNFieldType::Integer, 0, QStringLiteral("Unidade"));
    addField(*QRY_FILTRO, "REST_CODIGO", TNFieldType::String, 65, QStringLiteral("Código"));
    addField(*QRY_FILTRO, "REST_CODIGO_SAP", TNFieldType::String, 15, QStringLiteral("Código SAP"));
    addField(*QRY_FILTRO, "REST_NOME", TNFieldType::String, 45, QStringLiteral("Nome"));
    addField(*QRY_FILTRO, "REST_FORNECEDOR", TNFieldType::LargeInt, 0,
             QStringLiteral("Fornecedor"));
    addField(*QRY_FILTRO, "REST_NOME_FORN", TNFieldType::String, 50,
             QStringLiteral("Nome Fornecedor"));
    addField(*QRY_FILTRO, "REST_PROMOCAO", TNFieldType::Integer, 0, QStringLiteral("Prom. Dotz"));
    addField(*QRY_FILTRO, "REST_NOME_PROMOCAO", TNFieldType::String, 30,
             QStringLiteral("Nome Promoção Dotz"));

    // Layout: target, filters and units on top, the result grid, the buttons.
    auto *client = static_cast<QVBoxLayout *>(FClientConteinerPanel->layout());
    auto *body = ManNamed(new TNPanel(FClientConteinerPanel), "PNL_CORPO");
    auto *form = new QVBoxLayout(body);
    // Sets up what the two target edits have in common: the lookup, digits only and the template's
    // handlers. OnValidate is left to the caller, since unlike a mandatory key these edits may
    // stay empty.
    auto keyEdit = [this](QWidget *parent, const char *name, TNKeyProvider *lookup) {
        auto *e = ManNamed(new TNKeyEdit(parent), name);
        e->SetKeyProvider(lookup);
        e->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
        e->OnButtonClick = [this](QWidget *s) { TPLDataBrowse(s); };
        e->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
        e->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
        return e;
    };
    form->addWidget(ManLabel(body, "LBL_FORNECEDOR", QStringLiteral("Fornecedor")));
    EDT_FORNECEDOR = keyEdit(body, "EDT_FORNECEDOR", KP_FORNECEDOR);
    // Ten digits can exceed a 32-bit integer (9999999999 against 2147483647), which is why
    // associate reads the supplier as a 64-bit number.
    EDT_FORNECEDOR->SetMaxLength(10);
    EDT_FORNECEDOR->OnValidate = [this](QWidget *) { validateTarget(EDT_FORNECEDOR); };
    form->addWidget(EDT_FORNECEDOR);
    form->addWidget(ManLabel(body, "LBL_PROMOCAO_DOTZ", QStringLiteral("Promoção DOTZ")));
    EDT_PROMOCAO_DOTZ = keyEdit(body, "EDT_PROMOCAO_DOTZ", KP_PROMOCAO_DOTZ);
    // Nine digits at most, so the largest entry, 999999999, still fits the int that associate
    // converts it to.
    EDT_PROMOCAO_DOTZ->SetMaxLength(9);
    EDT_PROMOCAO_DOTZ->OnValidate = [this](QWidget *) { validateTarget(EDT_PROMOCAO_DOTZ); };
    form->addWidget(EDT_PROMOCAO_DOTZ);

    form->addWidget(ManLabel(body, "LBL_FILTROS", QStringLiteral("Filtros ")));
    TNTagProvider *masc = DM_TAG ? DM_TAG->TAG_TIPO_SELECAO_M : nullptr;
    TNTagProvider *fem = DM_TAG ? DM_TAG->TAG_TIPO_SELECAO_F : nullptr;
    // Prepares one filter. Besides building the criterion it stores the column and the message in
    // the filter itself, where FilterText, goodsFilter and BtnSelecionarClick read them. `quote`
    // decides two things together: SubGrupo passes true and gets quoted values and upper-case
    // keys, Promocao passes false and gets bare values and digits only.
    auto filter = [&, this](Filter &f, const TTPLCriterionSetup &names, TNTagProvider *tags,
                            TNKeyProvider *lookup, bool quote, int length, const char *column,
                            const char *message) {
        f.Column = QLatin1String(column);
        // Decoded as UTF-8 because some messages hold accented letters, as in "Promoção"; the
        // column names are plain ASCII, so Latin-1 is enough for them.
        f.Message = QString::fromUtf8(message);
        TTPLCriterionSetup setup = names;
        setup.Tags = tags;
        setup.Lookup = lookup;
        setup.MaxLength = length;
        setup.Keys = quote ? TTPLCriterionKeys::Upper : TTPLCriterionKeys::Digits;
        setup.Quote = quote;
        setup.NotFound = SNaoCadastrado;
        setup.ListHeight = 60;
        setup.Margins = QMargins(0, 0, 0, 0);
        ManCriterion(this, body, f, setup);
    };
    filter(SubGrupo,
           {"EDT_TIPO_SELECAO_SUB_GRUPO_MERCADORIA", "PNL_SUB_GRUPO", "EDT_SUB_GRUPO",
            "DBS_SUB_GRUPO_MERCADORIA"},
           masc, KP_SUB_GRUPO, true, 3, "TMER_MERCADORIA.TMER_SUBGRUPO_MERCADORIA_FK",
           "Seleciona um SubGrupo de Mercadoria.");
    filter(Mercadoria,
           {"EDT_TIPO_SELECAO_MERCADORIA", "PNL_MERCADORIA", "EDT_MERCADORIA", "DBS_MERCADORIA"},
           masc, KP_MERCADORIA, true, 10, "TMER_MERCADORIA.TMER_CODIGO_PRI_PK",
           "Seleciona uma Mercadoria.");
    filter(Grupo,
           {"EDT_TIPO_SELECAO_GRUPO", "PNL_GRUPO", "EDT_GRUPO_MERCADORIA", "DBS_GRUPO_MERCADORIA"},
           masc, KP_GRUPO, true, 3, "TMER_MERCADORIA.TMER_GRUPO_MERCADORIA_FK",
           "Seleciona um Grupo de Mercadoria.");
    // The edit's object name ends in an underscore to keep it apart from the target supplier's
    // edit, EDT_FORNECEDOR.
    filter(Fornecedor,
           {"EDT_TIPO_SELECAO_FORNECEDOR", "PNL_FORNECEDOR", "EDT_FORNECEDOR_", "DBS_FORNECEDOR"},
           fem, KP_FORNECEDOR, false, 6, "TMER_ESTOQUE.TMER_FORNECEDOR_PRINCIPAL_FK",
           "Selecione um Fornecedor.");
    filter(Promocao,
           {"EDT_TIPO_SELECAO_PROMOCOES", "PNL_PROMOCOES", "EDT_PROMOCOES", "DBS_PROMOCAO"}, fem,
           KP_PROMOCAO_DOTZ, false, 6, "TMER_ESTOQUE.TMER_PROMOCAO_DOTZ_PK",
           "Selecione uma Promoção.");

    form->addWidget(ManLabel(body, "LBL_UNIDADES", QStringLiteral("Seleção de Unidades")));
    GRD_UNIDADES = ManNamed(new TNDBGrid(body), "GRD_UNIDADES");
    GRD_UNIDADES->SetDataSet(CDS_UNIDADES);
    GRD_UNIDADES->setMinimumHeight(80);
    // Only a click on the first column changes the mark, so that clicking elsewhere just moves
    // through the list. SEL is the first field declared for CDS_UNIDADES; placing another before
    // it would separate the mark from the clickable column.
    connect(GRD_UNIDADES, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() == 0)
            ToggleUnit();
    });
    // Lets eventFilter see the grid's keys before the grid does, giving the keyboard the same
    // toggle as the mouse.
    GRD_UNIDADES->installEventFilter(this);
    form->addWidget(GRD_UNIDADES);
    TNPanel *marks = ManButtonsPanel(body);
    BtnMarcarTodos = ManButton(marks, "BtnMarcarTodos", QStringLiteral("&Marcar Todos"),
                               [this] { MarkAll(true); });
    BtnDesmarcarTodos = ManButton(marks, "BtnDesmarcarTodos", QStringLiteral("&Desmarcar Todos"),
                                  [this] { MarkAll(false); });
    form->addWidget(marks);

    form->addWidget(ManLabel(body, "LBL_MERCADORIAS", QStringLiteral("Seleção de Mercadoria(s)")));
    DBG_MERCADORIAS = ManNamed(new TNDBGrid(body), "DBG_MERCADORIAS");
    DBG_MERCADORIAS->SetDataSet(QRY_FILTRO);
    DBG_MERCADORIAS->setMinimumHeight(120);
    form->addWidget(DBG_MERCADORIAS, 1);
    PNL_INFO_SELECAO = ManLabel(body, "PNL_INFO_SELECAO", QString());
    form->addWidget(PNL_INFO_SELECAO);
    client->addWidget(body, 1);

    TNPanel *buttons = ManButtonsPanel(FClientConteinerPanel);
    BtnSelecionar = ManButton(buttons, "BtnSelecionar", QStringLiteral("&Selecionar Dados"),
                              [this] { BtnSelecionarClick(); });
    BtnAssociar =
        ManButton(buttons, "BtnAssociar", QStringLiteral("&Associar Promoção e/ou Fornecedor"),
                  [this] { BtnAssociarClick(); });
    BtnDesassociar = ManButton(buttons, "BtnDesassociar", QStringLiteral("&Desassociar Promoção"),
                               [this] { BtnDesassociarClick(); });
    client->addWidget(buttons);
}

// Return and the keypad's Enter toggle the current unit. Returning true consumes the key, so the
// grid does not act on it too; other events go on to the base class.
bool TManAssociacaoFornecedorPromocaoDOTZ::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == GRD_UNIDADES && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ToggleUnit();
            return true;
        }
    }
    return TTPLDataForm::eventFilter(watched, event);
}

// The order here is the order in which BtnSelecionarClick checks the lists, and so decides which
// message appears first. FilterText is const and repeats the list, so a new filter must be added
// in both places.
QList<TManAssociacaoFornecedorPromocaoDOTZ::Filter *>
TManAssociacaoFornecedorPromocaoDOTZ::filters()
{
    return {&Grupo, &SubGrupo, &Mercadoria, &Fornecedor, &Promocao};
}

void TManAssociacaoFornecedorPromocaoDOTZ::NFormCreate()
{
    TTPLDataForm::NFormCreate();
    BindSessionQueries(this, *GetDatabase());
    readUnits();
    // There is no selection to act on yet; BtnSelecionarClick enables both buttons once it finds
    // rows.
    BtnAssociar->setEnabled(false);
    BtnDesassociar->setEnabled(false);
}

// Fills the in-memory unit list from the database, with each unit unmarked. Calling it again
// discards the marks the user has made.
void TManAssociacaoFornecedorPromocaoDOTZ::readUnits()
{
    CDS_UNIDADES->Close();
    CDS_UNIDADES->CreateDataSet();
    TNQuery units(GetDatabase(), SQL_UNIDADES);
    units.Open();
    for (units.First(); !units.Eof(); units.Next()) {
        CDS_UNIDADES->Append();
        CDS_UNIDADES->FieldByName(QStringLiteral("SEL"))->SetAsString(SDesmarcado);
        // The names are the same in the source query and in the list, so one loop copies them.
        // Values travel as text, including the unit key, whose field is an integer on the list's
        // side.
        for (const char *name : {"TUND_UNIDADE_PK", "TUND_FANTASIA", "TUND_CNPJ"})
            CDS_UNIDADES->FieldByName(QLatin1String(name))
                ->SetAsString(units.FieldByName(QLatin1String(name))->AsString());
        CDS_UNIDADES->Post();
    }
    // Appending leaves the cursor on the last unit; the grid should open on the first.
    CDS_UNIDADES->First();
}

// Runs on each showing: the filters are reset and the total goes back to zero, while the target
// edits and the unit marks are not touched here.
void TManAssociacaoFornecedorPromocaoDOTZ::NFormShow()
{
    TTPLDataForm::NFormShow();
    for (Filter *f : filters()) {
        f->List->Initialize();
        f->Reset();
    }
    PNL_INFO_SELECAO->setText(QStringLiteral("Total da Seleção: 0 Registro(s)"));
    EDT_PROMOCAO_DOTZ->setFocus();
}

// Shows a filter's list only while its choice is "S". The codes are not cleared here on leaving
// "S"; the clause builders ignore them because they test the choice first.
void TManAssociacaoFornecedorPromocaoDOTZ::ControlChanged(QObject *sender)
{
    TTPLDataForm::ControlChanged(sender);
    for (Filter *f : filters())
        if (sender == f->Choice)
            f->SetShown(f->Is("S"));
}

// Accepts an empty edit, since either target may be left out, and otherwise requires the code to
// exist. It serves both the edits' own validation and BtnAssociarClick.
void TManAssociacaoFornecedorPromocaoDOTZ::validateTarget(TNKeyEdit *edit)
{
    if (edit->Text().trimmed().isEmpty())
        return;
    TPLForceValidateKeyExist(edit);
}

// Flips the mark of the dataset's current row, so it depends on the cursor being on the unit the
// user clicked or moved to. It does nothing while the list is closed or empty.
void TManAssociacaoFornecedorPromocaoDOTZ::ToggleUnit()
{
    if (!CDS_UNIDADES->Active() || CDS_UNIDADES->IsEmpty())
        return;
    TNField *mark = CDS_UNIDADES->FieldByName(QStringLiteral("SEL"));
    // Only the exact marked text leads to unmarked; any other content becomes marked.
    const QString next = mark->AsString() == SMarcado ? SDesmarcado : SMarcado;
    CDS_UNIDADES->Edit();
    mark->SetAsString(next);
    CDS_UNIDADES->Post();
}

// Sets the same mark on the whole list. The walk moves the dataset's cursor, so the current unit's
// key is remembered first and located again at the end; otherwise the grid would be left on the
// last row.
void TManAssociacaoFornecedorPromocaoDOTZ::MarkAll(bool marked)
{
    const QVariant current = CDS_UNIDADES->FieldValue(QStringLiteral("TUND_UNIDADE_PK"));
    for (CDS_UNIDADES->First(); !CDS_UNIDADES->Eof(); CDS_UNIDADES->Next()) {
        CDS_UNIDADES->Edit();
        CDS_UNIDADES->FieldByName(QStringLiteral("SEL"))
            ->SetAsString(marked ? SMarcado : SDesmarcado);
        CDS_UNIDADES->Post();
    }
    CDS_UNIDADES->Locate(QStringLiteral("TUND_UNIDADE_PK"), current);
}

// Joins the clauses of the filters set to "S" into the text for PI_WHERE, with the values written
// inline. It is empty when no filter is on "S". The units are not part of it: they reach the
// procedure through REST_SELE_UNID.
QString TManAssociacaoFornecedorPromocaoDOTZ::FilterText() const
{
    QString text;
    for (const Filter *f : {&Grupo, &SubGrupo, &Mercadoria, &Fornecedor, &Promocao})
        if (f->Is("S"))
            text += f->InClause(f->Column);
    return text;
}

// Restricts the goods lookup by the filters set to "S", with the values bound through `params`.
// Mercadoria is left out, as the lookup feeds that filter and would otherwise offer only goods
// already chosen.
QString TManAssociacaoFornecedorPromocaoDOTZ::goodsFilter(QVariantMap &params) const
{
    QString sql;
    for (const Filter *f : {&SubGrupo, &Grupo, &Fornecedor, &Promocao})
        if (f->Is("S"))
            sql += f->BoundInClause(f->Column, QStringLiteral("FILTRO_"), params);
    return sql;
}

// Runs the first stage: after the question it checks the filters and units, stores the selection,
// and refreshes the grid, the total and the association buttons. On an error the buttons keep
// their earlier state, because they are set only after the try block.
void TManAssociacaoFornecedorPromocaoDOTZ::BtnSelecionarClick()
{
    if (ShowDialog(QStringLiteral("A seleção está correta?"), SAtencao, doYesNo, diQuestion,
                   dbNo) != drYes)
        return;
    // A filter on "S" with no codes stops here, before anything is written; the focus goes to its
    // choice, where the user can also switch back to all.
    for (Filter *f : filters())
        RaiseValidationIf(f->Message, f->Is("S") && f->List->IsEmpty(), f->Choice);
    // The marked keys are collected before the transaction starts, so a missing unit is reported
    // without touching the database. With units 3 and 7 marked the list is {3, 7} and leads to two
    // inserts below.
    QList<int> units;
    for (CDS_UNIDADES->First(); !CDS_UNIDADES->Eof(); CDS_UNIDADES->Next())
        if (CDS_UNIDADES->FieldByName(QStringLiteral("SEL"))->AsString() == SMarcado)
            units << CDS_UNIDADES->FieldByName(QStringLiteral("TUND_UNIDADE_PK"))->AsInteger();
    CDS_UNIDADES->First();
    RaiseValidationIf(QStringLiteral("Selecione uma unidade."), units.isEmpty(), GRD_UNIDADES);

    TNSession &session = *GetDatabase();
    const QString where = FilterText();
    Wait.Show(QStringLiteral("Selecionando as mercadorias do filtro..."), false);
    try {
        // The unit list and the filter's result are written together: a failed step leaves
        // the previous selection and stops with its error.
        TNTransaction transaction(session);
        // Clears the units of the previous selection first; otherwise units unmarked since then
        // would still count.
        session.ExecSQL(QStringLiteral("DELETE FROM REST_SELE_UNID"));
        for (int unit : units)
            session.ExecSQL(
                QStringLiteral("INSERT INTO REST_SELE_UNID(REST_UNIDADE_FK_PK) VALUES(:UNIDADE)"),
                {{QStringLiteral("UNIDADE"), unit}});
        // Runs on the same session and inside the same transaction as the inserts, so it can see
        // the units just written before they are committed.
        TNStoredProc proc(session, QStringLiteral("PEST_APLICA_FILTRO_DOTZ"));
        proc.SetParam(QStringLiteral("PI_WHERE"), where);
        proc.ExecProc();
        transaction.commit();
        // Reopened after the commit, so the grid shows the new result and not the rows read
        // before.
        QRY_FILTRO->Close();
        QRY_FILTRO->Open();
    } catch (...) {
        // The wait window must be closed on this path too, before the error is passed on and
        // shown.
        Wait.Hide();
        throw;
    }
    Wait.Hide();
    const int count = QRY_FILTRO->IsEmpty() ? 0 : CountRecords(*QRY_FILTRO);
    // Also turns the buttons off again: if a first selection finds 12 rows and the next finds
    // none, the association can no longer be started.
    BtnAssociar->setEnabled(count > 0);
    BtnDesassociar->setEnabled(count > 0);
    PNL_INFO_SELECAO->setText(QStringLiteral("Total da Seleção: ") + QString::number(count) +
                              QStringLiteral(" Registro(s)"));
}

// Common path of both association buttons: asks `question`, shows `wait` while working, and sends
// `action` with whatever the two target edits hold. The procedure can fail in two ways, by raising
// an exception or by returning a message other than "OK"; in both cases nothing is committed and
// the success dialog is not reached.
void TManAssociacaoFornecedorPromocaoDOTZ::associate(const QString &question, const QString &wait,
                                                     const QString &action)
{
    if (ShowDialog(question, SAtencao, doYesNo, diQuestion, dbNo) != drYes)
        return;
    TNSession &session = *GetDatabase();
    QString message;
    Wait.Show(wait, false);
    try {
        TNStoredProc proc(session, QStringLiteral("PEST_ASSOCIA_FORNECEDOR_DOTZ"));
        bool ok = false;
        // An edit that is empty fails the conversion, and the parameter is then sent as null
        // instead of 0. "15" is sent as 15. The same holds for the promotion below, which reuses
        // `ok` once the supplier's parameter has been set.
        const qlonglong supplier = EDT_FORNECEDOR->Text().trimmed().toLongLong(&ok);
        proc.SetParam(QStringLiteral("PI_FORNECEDOR"), ok ? QVariant(supplier) : QVariant());
        const int promotion = EDT_PROMOCAO_DOTZ->Text().trimmed().toInt(&ok);
        proc.SetParam(QStringLiteral("PI_PROMOCAO_DOTZ"), ok ? QVariant(promotion) : QVariant());
        proc.SetParam(QStringLiteral("PI_ACAO"), action);
        TNTransaction transaction(session);
        proc.ExecProc();
        // What the procedure wrote stays only when it reports success.
        message = proc.ParamValue(QStringLiteral("PO_MESSAGE")).toString();
        // With any other message the transaction ends uncommitted when the try block is left, so
        // it is already over when the message is raised below and waits for the user.
        if (message == QLatin1String("OK"))
            transaction.commit();
    } catch (...) {
        Wait.Hide();
        throw;
    }
    Wait.Hide();
    // The procedure's own text is the error shown, once the wait window has gone.
    RaiseValidationIf(message, message != QLatin1String("OK"), EDT_PROMOCAO_DOTZ);
    ShowDialog(QStringLiteral("Processo executado com sucesso!"), QString(), doOk, diInformation,
               dbOk);
}

// Each target may be empty on its own but not both. With supplier 15 and no promotion the check
// passes, and associate sends the promotion as null.
void TManAssociacaoFornecedorPromocaoDOTZ::BtnAssociarClick()
{
    // Checked again on the click, so a code that does not exist is stopped before the question is
    // asked.
    validateTarget(EDT_FORNECEDOR);
    validateTarget(EDT_PROMOCAO_DOTZ);
    RaiseValidationIf(
        QStringLiteral("Informe pelo menos um dos dados: fornecedor e/ou promoção Dotz."),
        EDT_FORNECEDOR->Text().trimmed().isEmpty() && EDT_PROMOCAO_DOTZ->Text().trimmed().isEmpty(),
        EDT_PROMOCAO_DOTZ);
    associate(QStringLiteral("Deseja associar as mercadorias selecionadas ao fornecedor e "
                             "promoção Dotz informada?"),
              QStringLiteral("Associando as mercadorias selecionadas"), QStringLiteral("I"));
}

// Needs no target, so neither edit is checked: the action "X" concerns whatever promotion the
// selected goods already have.
void TManAssociacaoFornecedorPromocaoDOTZ::BtnDesassociarClick()
{
    associate(QStringLiteral("Deseja desassociar as mercadorias selecionadas a qualquer Promoção "
                             "Dotz vinculada anteriormente?"),
              QStringLiteral("Desassociando as mercadorias do filtro..."), QStringLiteral("X"));
}
