/*
 * Links goods to a promotion and edits, per item, the quantity range and up to five bands of
 * limit, price or discount, and award. The caller passes the promotion's data through
 * SetMasterKeys, and FValues then steers the queries, the visible section and the defaults.
 * SyncMercadoria keeps the goods edit and the current row in step, in a direction that depends on
 * the dataset state. A save goes through ExecuteAction, BeforeApply, which checks the row and
 * prepares the family statements, and the post handlers with their wait dialog; afterwards the
 * list is reloaded. Deletion takes the same route without BeforeApply's preparation, queuing its
 * own statements first.
 */
#include "commercial/man_promocao_itens.h"

#include "commercial/man_promocao_selecao.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_params.h"
#include "shell/templates/tpl_modal_form_holder.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nmercedit.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"
#include "ui/helpers/nprocsui.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QRegularExpression>
#include <QScrollArea>
#include <QShowEvent>

namespace {

const QString SNaoCadastrado =
    QStringLiteral("O valor informado não foi cadastrado. Informe um valor válido.");
const QString SJaAssociada = QStringLiteral("Essa mercadoria já foi associada a esta promoção.");
const QString SSemPreco =
    QStringLiteral("Não existe preço de venda cadastrado para esta mercadoria");

// Names the 27 columns of TPED_PROMOCAO_ITEM that the form reads and inserts: five fixed ones,
// four groups of five bands such as TPED_PRECO_FAIXA1 to TPED_PRECO_FAIXA5, and two more. The
// SELECT, INSERT and UPDATE texts and the field types are derived from this list, so a column
// added here reaches them together.
QStringList itemColumns()
{
    QStringList list = {QStringLiteral("TPED_PROMOCAO_ITEM_FK_PK"),
                        QStringLiteral("TPED_CODIGO_PRI_FK_PK"),
                        QStringLiteral("TPED_CODIGO_SEC_FK_PK"), QStringLiteral("TPED_QTDE_MINIMA"),
                        QStringLiteral("TPED_QTDE_MAXIMA")};
    for (const char *prefix : {"TPED_QTDE_LIMITE_FAIXA", "TPED_PRECO_FAIXA", "TPED_DESCONTO_FAIXA",
                               "TPED_PREMIO_UNIDADE_FAIXA"})
        for (int band = 1; band <= 5; ++band)
            list << QLatin1String(prefix) + QString::number(band);
    list << QStringLiteral("TPED_FAMILIA_FKN") << QStringLiteral("TPED_QTDE_EMB_VENDA");
    return list;
}

// %1 takes the qualified item columns. The joins are inner ones, so an item without a goods row,
// or without a stock row in the given unit, does not show in the list. The last column joins both
// code parts with a dot: 123 and 4 give 123.4.
const QString SQL_FQD = QStringLiteral(
    "SELECT %1, TMER_MERCADORIA.TMER_NOME, TMER_MERCADORIA.TMER_CODIGO_CALC, "
    "TMER_ESTOQUE.TMER_PRECO_VENDA, TPED_PROMOCAO_ITEM.TPED_CODIGO_PRI_FK_PK || '.' || "
    "TPED_PROMOCAO_ITEM.TPED_CODIGO_SEC_FK_PK AS CODIGO_MERCADORIA "
    "FROM TPED_PROMOCAO_ITEM, TMER_MERCADORIA, TMER_ESTOQUE "
    "WHERE TPED_PROMOCAO_ITEM.TPED_PROMOCAO_ITEM_FK_PK = :TPED_PROMOCAO_ITEM_PK "
    "AND TMER_ESTOQUE.TMER_UNIDADE_FK_PK = :TMER_UNIDADE_FK_PK "
    "AND TMER_MERCADORIA.TMER_CODIGO_PRI_PK = TPED_PROMOCAO_ITEM.TPED_CODIGO_PRI_FK_PK "
    "AND TMER_MERCADORIA.TMER_CODIGO_SEC_PK = TPED_PROMOCAO_ITEM.TPED_CODIGO_SEC_FK_PK "
    "AND TMER_ESTOQUE.TMER_CODIGO_PRI_FK_PK = TPED_PROMOCAO_ITEM.TPED_CODIGO_PRI_FK_PK "
    "AND TMER_ESTOQUE.TMER_CODIGO_SEC_FK_PK = TPED_PROMOCAO_ITEM.TPED_CODIGO_SEC_FK_PK "
    "ORDER BY TMER_MERCADORIA.TMER_NOME");
// The browse list offers goods of the unit with a sale price above zero. SQL_QS_INFO_MERC has no
// such condition, so a typed code is found even when its price is zero.
const QString SQL_QRY_MERCADORIA = QStringLiteral(
    "SELECT TMER_MERCADORIA.TMER_CODIGO_CALC, TMER_MERCADORIA.TMER_NOME, "
    "TMER_MERCADORIA.TMER_REFERENCIA, TMER_ESTOQUE.TMER_PRECO_VENDA FROM TMER_MERCADORIA, "
    "TMER_ESTOQUE WHERE TMER_ESTOQUE.TMER_CODIGO_PRI_FK_PK = TMER_MERCADORIA.TMER_CODIGO_PRI_PK "
    "AND TMER_ESTOQUE.TMER_CODIGO_SEC_FK_PK = TMER_MERCADORIA.TMER_CODIGO_SEC_PK "
    "AND TMER_ESTOQUE.TMER_UNIDADE_FK_PK = :UNIDADE AND TMER_ESTOQUE.TMER_PRECO_VENDA > 0");
const QString SQL_QS_INFO_MERC = QStringLiteral(
    "SELECT M.TMER_NOME, M.TMER_CODIGO_CALC, E.TMER_PRECO_VENDA FROM TMER_MERCADORIA M, "
    "TMER_ESTOQUE E WHERE E.TMER_CODIGO_PRI_FK_PK = M.TMER_CODIGO_PRI_PK AND "
    "E.TMER_CODIGO_SEC_FK_PK = M.TMER_CODIGO_SEC_PK AND E.TMER_UNIDADE_FK_PK = :UNIDADE AND "
    "M.TMER_CODIGO_PRI_PK = :CODPRI AND M.TMER_CODIGO_SEC_PK = :CODSEC");
const QString SQL_QRY_VALIDA_ITEM = QStringLiteral(
    "SELECT TPED_PROMOCAO_ITEM_FK_PK FROM TPED_PROMOCAO_ITEM WHERE TPED_PROMOCAO_ITEM_FK_PK = "
    ":PROMOCAO AND TPED_CODIGO_PRI_FK_PK = :CODPRI AND TPED_CODIGO_SEC_FK_PK = :CODSEC");
// Finds the promotions of the unit that contain the goods and end on or after
// TPAR_DATA_FATURAMENTO. The start date is not tested, so promotions still to begin are listed
// too. TIPO adds a readable suffix to the stored type: PR becomes PR-Preço, DS becomes DS-Descto,
// and another type stays as it is.
const QString SQL_QRY_PROMOCAO_VIG = QStringLiteral(
    "SELECT P.TPED_UNIDADE_FK AS UNIDADE, P.TPED_PROMOCAO_PK AS PROMOCAO, P.TPED_NOME AS "
    "DESCRICAO, to_char(P.TPED_DATA_INICIAL, 'DD/MM/YYYY') || ' á ' || "
    "to_char(P.TPED_DATA_FINAL, 'DD/MM/YYYY') AS PERIODO, P.TPED_TIPO_PROMOCAO || CASE "
    "P.TPED_TIPO_PROMOCAO WHEN 'PR' THEN '-Preço' WHEN 'DS' THEN '-Descto' ELSE '' END AS TIPO, "
    "I.TPED_PRECO_FAIXA1 AS PRECO_FAIXA1, I.TPED_DESCONTO_FAIXA1 AS DESCONTO_FAIXA1 "
    "FROM TPED_PROMOCAO P, TPED_PROMOCAO_ITEM I, TPAR_FATURAMENTO_ATACADO F "
    "WHERE I.TPED_PROMOCAO_ITEM_FK_PK = P.TPED_PROMOCAO_PK AND F.TPAR_UNIDADE_FK_PK = "
    "P.TPED_UNIDADE_FK AND P.TPED_UNIDADE_FK = :UNIDADE AND I.TPED_CODIGO_PRI_FK_PK = :CODPRI "
    "AND I.TPED_CODIGO_SEC_FK_PK = :CODSEC AND P.TPED_DATA_FINAL >= F.TPAR_DATA_FATURAMENTO "
    "ORDER BY P.TPED_PROMOCAO_PK");

} // namespace

