/*
 * Builds the goods filter for a bulk inclusion into a promotion. AbreSelecao stores the unit and
 * the promotion and shows the form; each criterion then pairs a choice letter with a list of
 * codes. Two filters come out of them: goodsFilter narrows the goods lookup with bound values
 * while the user is choosing, and GetProcFilter writes the whole selection as SQL text. Confirm
 * validates first, then passes that text to the grouping form and closes this one only when the
 * grouping reports success.
 */
#include "commercial/man_promocao_selecao.h"

#include "commercial/man_promocao_agrupamento.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/templates/tpl_modal_form_holder.h"
#include "shell/utils/zemorautils.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/grids/ndbselection.h"

#include <QLayout>
#include <QPushButton>

namespace {

const QString SQL_FORNECEDOR = QStringLiteral(
    "SELECT TFOR_FORNECEDOR.TFOR_FORNECEDOR_PK, TFOR_FORNECEDOR.TFOR_NOME_RAZAO FROM "
    "TFOR_FORNECEDOR, TLNK_FORNECEDOR_UNIDADE WHERE TLNK_FORNECEDOR_UNIDADE.TLNK_FORNECEDOR_FK_PK "
    "= TFOR_FORNECEDOR.TFOR_FORNECEDOR_PK AND TLNK_FORNECEDOR_UNIDADE.TLNK_UNIDADE_FK_PK = "
    ":UNIDADE");
// The store's goods, narrowed by the other criteria (OnRequestSQL).
const QString SQL_MERCADORIA = QStringLiteral(
    "SELECT TMER_MERCADORIA.TMER_CODIGO_PRI_PK || '.' || TMER_MERCADORIA.TMER_CODIGO_SEC_PK AS "
    "CODIGO, TMER_MERCADORIA.TMER_NOME FROM TMER_MERCADORIA, TMER_ESTOQUE WHERE "
    "TMER_ESTOQUE.TMER_CODIGO_PRI_FK_PK = TMER_MERCADORIA.TMER_CODIGO_PRI_PK AND "
    "TMER_ESTOQUE.TMER_CODIGO_SEC_FK_PK = TMER_MERCADORIA.TMER_CODIGO_SEC_PK AND "
    "TMER_ESTOQUE.TMER_UNIDADE_FK_PK = :UNIDADE");
// Looks in the goods register alone, with neither the store nor the other criteria. PRI comes
// before SEC, the order in which addGoods passes its values.
const QString SQL_MERCADORIA_EXISTE = QStringLiteral(
    "SELECT TMER_MERCADORIA.TMER_NOME FROM TMER_MERCADORIA WHERE "
    "TMER_MERCADORIA.TMER_CODIGO_PRI_PK = :PRI AND TMER_MERCADORIA.TMER_CODIGO_SEC_PK = :SEC");

const QString SNaoEncontrado = QStringLiteral("Registro não encontrado. Informe um valor válido!");
const QString SJaExiste = QStringLiteral("O valor informado já existe na grade.");

// These columns belong to two tables, TMER_ESTOQUE and TMER_MERCADORIA, and are written with the
// full table name. A statement that receives the filter must therefore have both tables in it
// without aliases.
const QString ColFornecedor = QStringLiteral("TMER_ESTOQUE.TMER_FORNECEDOR_PRINCIPAL_FK");
const QString ColGrupo = QStringLiteral("TMER_MERCADORIA.TMER_GRUPO_MERCADORIA_FK");
const QString ColSubgrupo = QStringLiteral("TMER_MERCADORIA.TMER_SUBGRUPO_MERCADORIA_FK");
const QString ColGrupoPrazo = QStringLiteral("TMER_ESTOQUE.TMER_GRUPO_PRAZO_FK");
const QString ColLinhaVenda = QStringLiteral("TMER_ESTOQUE.TMER_LINHA_VENDA_FKN");
const QString ColTipo = QStringLiteral("TMER_MERCADORIA.TMER_TIPO_MERCADORIA_FK");

// The first letter of an entry is the value the code tests: "T" takes everything, "S" the listed
// codes, "D" everything except them. Changing a letter means changing the comparisons in
// ControlChanged, goodsFilter, clause, ValidatePanel and GetProcFilter too.
TNTagProvider *selectionTags(QObject *owner, const char *name, const QString &caption)
{
    auto *p = new TNTagProvider(owner);
    p->setObjectName(QLatin1String(name));
    p->SetCaption(caption);
    p->TagList().Strings() = {QStringLiteral("T - Todas"), QStringLiteral("S - Selecionar"),
                              QStringLiteral("D - Desconsiderar")};
    return p;
}

// A lookup over TABLE (KEY, TEXT), caption `caption`.
TNKeyProvider *simpleLookup(TTPLDataForm *form, const char *name, const QString &table,
                            const QString &key, const QString &text, const QString &caption)
{
    // For TMER_LINHA_VENDA with TMER_LINHA_VENDA_PK and TMER_NOME the text becomes "SELECT
    // TMER_LINHA_VENDA.TMER_LINHA_VENDA_PK, TMER_LINHA_VENDA.TMER_NOME FROM TMER_LINHA_VENDA". The
    // pointers from qPrintable live only until this statement ends.
    return PromocaoLookup(form, name,
                          QStringLiteral("SELECT %1.%2, %1.%3 FROM %1").arg(table, key, text),
                          {table + QLatin1Char('.') + key + QStringLiteral("=Código"),
                           table + QLatin1Char('.') + text + QStringLiteral("=Descrição")},
                          {QStringLiteral("0=") + table + QLatin1Char('.') + key,
                           QStringLiteral("1=") + table + QLatin1Char('.') + text},
                          qPrintable(key), qPrintable(text), caption);
}

} // namespace