// Builds the statements and fields first, then the lookups, then the controls, since the edits and
// handlers below refer to queries and providers created above them. Values that depend on the
// promotion are not known yet; they arrive through SetMasterKeys.
TManPromocaoItens::TManPromocaoItens(QWidget *owner) : TTPLDetailFixedForm(owner)
{
    setObjectName(QStringLiteral("ManPromocaoItens"));
    setWindowTitle(QStringLiteral("Associação das Mercadorias da Promoção"));

    const QStringList cols = itemColumns();
    QStringList qualified, params, sets;
    for (const QString &c : cols) {
        qualified << QStringLiteral("TPED_PROMOCAO_ITEM.") + c;
        params << QLatin1Char(':') + c;
    }
    FQD_->SetSQL(SQL_FQD.arg(qualified.join(QStringLiteral(", "))));
    for (const QString &c : cols) {
        // The three key columns end in _PK; with the family they are the integers, and the
        // remaining columns are currency values.
        const bool integer =
            c.endsWith(QLatin1String("_PK")) || c == QLatin1String("TPED_FAMILIA_FKN");
        TNField *f = FQD_->AddField(c, integer ? TNFieldType::Integer : TNFieldType::Currency);
        f->SetOrigin(QStringLiteral("TPED_PROMOCAO_ITEM.") + c);
        f->SetVisible(false);
        // The prefix also matches the band limits and TPED_QTDE_EMB_VENDA, so these show three
        // decimals like the minimum and maximum. Prices, discounts and awards show two.
        if (c.startsWith(QLatin1String("TPED_QTDE_")))
            f->SetDisplayFormat(QStringLiteral(",0.000"));
        else if (!integer)
            f->SetDisplayFormat(QStringLiteral(",0.00"));
        // Keys, family and TPED_QTDE_EMB_VENDA stay out of the UPDATE, which leaves 22 of the 27
        // columns. They are written when the row is inserted and are not changed by a later edit.
        if (!integer && c != QLatin1String("TPED_QTDE_EMB_VENDA"))
            sets << c + QStringLiteral(" = :") + c;
    }
    // Item fields start hidden, and this brings back the ones meant for the grid. It looks the
    // field up by name, so it has to run after the matching AddField.
    auto show = [this](const char *name, const QString &caption) {
        TNField *f = FQD_->FieldByName(QLatin1String(name));
        f->SetVisible(true);
        f->SetDisplayLabel(caption);
    };
    FQD_->AddField(QStringLiteral("TMER_NOME"), TNFieldType::String, 45)
        ->SetOrigin(QStringLiteral("TMER_MERCADORIA.TMER_NOME"));
    FQD_->AddField(QStringLiteral("TMER_CODIGO_CALC"), TNFieldType::String, 13)
        ->SetOrigin(QStringLiteral("TMER_MERCADORIA.TMER_CODIGO_CALC"));
    // Hidden in the grid, but still needed: SyncMercadoria reads it while a row is being edited.
    FQD_->FieldByName(QStringLiteral("TMER_CODIGO_CALC"))->SetVisible(false);
    FQD_->AddField(QStringLiteral("TMER_PRECO_VENDA"), TNFieldType::Currency)
        ->SetDisplayFormat(QStringLiteral(",0.00"));
    // This column is computed in the SELECT, so it has no table origin to set.
    FQD_->AddField(QStringLiteral("CODIGO_MERCADORIA"), TNFieldType::String, 20);
    show("CODIGO_MERCADORIA", QStringLiteral("Código"));
    show("TMER_NOME", QStringLiteral("Mercadoria"));
    show("TPED_QTDE_MINIMA", QStringLiteral("Quant.Mínima"));
    show("TPED_QTDE_MAXIMA", QStringLiteral("Quant.Máxima"));
    show("TMER_PRECO_VENDA", QStringLiteral("Preço Venda"));
    show("TPED_FAMILIA_FKN", QStringLiteral("Família"));
    show("TPED_QTDE_EMB_VENDA", QStringLiteral("EmbVda"));
    FUpdateQD.InsertSQL = QStringLiteral("INSERT INTO TPED_PROMOCAO_ITEM (") +
                          cols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                          params.join(QStringLiteral(", ")) + QLatin1Char(')');
    // UPDATE and DELETE share this condition. Promotion and both parts of the goods code are
    // needed to hit one row, and the OLD_ values keep pointing at the row as it was loaded.
    const QString where = QStringLiteral(
        " WHERE TPED_PROMOCAO_ITEM_FK_PK = :OLD_TPED_PROMOCAO_ITEM_FK_PK AND "
        "TPED_CODIGO_PRI_FK_PK = :OLD_TPED_CODIGO_PRI_FK_PK AND TPED_CODIGO_SEC_FK_PK = "
        ":OLD_TPED_CODIGO_SEC_FK_PK");
    FUpdateQD.ModifySQL =
        QStringLiteral("UPDATE TPED_PROMOCAO_ITEM SET ") + sets.join(QStringLiteral(", ")) + where;
    FUpdateQD.DeleteSQL = QStringLiteral("DELETE FROM TPED_PROMOCAO_ITEM") + where;
    FKD_->KeyList().Strings() = {QStringLiteral(
        "0=TPED_PROMOCAO_ITEM.TPED_PROMOCAO_ITEM_FK_PK:TPED_PROMOCAO_ITEM.TPED_CODIGO_PRI_FK_PK:"
        "TPED_PROMOCAO_ITEM.TPED_CODIGO_SEC_FK_PK")};

    // Lookups.
    QRY_MERCADORIA = ManNamed(new TNQuery(nullptr, SQL_QRY_MERCADORIA, this), "QRY_MERCADORIA");
    auto goods = [this](const char *name, const char *table, TNFieldType type,
                        const QString &caption) {
        TNField *f = QRY_MERCADORIA->AddField(QLatin1String(name), type,
                                              type == TNFieldType::String ? 45 : 0);
        f->SetOrigin(QLatin1String(table) + QLatin1Char('.') + QLatin1String(name));
        f->SetDisplayLabel(caption);
    };
    goods("TMER_CODIGO_CALC", "TMER_MERCADORIA", TNFieldType::String, QStringLiteral("Código"));
    goods("TMER_NOME", "TMER_MERCADORIA", TNFieldType::String, QStringLiteral("Descrição"));
    goods("TMER_REFERENCIA", "TMER_MERCADORIA", TNFieldType::String, QStringLiteral("Referência"));
    goods("TMER_PRECO_VENDA", "TMER_ESTOQUE", TNFieldType::Currency, QStringLiteral("Preço Venda"));
    KP_MERCADORIA = ManNamed(new TNKeyProvider(this), "KP_MERCADORIA");
    KP_MERCADORIA->SetQuery(QRY_MERCADORIA);
    KP_MERCADORIA->KeyList().Strings() = {QStringLiteral("0=TMER_MERCADORIA.TMER_CODIGO_CALC"),
                                          QStringLiteral("1=TMER_MERCADORIA.TMER_NOME")};
    KP_MERCADORIA->SearchField = QStringLiteral("TMER_CODIGO_CALC");
    KP_MERCADORIA->InfoField = QStringLiteral("TMER_NOME");
    KP_MERCADORIA->Caption = QStringLiteral("Consulta de Mercadorias");
    // The unit is read when the lookup asks for its parameters, not when the form is built,
    // because FValues is still empty at that point.
    KP_MERCADORIA->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        q.SetParam(QStringLiteral("UNIDADE"), FValues.value(3).toInt());
    };
    QS_INFO_MERC = ManNamed(new TNQuery(nullptr, SQL_QS_INFO_MERC, this), "QS_INFO_MERC");
    QS_INFO_MERC->AddField(QStringLiteral("TMER_NOME"), TNFieldType::String, 45);
    QS_INFO_MERC->AddField(QStringLiteral("TMER_CODIGO_CALC"), TNFieldType::String, 13);
    QS_INFO_MERC->AddField(QStringLiteral("TMER_PRECO_VENDA"), TNFieldType::Currency);
    QRY_VALIDA_ITEM = ManNamed(new TNQuery(nullptr, SQL_QRY_VALIDA_ITEM, this), "QRY_VALIDA_ITEM");
    QRY_VALIDA_ITEM->AddField(QStringLiteral("TPED_PROMOCAO_ITEM_FK_PK"), TNFieldType::Integer);
    QRY_PROMOCAO_VIG_ =
        ManNamed(new TNQuery(nullptr, SQL_QRY_PROMOCAO_VIG, this), "QRY_PROMOCAO_VIG_");
    // Captions and formats for the list of promotions that CheckMercadoria hands to ShowInfo. The
    // names are the aliases of the SELECT, so renaming one there means renaming it here.
    auto vig = [this](const char *name, TNFieldType type, const QString &caption) {
        TNField *f = QRY_PROMOCAO_VIG_->AddField(QLatin1String(name), type,
                                                 type == TNFieldType::String ? 40 : 0);
        f->SetDisplayLabel(caption);
        if (type == TNFieldType::Currency)
            f->SetDisplayFormat(QStringLiteral(",0.00"));
    };
    vig("UNIDADE", TNFieldType::Integer, QStringLiteral("Unidade"));
    vig("PROMOCAO", TNFieldType::Integer, QStringLiteral("Promoção"));
    vig("DESCRICAO", TNFieldType::String, QStringLiteral("Descrição"));
    vig("PERIODO", TNFieldType::String, QStringLiteral("Período de Vigência"));
    vig("TIPO", TNFieldType::String, QStringLiteral("Tipo"));
    vig("PRECO_FAIXA1", TNFieldType::Currency, QStringLiteral("Preço Faixa1"));
    vig("DESCONTO_FAIXA1", TNFieldType::Currency, QStringLiteral("% Desc"));
    CreateFamilyQueries(cols);

    // Header.
    auto header = [this](const QString &caption, const char *name) {
        return ManHeaderLine(FHeaderInfoPanel, FHeaderValuePanel, caption, name);
    };
    LBL_CODIGO_PROMOCAO = header(QStringLiteral("Código da Promoção"), "LBL_CODIGO_PROMOCAO");
    LBL_NOME_PROMOCAO = header(QStringLiteral("Nome "), "LBL_NOME_PROMOCAO");

    // Record panel.
    QWidget *record = FManScrollBox->widget();
    // Makes one captioned line in the record panel. The caller adds its edit through the returned
    // panel's layout, and the lines appear in the order of these calls.
    auto row = [record](const QString &caption) {
        auto *panel = new TNPanel(record);
        auto *layout = new QHBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new QLabel(caption, panel));
        record->layout()->addWidget(panel);
        return panel;
    };
    TNPanel *unitRow = row(QStringLiteral("Unidade"));
    EDT_UNIDADE = ManNamed(new TNEdit(unitRow), "EDT_UNIDADE");
    EDT_UNIDADE->setEnabled(false);
    unitRow->layout()->addWidget(EDT_UNIDADE);
    TNPanel *goodsRow = row(QStringLiteral("Mercadoria"));
    EDT_MERCADORIA = ManNamed(new TNMercEdit(goodsRow), "EDT_MERCADORIA");
    EDT_MERCADORIA->SetKeyProvider(KP_MERCADORIA);
    EDT_MERCADORIA->SetAutoFormat(true);
    EDT_MERCADORIA->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
    // Goods are checked in full on a new row only. On an existing row the association is already
    // stored, and the full check would report it as a duplicate of itself.
    EDT_MERCADORIA->OnValidate = [this](QWidget *) {
        if (FQD_->State() == TNDataSetState::Insert)
            CheckMercadoria(true);
    };
    EDT_MERCADORIA->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    // Qt emits textEdited for typing but not for setText, so the texts set by SyncMercadoria do
    // not pass through here.
    connect(EDT_MERCADORIA, &QLineEdit::textEdited, this, [this] { UpdateButtons(); });
    goodsRow->layout()->addWidget(EDT_MERCADORIA);
    LBL_NOME_MERCADORIA = ManNamed(new QLabel(goodsRow), "LBL_NOME_MERCADORIA");
    goodsRow->layout()->addWidget(LBL_NOME_MERCADORIA);

    TNPanel *minRow = row(QStringLiteral("Quantidade Mínima"));
    EDT_TPED_QTDE_MINIMA = numberEdit(minRow, "TPED_QTDE_MINIMA", 9, 3);
    EDT_TPED_QTDE_MINIMA->OnValidate = [this](QWidget *s) { TPLValidateZero(s); };
    // The typed value goes into the field before the bands are refreshed, so that the refresh can
    // work with the new quantity.
    EDT_TPED_QTDE_MINIMA->OnExit = [this](QWidget *) {
        commit(EDT_TPED_QTDE_MINIMA);
        RefreshBands();
    };
    TNPanel *maxRow = row(QStringLiteral("Quantidade Máxima"));
    EDT_TPED_QTDE_MAXIMA = numberEdit(maxRow, "TPED_QTDE_MAXIMA", 9, 3);
    EDT_TPED_QTDE_MAXIMA->OnValidate = [this](QWidget *s) { TPLValidateZero(s); };
    EDT_TPED_QTDE_MAXIMA->OnExit = [this](QWidget *) {
        commit(EDT_TPED_QTDE_MAXIMA);
        // A first band without a limit takes the maximum: with a maximum of 500 and a limit of 0,
        // the limit becomes 500. A limit already filled in is left alone. The commit above must
        // come first, because the value is read back from the field.
        if (FQD_->IsEditing() && limit(1) == TCurrency())
            FQD_->FieldByName(QStringLiteral("TPED_QTDE_LIMITE_FAIXA1"))
                ->SetAsCurrency(fieldValue(QStringLiteral("TPED_QTDE_MAXIMA")));
        RefreshBands();
    };
    TNPanel *priceRow = row(QStringLiteral("Preço Venda"));
    EDT_PRECO_VENDA = ManNamed(new TNEdit(priceRow), "EDT_PRECO_VENDA");
    EDT_PRECO_VENDA->setReadOnly(true);
    priceRow->layout()->addWidget(EDT_PRECO_VENDA);
    createBandSections();
    createSearchPanel();

    BtnSelecao = ManButton(FButtonsPanel, "BtnSelecao", QStringLiteral("&Seleções"),
                           [this] { BtnSelecaoClick(); });
    // The search panel stays hidden after the form is shown until this button opens it;
    // UpdateButtons enables the button in browse state alone.
    BtnLocalizar = ManButton(FButtonsPanel, "BtnLocalizar", QStringLiteral("&Localizar"), [this] {
        PNL_LOCALIZAR->setVisible(true);
        EDT_LOCALIZAR->setFocus();
    });

    // Goods edit synchronisation from the grid.
    connect(FGrid, &QAbstractItemView::clicked, this, [this] {
        SyncMercadoria();
        ControlChanged(FGrid);
    });
    // Clicks are handled above; this covers moves to another row that come from the dataset
    // itself, such as a Locate or a reload.
    FMan.After(&TNQuery::AfterScroll, FHandlers.Guard([this](TNQuery &) { SyncMercadoria(); }));
}

// Makes a numeric edit bound to a field of the item query and adds it to the parent's layout, so
// the parent must already have one. Negative input is switched off. The object name is derived
// from the field, for example EDT_TPED_QTDE_MINIMA.
TNFloatDBEdit *TManPromocaoItens::numberEdit(QWidget *parent, const char *field, int base,
                                             int decimals)
{
    auto *e = new TNFloatDBEdit(parent);
    e->setObjectName(QStringLiteral("EDT_") + QLatin1String(field));
    e->SetBaseSize(base);
    e->SetDecimalSize(decimals);
    e->SetNegative(false);
    e->SetDataSet(FQD_);
    e->SetDataField(QLatin1String(field));
    e->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
    parent->layout()->addWidget(e);
    return e;
}

// The template creates its own handlers first, so the ones added here can be placed before or
// around them.
void TManPromocaoItens::NFormCreate()
{
    TTPLDetailFixedForm::NFormCreate();
    Settings().AutoKeyMode = 0;
    Settings().ConfirmApply = false;
    ContinuousInsert = false; // the next new row starts after the list is reloaded

    // The new row's key, before the template's own handler.
    FMan.Before(&TNQuery::BeforePost, FHandlers.Guard([this](TNQuery &q) {
        // The state is noted before the post, because the dataset is no longer in Insert once the
        // row has been posted. The key is then taken from the goods edit, which holds what the
        // user finally entered.
        FNewRow = q.State() == TNDataSetState::Insert;
        if (FNewRow) {
            setField(QStringLiteral("TPED_PROMOCAO_ITEM_FK_PK"), FValues.value(0).toInt());
            setField(QStringLiteral("TPED_CODIGO_PRI_FK_PK"), EDT_MERCADORIA->GetCodeValue(false));
            setField(QStringLiteral("TPED_CODIGO_SEC_FK_PK"), EDT_MERCADORIA->GetCodeValue(true));
        }
    }));
    // The template's apply runs inside, under the wait.
    FHandlers.ChainAround(FQD_->AfterPost, [this](TNQuery &, const std::function<void()> &apply) {
        runSave(apply, !PreSQL().isEmpty() || !PostSQL().isEmpty(),
                QStringLiteral("Aguarde...Replicando as mercadorias da família..."),
                QStringLiteral("Aguarde...Gravando dados..."));
    });
    FHandlers.ChainAround(FQD_->AfterDelete, [this](TNQuery &, const std::function<void()> &apply) {
        runSave(apply, !PreSQL().isEmpty(),
                QStringLiteral("Aguarde...Excluindo registros associados..."),
                QStringLiteral("Aguarde...Excluindo registro..."));
    });
}