TManPromocaoSelecao::TManPromocaoSelecao(QWidget *owner) : TTPLCustomSelectForm(owner)
{
    setObjectName(QStringLiteral("ManPromocaoSelecao"));
    setWindowTitle(QStringLiteral("Seleção de Mercadorias para a Promoção"));
    FConfirmButton->setText(QStringLiteral("A&grupamento"));
    TAG_SELECAO = selectionTags(this, "TAG_SELECAO", QStringLiteral("Consulta Seleção"));
    TAG_TIPO_MERCADORIA =
        selectionTags(this, "TAG_TIPO_MERCADORIA", QStringLiteral("Consulta Tipos de Mercadoria"));
    QRY_MERCADORIA_EXISTE =
        ManNamed(new TNQuery(nullptr, SQL_MERCADORIA_EXISTE, this), "QRY_MERCADORIA_EXISTE");
    QRY_MERCADORIA_EXISTE->AddField(QStringLiteral("TMER_NOME"), TNFieldType::String, 45);

    // The store is read from FUnit when the lookup sets its parameters, not when it is built: the
    // constructor runs before AbreSelecao has stored the unit.
    auto unitParam = [this](TNKeyProvider *p) {
        p->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
            q.SetParam(QStringLiteral("UNIDADE"), FUnit.toInt());
        };
        return p;
    };
    TNKeyProvider *goods = unitParam(PromocaoLookup(
        this, "MERCADORIA", SQL_MERCADORIA,
        {QStringLiteral("CODIGO=Código"), QStringLiteral("TMER_MERCADORIA.TMER_NOME=Nome")},
        {QStringLiteral("0=TMER_MERCADORIA.TMER_NOME")}, "CODIGO", "TMER_NOME",
        QStringLiteral("Consulta de Mercadorias")));
    // The other criteria narrow the goods offered, their codes bound.
    goods->OnRequestSQL = [this](TNKeyProvider &, QString &sql) {
        // Only the clause text is wanted here; the values collected with it are dropped and
        // gathered again in OnSetParams.
        QVariantMap values;
        sql = goodsFilter(values);
    };
    // This takes the place of the handler unitParam has just set, so it must bind UNIDADE itself.
    // goodsFilter runs again so that the parameter names match the clauses made from the same
    // criteria.
    goods->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        q.SetParam(QStringLiteral("UNIDADE"), FUnit.toInt());
        QVariantMap values;
        goodsFilter(values);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            q.SetParam(it.key(), it.value());
    };

    QWidget *content = FSelContent;
    AddPromocaoCriterio(
        this, content, Fornecedor, "FORNECEDOR", TAG_SELECAO,
        QStringLiteral("Informar Fornecedor(es)"),
        unitParam(PromocaoLookup(this, "FORNECEDOR", SQL_FORNECEDOR,
                                 {QStringLiteral("TFOR_FORNECEDOR.TFOR_FORNECEDOR_PK=Código#"),
                                  QStringLiteral("TFOR_FORNECEDOR.TFOR_NOME_RAZAO=Nome")},
                                 {QStringLiteral("0=TFOR_FORNECEDOR.TFOR_FORNECEDOR_PK"),
                                  QStringLiteral("1=TFOR_FORNECEDOR.TFOR_NOME_RAZAO")},
                                 "TFOR_FORNECEDOR_PK", "TFOR_NOME_RAZAO",
                                 QStringLiteral("Consulta Fornecedor"))),
        6, true, false);
    AddPromocaoCriterio(
        this, content, Grupo, "GRUPO_MERCADORIA", TAG_SELECAO,
        QStringLiteral("Informar Grupo Mercadoria(s)"),
        simpleLookup(this, "GRUPO_MERCADORIA", QStringLiteral("TMER_GRUPO_MERCADORIA"),
                     QStringLiteral("TMER_GRUPO_MERCADORIA_PK"), QStringLiteral("TMER_DESCRICAO"),
                     QStringLiteral("Consulta Grupo de Mercadoria")),
        3, false, true);
    AddPromocaoCriterio(this, content, Subgrupo, "SUBGRUPO_MERCADORIA", TAG_SELECAO,
                        QStringLiteral("Informar Subgrupo Mercadoria(s)"),
                        simpleLookup(this, "SUBGRUPO_MERCADORIA",
                                     QStringLiteral("TMER_SUBGRUPO_MERCADORIA"),
                                     QStringLiteral("TMER_SUBGRUPO_MERCADORIA_PK"),
                                     QStringLiteral("TMER_DESCRICAO"),
                                     QStringLiteral("Consulta Subgrupo de Mercadoria")),
                        3, false, true);
    AddPromocaoCriterio(this, content, GrupoPrazo, "GRUPO_PRAZO", TAG_SELECAO,
                        QStringLiteral("Informar Grupo Prazo(s)"),
                        simpleLookup(this, "GRUPO_PRAZO", QStringLiteral("TMER_GRUPO_PRAZO"),
                                     QStringLiteral("TMER_GRUPO_PRAZO_PK"),
                                     QStringLiteral("TMER_DESCRICAO"),
                                     QStringLiteral("Consulta Grupo de Prazo")),
                        3, false, true);
    AddPromocaoCriterio(this, content, LinhaVenda, "LINHA_VENDA", TAG_SELECAO,
                        QStringLiteral("Informar Linha(s) de Venda"),
                        simpleLookup(this, "LINHA_VENDA", QStringLiteral("TMER_LINHA_VENDA"),
                                     QStringLiteral("TMER_LINHA_VENDA_PK"),
                                     QStringLiteral("TMER_NOME"),
                                     QStringLiteral("Consulta Linha Venda")),
                        3, false, true);
    AddPromocaoCriterio(this, content, Mercadoria, "MERCADORIA", TAG_SELECAO,
                        QStringLiteral("Informar Mercadoria(s)"), goods, 13, false, false);
    AddPromocaoCriterio(
        this, content, Tipos, "TIPOS", TAG_TIPO_MERCADORIA,
        QStringLiteral("Informar Tipo(s) de Mercadoria"),
        simpleLookup(this, "TIPO_MERCADORIA", QStringLiteral("TMER_TIPO_MERCADORIA"),
                     QStringLiteral("TMER_TIPO_MERCADORIA_PK"), QStringLiteral("TMER_DESCRICAO"),
                     QStringLiteral("Consulta Tipos de Mercadoria")),
        3, false, true);
    // Goods codes: primary, a dot and secondary; checked against the goods register.
    Mercadoria.Edit->OnKeyPress = [](QWidget *, QChar &k) {
        if (!k.isDigit() && k != QLatin1Char('.'))
            k = QChar();
    };
    Mercadoria.Edit->OnValidate = [this](QWidget *) { addGoods(); };
}