// Runs a save step with the wait dialog on screen. The dialog is hidden on both ways out, and an
// exception goes on to the caller, so a failed save does not leave it standing over the form.
void TManPromocaoItens::runSave(const std::function<void()> &save, bool family,
                                const QString &waitFamily, const QString &waitPlain)
{
    Wait.Show(family ? waitFamily : waitPlain, false);
    try {
        save();
    } catch (...) {
        Wait.Hide();
        throw;
    }
    Wait.Hide();
}

// Must run before the form is shown, because showEvent and the queries read FValues. By position,
// 0 is the promotion, 1 its name, 2 the award switch, 3 the unit, and 5 the switch that copies the
// sale price into the bands. Both switches count as on when they hold S. Positions are read with
// value(), so a short list gives empty texts instead of failing.
void TManPromocaoItens::SetMasterKeys(const QStringList &values)
{
    FValues = values;
    LBL_CODIGO_PROMOCAO->setText(values.value(0));
    LBL_NOME_PROMOCAO->setText(values.value(1));
    EDT_UNIDADE->setText(values.value(3));
}

void TManPromocaoItens::showEvent(QShowEvent *event)
{
    TTPLDetailFixedForm::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. Returning here keeps such an event from clearing the goods edit or closing the
    // search panel in the middle of work.
    if (event->spontaneous())
        return;
    if (FQD_->State() != TNDataSetState::Insert)
        EDT_MERCADORIA->clear();
    // The section of the other type is collapsed and out of the way; its edits share the limit
    // and award fields, so its values are cleared on the row (InitNewRecord), not in its edits.
    ExpandPanels({PNL_PRECO.Panel}, !isDiscount(), false);
    ExpandPanels({PNL_DESCONTO.Panel}, isDiscount(), false);
    PNL_PRECO.Panel->setVisible(!isDiscount());
    PNL_DESCONTO.Panel->setVisible(isDiscount());
    // Award edits in both sections follow the same switch, so the visible one is right whichever
    // type the promotion has.
    const bool awards = FValues.value(2) == QLatin1String("S");
    for (TBandSection *s : {&PNL_PRECO, &PNL_DESCONTO})
        for (TNFloatDBEdit *e : s->Award)
            e->setEnabled(awards);
    PNL_LOCALIZAR->hide();
    RefreshBands();
    if (FQD_->State() == TNDataSetState::Insert)
        EDT_MERCADORIA->setFocus();
    else if (FGrid->isEnabled())
        FGrid->setFocus();
}

// The filter is removed only when the close goes ahead; a refused close leaves the user's filtered
// list as it was.
void TManPromocaoItens::QueryClose(QObject *sender, bool &canClose)
{
    TTPLDetailFixedForm::QueryClose(sender, canClose);
    if (canClose && FQD_->Filtered())
        FQD_->SetFiltered(false);
}

// Reads a currency value, giving zero when there is no row to read from. A list can be empty while
// its first row is being inserted, and in that case the field is read, which is why IsEditing is
// tested as well.
TCurrency TManPromocaoItens::fieldValue(const QString &name) const
{
    if (!FQD_->Active() || (FQD_->IsEmpty() && !FQD_->IsEditing()))
        return {};
    return FQD_->FieldByName(name)->AsCurrency();
}

void TManPromocaoItens::setField(const QString &name, const QVariant &value)
{
    FQD_->FieldByName(name)->SetValue(value);
}

// Copies an edit's text into its field straight away, so that code in the same exit handler sees
// the new value. An empty edit clears the field instead of storing zero. Outside an edit or insert
// nothing is written.
void TManPromocaoItens::commit(TNFloatDBEdit *edit)
{
    if (!FQD_->IsEditing())
        return;
    TNField *field = FQD_->FieldByName(edit->DataField());
    if (edit->text().trimmed().isEmpty())
        field->Clear();
    else
        field->SetAsCurrency(edit->GetCurrencyValue());
}