// The pointers lead to members of this form and are valid as long as it is. A new criterion must
// be added here to be reset and to have its list shown or hidden, and in columns() to take part in
// the filters.
QList<TTPLCriterion *> TManPromocaoSelecao::criteria()
{
    return {&Fornecedor, &Grupo, &Subgrupo, &GrupoPrazo, &LinhaVenda, &Mercadoria, &Tipos};
}

// The unit has to be stored before ShowModal, because the lookups read it while the form is open.
void TManPromocaoSelecao::AbreSelecao(const QString &unit, const QString &promotion)
{
    FUnit = unit;
    FPromotion = promotion;
    ShowModal();
}

void TManPromocaoSelecao::InitSelection()
{
    TTPLCustomSelectForm::InitSelection();
    for (TTPLCriterion *c : criteria())
        c->Reset();
}

// A list is needed only when codes have to be named, so it shows for "S" and "D" and is hidden for
// "T" or an unfinished choice.
void TManPromocaoSelecao::ControlChanged(QObject *sender)
{
    TTPLCustomSelectForm::ControlChanged(sender);
    for (TTPLCriterion *c : criteria())
        if (sender == c->Choice)
            c->SetShown(c->Value() == QLatin1String("S") || c->Value() == QLatin1String("D"));
}

// Adds the typed good to the list. "12.3" gives primary 12 and secondary 3; "12" and "12." give 12
// and 0. "1.2.3" fails because all that follows the first dot, "2.3", must be one number, and ".5"
// fails for want of a primary code.
void TManPromocaoSelecao::addGoods()
{
    const QString text = Mercadoria.Edit->Text().trimmed();
    if (text.isEmpty())
        return;
    bool okPri = false, okSec = true;
    const int primary = text.section(QLatin1Char('.'), 0, 0).toInt(&okPri);
    const QString secText = text.section(QLatin1Char('.'), 1);
    const int secondary = secText.isEmpty() ? 0 : secText.toInt(&okSec);
    // The conversions are tested first, so the query does not run with a code that did not parse.
    // Malformed and unknown codes end in the same message.
    const bool found =
        okPri && okSec &&
        OpenQuery(*QRY_MERCADORIA_EXISTE, QVariantList{primary, secondary}, RaiseOpenError);
    RaiseValidationIf(SNaoEncontrado, !found, Mercadoria.Edit);
    const QString name =
        QRY_MERCADORIA_EXISTE->FieldByName(QStringLiteral("TMER_NOME"))->AsString();
    QRY_MERCADORIA_EXISTE->Close();
    // A list that has no fields yet must be initialized before values can be added to it.
    if (!Mercadoria.List->Selection() || Mercadoria.List->Selection()->FieldCount() == 0)
        Mercadoria.List->Initialize();
    // The code is put together again from the two numbers, so "012.3" and "12.3" both become
    // "12.3" and the second one is recognized as a duplicate.
    const bool added = Mercadoria.List->AddValues(
        {QString::number(primary) + QLatin1Char('.') + QString::number(secondary), name});
    Mercadoria.Edit->SetText(QString());
    RaiseValidationIf(SJaExiste, !added, Mercadoria.Edit);
    Mercadoria.Edit->setFocus();
}

// Mercadoria is left out because a good is identified by two columns, which an IN over one column
// cannot express; GetProcFilter adds it separately. This also keeps the goods already listed from
// narrowing their own lookup.
QList<std::pair<TTPLCriterion *, QString>> TManPromocaoSelecao::columns()
{
    return {{&Fornecedor, ColFornecedor}, {&Grupo, ColGrupo},           {&Subgrupo, ColSubgrupo},
            {&GrupoPrazo, ColGrupoPrazo}, {&LinhaVenda, ColLinhaVenda}, {&Tipos, ColTipo}};
}

// Text and values are produced together, so the map passed in ends up with the values for the text
// returned. With all choices at "T" there is no clause and the lookup offers all the store's
// goods.
QString TManPromocaoSelecao::goodsFilter(QVariantMap &params)
{
    QString sql;
    for (const auto &[c, column] : columns())
        if (c->Is("S") || c->Is("D"))
            sql += c->BoundInClause(column, QStringLiteral("FILTRO_"), params, c->Is("D"));
    return sql;
}

// Unlike goodsFilter, this writes the codes into the text itself, since the filter leaves the form
// as a plain string without parameters. An empty list gives no clause, so an IN without values
// cannot arise.
QString TManPromocaoSelecao::clause(TTPLCriterion &c, const QString &column)
{
    const QString value = c.Value();
    if ((value != QLatin1String("S") && value != QLatin1String("D")) || c.List->IsEmpty())
        return {};
    return c.InClause(column, value == QLatin1String("D"));
}