// Fills a new row so that one band covers everything: quantities from 1 to 999999999, band 1 with
// that same upper limit, and bands 2 to 5 with limit 0, which BeforeApply treats as unused.
void TManPromocaoItens::InitNewRecord(const QVariant &masterKey)
{
    Q_UNUSED(masterKey);
    setField(QStringLiteral("TPED_PROMOCAO_ITEM_FK_PK"), FValues.value(0).toInt());
    setField(QStringLiteral("TPED_QTDE_MINIMA"), 1);
    setField(QStringLiteral("TPED_QTDE_MAXIMA"), 999999999);
    for (int band = 1; band <= 5; ++band) {
        setField(bandField("TPED_QTDE_LIMITE_FAIXA", band), band == 1 ? 999999999 : 0);
        setField(bandField("TPED_PREMIO_UNIDADE_FAIXA", band), 0);
        // Discounts start at 0 for a discount promotion and without a value for a price promotion.
        // In the first case the prices are emptied too, so the row carries values of one type.
        setField(bandField("TPED_DESCONTO_FAIXA", band), isDiscount() ? QVariant(0) : QVariant());
        if (isDiscount())
            setField(bandField("TPED_PRECO_FAIXA", band), QVariant());
    }
    EDT_MERCADORIA->clear();
    LBL_NOME_MERCADORIA->clear();
    EDT_PRECO_VENDA->clear();
    FSalePrice = TCurrency();
    RefreshBands();
    // Before the form is on screen the focus is left to showEvent, which sets it for a new row.
    if (EDT_MERCADORIA->isVisible())
        EDT_MERCADORIA->setFocus();
}

// The template decides first and this narrows the result. Goods can be chosen on a new row or when
// there is no row at all, and a new row cannot be applied until the goods edit holds a code of at
// least 1.
void TManPromocaoItens::UpdateButtons()
{
    TTPLDetailFixedForm::UpdateButtons();
    const bool inserting = FQD_->State() == TNDataSetState::Insert;
    EDT_MERCADORIA->setEnabled(inserting || !FQD_->Active() || FQD_->IsEmpty());
    if (inserting && EDT_MERCADORIA->GetCodeValue(false) < 1)
        FApplyButton->setEnabled(false);
    BtnLocalizar->setEnabled(FQD_->State() == TNDataSetState::Browse);
}

void TManPromocaoItens::DataChanged()
{
    ControlChanged(FQD_);
}

void TManPromocaoItens::ControlChanged(QObject *sender)
{
    Q_UNUSED(sender);
    RefreshBands();
    SyncMercadoria();
}

// Moves the goods code between the edit and the row. In Browse and Edit the row fills the edit; in
// Insert the edit fills the row, as the code being typed is the newer one. FSyncing turns away a
// nested call, such as one arriving through DataChanged while this one is still writing.
void TManPromocaoItens::SyncMercadoria()
{
    if (FSyncing || !FQD_->Active())
        return;
    FSyncing = true;
    switch (FQD_->State()) {
    case TNDataSetState::Browse:
        if (!FQD_->IsEmpty()) {
            // Browse shows the code joined from its two key parts, 123 and 4 as 123.4, whereas
            // Edit shows the TMER_CODIGO_CALC text.
            EDT_MERCADORIA->setText(
                QString::number(
                    FQD_->FieldByName(QStringLiteral("TPED_CODIGO_PRI_FK_PK"))->AsInteger()) +
                QLatin1Char('.') +
                QString::number(
                    FQD_->FieldByName(QStringLiteral("TPED_CODIGO_SEC_FK_PK"))->AsInteger()));
            LBL_NOME_MERCADORIA->setText(
                FQD_->FieldByName(QStringLiteral("TMER_NOME"))->AsString());
        }
        break;
    case TNDataSetState::Edit:
        EDT_MERCADORIA->setText(FQD_->FieldByName(QStringLiteral("TMER_CODIGO_CALC"))->AsString());
        LBL_NOME_MERCADORIA->setText(FQD_->FieldByName(QStringLiteral("TMER_NOME"))->AsString());
        break;
    case TNDataSetState::Insert:
        // A code below 1 means that nothing usable has been entered yet, so the key fields are
        // left untouched.
        if (EDT_MERCADORIA->GetCodeValue(false) >= 1) {
            setField(QStringLiteral("TPED_CODIGO_PRI_FK_PK"), EDT_MERCADORIA->GetCodeValue(false));
            setField(QStringLiteral("TPED_CODIGO_SEC_FK_PK"), EDT_MERCADORIA->GetCodeValue(true));
        }
        break;
    default:
        break;
    }
    FSyncing = false;
}

// Checks that the goods exist in the unit and refreshes name and sale price on screen. With full
// set it goes on to what matters for a new row: other promotions, duplicates and default prices.
// BeforeApply passes full for an insert and leaves it out for an update.
void TManPromocaoItens::CheckMercadoria(bool full)
{
    const int primary = EDT_MERCADORIA->GetCodeValue(false);
    const int secondary = EDT_MERCADORIA->GetCodeValue(true);
    QS_INFO_MERC->SetParam(QStringLiteral("UNIDADE"), FValues.value(3).toInt());
    QS_INFO_MERC->SetParam(QStringLiteral("CODPRI"), primary);
    QS_INFO_MERC->SetParam(QStringLiteral("CODSEC"), secondary);
    // A code below 1 skips the query and counts as not found.
    const bool found = primary >= 1 && OpenQuery(*QS_INFO_MERC, {}, RaiseOpenError);
    RaiseValidationIf(SNaoCadastrado, !found, EDT_MERCADORIA);
    const QString name = QS_INFO_MERC->FieldByName(QStringLiteral("TMER_NOME"))->AsString();
    FSalePrice = QS_INFO_MERC->FieldByName(QStringLiteral("TMER_PRECO_VENDA"))->AsCurrency();
    LBL_NOME_MERCADORIA->setText(name);
    EDT_PRECO_VENDA->setText(FSalePrice.ToText(2, true));
    if (!full)
        return;
    QRY_PROMOCAO_VIG_->SetParam(QStringLiteral("UNIDADE"), FValues.value(3).toInt());
    QRY_PROMOCAO_VIG_->SetParam(QStringLiteral("CODPRI"), primary);
    QRY_PROMOCAO_VIG_->SetParam(QStringLiteral("CODSEC"), secondary);
    // Shown for information; no result is tested here, so goods in another promotion can still be
    // added to this one.
    ShowInfo(QRY_PROMOCAO_VIG_, primary, secondary, name);
    QRY_VALIDA_ITEM->SetParam(QStringLiteral("PROMOCAO"), FValues.value(0).toInt());
    QRY_VALIDA_ITEM->SetParam(QStringLiteral("CODPRI"), primary);
    QRY_VALIDA_ITEM->SetParam(QStringLiteral("CODSEC"), secondary);
    // A returned row means that the goods already belong to this promotion. The query is closed
    // before the check, because raising the message leaves the method.
    const bool exists = OpenQuery(*QRY_VALIDA_ITEM, {}, RaiseOpenError);
    QRY_VALIDA_ITEM->Close();
    RaiseValidationIf(SJaAssociada, exists, EDT_MERCADORIA);
    // With this switch on, the five price bands take the sale price just read.
    if (FValues.value(5) == QLatin1String("S") && FQD_->IsEditing())
        for (int band = 1; band <= 5; ++band)
            FQD_->FieldByName(bandField("TPED_PRECO_FAIXA", band))->SetAsCurrency(FSalePrice);
    FApplyButton->setEnabled(FQD_->IsEditing());
}

// Before the goods list opens, the same query is run once to see whether the unit has any goods
// with a sale price. If there are none, the message replaces an empty list. Other edits go
// straight to the template.
void TManPromocaoItens::MercDataBrowse(QWidget *edit, bool refresh)
{
    if (edit == EDT_MERCADORIA) {
        QRY_MERCADORIA->SetParam(QStringLiteral("UNIDADE"), FValues.value(3).toInt());
        const bool rows = OpenQuery(*QRY_MERCADORIA, {}, RaiseOpenError);
        QRY_MERCADORIA->Close();
        RaiseValidationIf(SSemPreco, !rows, EDT_MERCADORIA);
    }
    TTPLDetailFixedForm::MercDataBrowse(edit, refresh);
}