// Refuses "S" or "D" with nothing in the list. Without this check clause() would drop the
// criterion and the filter would silently take in more goods than the user meant. Panels other
// than 0 get only the base class checks.
void TManPromocaoSelecao::ValidatePanel(int panel)
{
    TTPLCustomSelectForm::ValidatePanel(panel);
    if (panel != 0)
        return;
    const struct
    {
        TTPLCriterion *criterio;
        const char *message;
    } checks[] = {{&Fornecedor, "Nenhum Fornecedor foi selecionado."},
                  {&Grupo, "Nenhum Grupo de Mercadoria foi selecionado."},
                  {&Subgrupo, "Nenhum Subgrupo de Mercadoria foi selecionado."},
                  {&GrupoPrazo, "Nenhum Grupo de Prazo foi selecionado."},
                  {&LinhaVenda, "Nenhuma Linha de Venda foi selecionada."},
                  {&Mercadoria, "Nenhuma Mercadoria foi selecionada."},
                  {&Tipos, "Nenhum Tipo de Mercadoria foi selecionado."}};
    for (const auto &check : checks) {
        // The letter is checked before the list; otherwise an empty or unknown choice would be
        // reported as a missing selection.
        TPLForceValidateTag(check.criterio->Choice);
        RaiseValidationIf(QString::fromUtf8(check.message),
                          check.criterio->Value() != QLatin1String("T") &&
                              check.criterio->List->IsEmpty(),
                          check.criterio->Edit);
    }
}

// The clauses begin with AND, so the receiver must append the text to an existing WHERE. With
// Grupo at "S" and everything else at "T", the only clause is the one on
// TMER_MERCADORIA.TMER_GRUPO_MERCADORIA_FK; with everything at "T" the text is empty.
void TManPromocaoSelecao::GetProcFilter(QString &text)
{
    text.clear();
    for (const auto &[c, column] : columns())
        text += clause(*c, column);
    const QString goods = Mercadoria.Value();
    if ((goods == QLatin1String("S") || goods == QLatin1String("D")) &&
        !Mercadoria.List->IsEmpty()) {
        TNStringList list;
        // BuildKeyFilter gets the whole list of "primary.secondary" codes and makes one condition
        // over both key columns. For "D" that condition is negated as a whole, which is why " not
        // " stands in front of it.
        list.Strings = {Mercadoria.List->GetValueList()};
        const QString keys =
            BuildKeyFilter(list, QStringLiteral("TMER_MERCADORIA.TMER_CODIGO_PRI_PK"),
                           QStringLiteral("TMER_MERCADORIA.TMER_CODIGO_SEC_PK"));
        text += QStringLiteral(" AND ") +
                (goods == QLatin1String("D") ? QStringLiteral(" not ") : QString()) + keys;
    }
}

bool TManPromocaoSelecao::Confirm()
{
    ValidatePanelOrAbort(0);
    QString filter;
    GetProcFilter(filter);
    const TModalFormHolder<TManPromocaoAgrupamento> bulk(this);
    // When the grouping is not carried out, this form stays open with its criteria, so they can be
    // changed and confirmed again.
    const bool done = bulk->AbreAgrupamento(FPromotion, filter);
    if (done)
        close();
    return done;
}