// Last checks before a row is written. The order matters: goods first, then limits and the
// adjustment of the bands, then the values, and the family statements at the end, once the row
// holds its final values.
void TManPromocaoItens::BeforeApply(TNQuery *dataSet)
{
    TTPLDetailFixedForm::BeforeApply(dataSet);
    const bool inserting = FQD_->State() == TNDataSetState::Insert;
    CheckMercadoria(inserting);
    TBandSection &s = section();
    TPLForceValidateZero(s.Limit[0]);
    // A discount, which starts at 0 on a new row, gets the negative check, while a price gets the
    // zero check.
    if (isDiscount())
        TPLForceValidateNegative(s.Value[0]);
    else
        TPLForceValidateZero(s.Value[0]);
    // Band 1 is checked in any case, bands 2 to 4 when their limit is above zero. The limit is
    // read again on each turn, so a change made by AdjustBands for one band counts for the next.
    for (int band = 1; band <= 4; ++band) {
        if (band > 1 && !(limit(band) > TCurrency()))
            continue;
        CheckBandLimit(band, limit(band));
        AdjustBands(band);
    }
    // A separate pass, because the bands in use are settled only after the adjustments above.
    // Value counts from 0, so band 3 is Value[2].
    for (int band = 1; band <= 5; ++band) {
        if (band > 1 && !(limit(band) > TCurrency()))
            continue;
        if (isDiscount())
            TPLForceValidateNegative(s.Value[band - 1]);
        else
            TPLForceValidateZero(s.Value[band - 1]);
    }
    // Kept for the audit entry, because ExecuteAction empties the label after a save.
    FAuditName = LBL_NOME_MERCADORIA->text();
    // The family statements carry the values the row is saved with.
    if (inserting)
        PrepareFamilyInsert();
    else
        PrepareFamilyUpdate();
}

// Actions 3 and 5 get extra work around the template; the others pass straight through. 3 queues
// the family deletion before the template acts, and 5 is the save whose family statements
// BeforeApply prepares.
void TManPromocaoItens::ExecuteAction(quint8 action)
{
    if (action != 3 && action != 5) {
        TTPLDetailFixedForm::ExecuteAction(action);
        return;
    }
    // The queued statements serve this action only.
    struct Clear
    {
        TManPromocaoItens *form;
        // The destructor empties the lists on each way out, including the early returns and an
        // exception from the save, so that no statement is carried over into a later action.
        ~Clear() { form->ClearSQLLists(); }
    } clear{this};
    ClearSQLLists();
    if (action == 3) {
        if (IsEmpty())
            return;
        // Read now, because the row is gone by the time the deletion is complete.
        FAuditName = FQD_->FieldByName(QStringLiteral("TMER_NOME"))->AsString();
        PrepareFamilyDelete();
    }
    // State and key are taken before the template acts: a successful save leaves Insert, and the
    // reload loses the current position.
    const bool inserting = FQD_->State() == TNDataSetState::Insert;
    const QVariantList key{FQD_->FieldByName(QStringLiteral("TPED_CODIGO_PRI_FK_PK"))->Value(),
                           FQD_->FieldByName(QStringLiteral("TPED_CODIGO_SEC_FK_PK"))->Value()};
    TTPLDetailFixedForm::ExecuteAction(action);
    if (FQD_->State() != TNDataSetState::Browse)
        return; // refused or cancelled
    // One reload of the list per save.
    const bool rows = OpenQuery(*FQD_, FMasterKey, RaiseOpenError);
    EDT_MERCADORIA->clear();
    LBL_NOME_MERCADORIA->clear();
    // After a changed row is saved, the cursor goes back to it in the reloaded list.
    if (action == 5 && !inserting && rows)
        FQD_->Locate(QStringLiteral("TPED_CODIGO_PRI_FK_PK;TPED_CODIGO_SEC_FK_PK"), key);
    // A saved new row leads straight to the next one, and so does a list left without rows, for
    // instance after its last item is deleted. Otherwise the goods edit, cleared above, is filled
    // again from the current row.
    if ((action == 5 && inserting) || !rows)
        TTPLDetailFixedForm::ExecuteAction(0);
    else
        SyncMercadoria();
}

bool TManPromocaoItens::FillAuditInfo(TArchLogInfo &info)
{
    info.ObjectText = QStringLiteral("MANUTENCAO DE PROMOCAO ITENS");
    info.Module = QStringLiteral("Faturamento");
    info.Instance = windowTitle();
    // Uses the name stored by BeforeApply or ExecuteAction instead of the label, which may already
    // show other goods or nothing.
    info.Code =
        QStringLiteral(" Cód.: ") + FValues.value(0) + QStringLiteral(", Merc.: ") + FAuditName;
    return true;
}

// Opens the selection form for the same unit and promotion. The list is then reopened to pick up
// its changes; if it was closed before, it stays closed.
void TManPromocaoItens::BtnSelecaoClick()
{
    const TModalFormHolder<TManPromocaoSelecao> selection(this);
    selection->AbreSelecao(FValues.value(3), FValues.value(0));
    // The goods may have changed in the database.
    if (FQD_->Active()) {
        FQD_->Close();
        FQD_->Open();
    }
}
