/*
 * Puts the goods that pass a filter into a promotion, or takes them out, in one stored procedure
 * call. AbreAgrupamento reads the promotion, lists the goods of its store and shows the form
 * modally; the result tells whether the call went through. The filter and the dropped goods are
 * kept as SQL text, which goes both to the list and to the procedure, so the two must stay in
 * step. Limits and bands stay disabled until Associar fills their defaults, and UpdateBands must
 * follow each change of a limit, since it decides which of the five bands are open.
 */
#include "commercial/man_promocao_agrupamento.h"

#include "commercial/promocao_criterio.h"
#include "commercial/promocao_faixas.h"
#include "core/common/ncurrency.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfloatedit.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The store's goods with their main supplier; the filter and the drops follow.
const QString SQL_MERCADORIAS = QStringLiteral(
    "SELECT TMER_MERCADORIA.TMER_CODIGO_PRI_PK || '.' || TMER_MERCADORIA.TMER_CODIGO_SEC_PK AS "
    "CODIGO, TMER_MERCADORIA.TMER_NOME, TFOR_FORNECEDOR.TFOR_NOME_RAZAO, "
    "TMER_MERCADORIA.TMER_GRUPO_MERCADORIA_FK, TMER_MERCADORIA.TMER_SUBGRUPO_MERCADORIA_FK, "
    "TMER_ESTOQUE.TMER_GRUPO_PRAZO_FK, TMER_ESTOQUE.TMER_LINHA_VENDA_FKN, "
    "TMER_MERCADORIA.TMER_CODIGO_PRI_PK, TMER_MERCADORIA.TMER_CODIGO_SEC_PK FROM TMER_ESTOQUE "
    "JOIN TMER_MERCADORIA ON TMER_MERCADORIA.TMER_CODIGO_PRI_PK = "
    "TMER_ESTOQUE.TMER_CODIGO_PRI_FK_PK AND TMER_MERCADORIA.TMER_CODIGO_SEC_PK = "
    "TMER_ESTOQUE.TMER_CODIGO_SEC_FK_PK LEFT JOIN TFOR_FORNECEDOR ON "
    "TFOR_FORNECEDOR.TFOR_FORNECEDOR_PK = TMER_ESTOQUE.TMER_FORNECEDOR_PRINCIPAL_FK WHERE "
    "TMER_ESTOQUE.TMER_UNIDADE_FK_PK = :UNIDADE");
// Kept apart from the select because the filter and the drops extend the WHERE clause and must
// come before the ordering.
const QString SQL_ORDEM = QStringLiteral(" ORDER BY TMER_MERCADORIA.TMER_NOME");
const QString SQL_PROMOCAO = QStringLiteral(
    "SELECT TPED_UNIDADE_FK, TPED_PAGAMENTO_PREMIACAO, TPED_TIPO_PROMOCAO FROM TPED_PROMOCAO "
    "WHERE TPED_PROMOCAO_PK = :PROMOCAO");

const QString SAtencao = QStringLiteral("Atenção");
const QString SExcluiMercadoria = QStringLiteral("Confirma a exclusão da mercadoria? ");
const QString SMaxMenorMin =
    QStringLiteral("A quantidade máxima está menor que a quantidade mímima.");
const QString SDescontoZero = QStringLiteral("O desconto promocional é zero.");
const QString SDescontoMenor =
    QStringLiteral("O desconto promocional está menor que o desconto da faixa inferior.");
const QString SConfirmaInclusao = QStringLiteral("Confirma inclusão dos itens na promoção?");
const QString SConfirmaExclusao = QStringLiteral("Confirma exclusão dos itens na promoção?");
const QString SResultado = QStringLiteral("Resultado");

// Makes a limit, discount or prize field that takes no negative number and hands its exit check to
// the form's template. The base and decimal sizes set the room for digits: quantities and prizes
// use 9 and 3, discounts 2 and 2.
TNFloatEdit *numberEdit(TTPLDataForm *form, QWidget *parent, const QString &name, int base,
                        int decimals)
{
    auto *e = new TNFloatEdit(parent);
    e->setObjectName(name);
    e->SetBaseSize(base);
    e->SetDecimalSize(decimals);
    e->SetNegative(false);
    e->OnBeforeExit = [form](QWidget *s, bool &v) { form->TPLBeforeExit(s, v); };
    return e;
}

} // namespace

TManPromocaoAgrupamento::TManPromocaoAgrupamento(QWidget *owner) : TTPLDataForm(owner)
{
    setObjectName(QStringLiteral("ManPromocaoAgrupamento"));
    setWindowTitle(QStringLiteral("Inclusão de Mercadorias na Promoção"));
    SetTopBarCaption(windowTitle());
    // The cast is unchecked, so it relies on the template giving the client panel a vertical box
    // layout.
    auto *layout = static_cast<QVBoxLayout *>(FClientConteinerPanel->layout());

    QRY_PROMOCAO = ManNamed(new TNQuery(nullptr, SQL_PROMOCAO, this), "QRY_PROMOCAO");
    QRY_PROMOCAO->AddField(QStringLiteral("TPED_UNIDADE_FK"), TNFieldType::Integer);
    QRY_PROMOCAO->AddField(QStringLiteral("TPED_PAGAMENTO_PREMIACAO"), TNFieldType::String, 1);
    QRY_PROMOCAO->AddField(QStringLiteral("TPED_TIPO_PROMOCAO"), TNFieldType::String, 2);
    QRY_MERCADORIAS = ManNamed(new TNQuery(this), "QRY_MERCADORIAS");
    const struct
    {
        const char *name, *label;
    } columns[] = {{"CODIGO", "Código"},
                   {"TMER_NOME", "Nome"},
                   {"TFOR_NOME_RAZAO", "Fornecedor"},
                   {"TMER_GRUPO_MERCADORIA_FK", "Grupo"},
                   {"TMER_SUBGRUPO_MERCADORIA_FK", "Subgrupo"},
                   {"TMER_GRUPO_PRAZO_FK", "Gr. Prazo"},
                   {"TMER_LINHA_VENDA_FKN", "Linha "}};
    for (const auto &c : columns)
        QRY_MERCADORIAS->AddField(QLatin1String(c.name), TNFieldType::String, 45)
            ->SetDisplayLabel(QString::fromUtf8(c.label));
    // The key parts are also read as hidden integers because CODIGO is joined text, such as 120.3,
    // while a drop needs the two numbers apart.
    for (const char *name : {"TMER_CODIGO_PRI_PK", "TMER_CODIGO_SEC_PK"})
        QRY_MERCADORIAS->AddField(QLatin1String(name), TNFieldType::Integer)->SetVisible(false);

    layout->addWidget(ManLabel(FClientConteinerPanel, "LBL_MERCADORIAS",
                               QStringLiteral("Mercadorias Selecionadas")));
    GRD_MERCADORIAS = ManNamed(new TNDBGrid(FClientConteinerPanel), "GRD_MERCADORIAS");
    GRD_MERCADORIAS->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GRD_MERCADORIAS->SetDataSet(QRY_MERCADORIAS);
    layout->addWidget(GRD_MERCADORIAS, 1);

    auto *limits = new QWidget(FClientConteinerPanel);
    auto *grid = new QGridLayout(limits);
    grid->addWidget(new QLabel(QStringLiteral("Quantidade Mínima"), limits), 0, 0);
    EDT_QTDE_MIN = numberEdit(this, limits, QStringLiteral("EDT_QTDE_MIN"), 9, 3);
    grid->addWidget(EDT_QTDE_MIN, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Quantidade Máxima"), limits), 0, 2);
    EDT_QTDE_MAX = numberEdit(this, limits, QStringLiteral("EDT_QTDE_MAX"), 9, 3);
    grid->addWidget(EDT_QTDE_MAX, 0, 3);
    LBL_DESCONTO = ManLabel(limits, "LBL_DESCONTO", QString());
    grid->addWidget(LBL_DESCONTO, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Prêmio por Unidade Vendida"), limits), 1, 4);
    // Index i holds band i + 1, and the object names carry the band number. Each band has a panel
    // of its own so that UpdateBands can show or hide it whole.
    for (int i = 0; i < 5; ++i) {
        const QString n = QString::number(i + 1);
        PNL_FAIXA_N[i] = new QWidget(limits);
        PNL_FAIXA_N[i]->setObjectName(QStringLiteral("PNL_FAIXA_") + n);
        auto *row = new QHBoxLayout(PNL_FAIXA_N[i]);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new QLabel(n + QStringLiteral("a. Faixa "), PNL_FAIXA_N[i]));
        LBL_MINIMO_N[i] = ManLabel(PNL_FAIXA_N[i], "", QString());
        LBL_MINIMO_N[i]->setObjectName(QStringLiteral("LBL_MINIMO_") + n);
        row->addWidget(LBL_MINIMO_N[i]);
        EDT_QTDE_MAX_N[i] =
            numberEdit(this, PNL_FAIXA_N[i], QStringLiteral("EDT_QTDE_MAX_") + n, 9, 3);
        EDT_DESCONTO_N[i] =
            numberEdit(this, PNL_FAIXA_N[i], QStringLiteral("EDT_DESCONTO_") + n, 2, 2);
        EDT_PREMIO_N[i] = numberEdit(this, PNL_FAIXA_N[i], QStringLiteral("EDT_PREMIO_") + n, 9, 3);
        for (QWidget *w :
             {static_cast<QWidget *>(EDT_QTDE_MAX_N[i]), static_cast<QWidget *>(EDT_DESCONTO_N[i]),
              static_cast<QWidget *>(EDT_PREMIO_N[i])})
            row->addWidget(w);
        grid->addWidget(PNL_FAIXA_N[i], 2 + i, 0, 1, 5);
        // The lambda keeps its own copy of i, so each discount field checks its own band. The
        // discount check only informs and does not refuse the value.
        EDT_DESCONTO_N[i]->OnValidate = [this, i](QWidget *s) {
            TPLValidateNegative(s);
            checkDiscount(i + 1);
        };
        EDT_PREMIO_N[i]->OnValidate = [this](QWidget *s) { TPLValidateNegative(s); };
    }
    // The last band has no typed maximum: UpdateBands fills it with the general maximum while the
    // band is open.
    EDT_QTDE_MAX_N[4]->setReadOnly(true);
    layout->addWidget(limits);

    EDT_QTDE_MIN->OnValidate = [this](QWidget *s) {
        TPLForceValidateZero(s);
        UpdateBands();
    };
    // A maximum below the minimum is refused before anything else changes. A first band still
    // blank or zero takes the whole range, which leaves the other bands closed until a lower
    // maximum is typed there.
    EDT_QTDE_MAX->OnValidate = [this](QWidget *s) {
        TPLForceValidateZero(s);
        RaiseValidationIf(SMaxMenorMin, value(EDT_QTDE_MAX) < value(EDT_QTDE_MIN), s);
        if (value(EDT_QTDE_MAX_N[0]) == TCurrency())
            EDT_QTDE_MAX_N[0]->setText(EDT_QTDE_MAX->text());
        UpdateBands();
        EDT_QTDE_MAX_N[0]->setFocus();
    };
    // Stops at the fourth band, because the handler writes to the next one and the fifth is not
    // typed.
    for (int i = 0; i < 4; ++i)
        EDT_QTDE_MAX_N[i]->OnValidate = [this, i](QWidget *s) {
            TPLForceValidateZero(s);
            checkBand(i + 1);
            UpdateBands();
            // A band that ends below the general maximum opens the next one, which then runs up to
            // that maximum. With a maximum of 100, typing 10 in band 1 gives band 2 the value 100;
            // typing 50 in band 2 then gives band 3 the value 100. Whatever the next band's
            // maximum held is replaced, and the second UpdateBands closes the bands after it.
            if (value(EDT_QTDE_MAX_N[i]) < value(EDT_QTDE_MAX)) {
                EDT_QTDE_MAX_N[i + 1]->setText(EDT_QTDE_MAX->text());
                UpdateBands();
            }
        };

    TNPanel *buttons = ManButtonsPanel(FClientConteinerPanel);
    BtnAssociar = ManButton(buttons, "BtnAssociar", QStringLiteral("A&ssociar"),
                            [this] { BtnAssociarClick(); });
    BtnExcluir =
        ManButton(buttons, "BtnExcluir", QStringLiteral("E&xcluir"), [this] { BtnExcluirClick(); });
    BtnConfirmar = ManButton(buttons, "BtnConfirmar", QStringLiteral("Confirm&ar"),
                             [this] { BtnConfirmarClick(); });
    BtnFechar = ManButton(buttons, "BtnFechar", QStringLiteral("&Fechar"), [this] { close(); });
    layout->addWidget(buttons);

    // Delete in the list drops the goods.
    TakeKeys([this](int key, Qt::KeyboardModifiers) {
        // Acts only while the list itself has the focus, so that Delete keeps its usual use in the
        // number fields.
        if (key != Qt::Key_Delete || focusWidget() != GRD_MERCADORIAS)
            return false;
        DropCurrentGoods();
        return true;
    });
}

// Reads a blank field as zero. The band rules depend on this: a closed band is blanked, so its
// maximum counts as zero in the comparisons.
TCurrency TManPromocaoAgrupamento::value(TNFloatEdit *edit) const
{
    return edit->text().trimmed().isEmpty() ? TCurrency() : edit->GetCurrencyValue();
}

// The filter is put right after the store condition of the goods query, so it must be empty or
// start with a space and AND, and use that query's table names. The drops and the result of an
// earlier call are cleared first. FUnit must be read before openGoods, which binds it.
bool TManPromocaoAgrupamento::AbreAgrupamento(const QString &promotion, const QString &filter)
{
    FPromotion = promotion;
    FFilter = filter;
    FExclusion.clear();
    FDone = false;
    // Covers all the number fields of the form. Taking goods out needs none of them, so Excluir
    // stays usable without Associar.
    for (QWidget *w : findChildren<TNFloatEdit *>())
        w->setEnabled(false);
    BtnConfirmar->setEnabled(false);
    OpenQuery(*QRY_PROMOCAO, promotion.toInt(), RaiseOpenError);
    FUnit = QRY_PROMOCAO->FieldByName(QStringLiteral("TPED_UNIDADE_FK"))->AsInteger();
    FPrizeFlag = QRY_PROMOCAO->FieldByName(QStringLiteral("TPED_PAGAMENTO_PREMIACAO"))->AsString();
    LBL_DESCONTO->setText(
        QRY_PROMOCAO->FieldByName(QStringLiteral("TPED_TIPO_PROMOCAO"))->AsString() ==
                QLatin1String("DS")
            ? QStringLiteral("Desconto Promocional")
            : QStringLiteral("Desconto s/ Prc.Venda"));
    QRY_PROMOCAO->Close();
    openGoods();
    // Runs before the form is shown, so the bands already have their right visibility when it
    // appears.
    UpdateBands();
    ShowModal();
    return FDone;
}

// Builds the text anew from the filter and the drops so far, which is why the query is closed and
// opened again after each drop.
void TManPromocaoAgrupamento::openGoods()
{
    // Always the promotion's own store.
    QRY_MERCADORIAS->Close();
    QRY_MERCADORIAS->SetSQL(SQL_MERCADORIAS + FFilter + FExclusion + SQL_ORDEM);
    OpenQuery(*QRY_MERCADORIAS, FUnit, RaiseOpenError);
}

void TManPromocaoAgrupamento::DropCurrentGoods()
{
    if (!QRY_MERCADORIAS->Active() || QRY_MERCADORIAS->IsEmpty())
        return;
    if (ShowDialog(SExcluiMercadoria, QStringLiteral("Atenção!"), doYesNo, diQuestion, dbNo) !=
        drYes)
        return;
    // Both key parts are read before openGoods closes the query and the current row is lost.
    const int primary =
        QRY_MERCADORIAS->FieldByName(QStringLiteral("TMER_CODIGO_PRI_PK"))->AsInteger();
    const int secondary =
        QRY_MERCADORIAS->FieldByName(QStringLiteral("TMER_CODIGO_SEC_PK"))->AsInteger();
    // Adds one condition per dropped goods. For 120.3 it excludes the row whose primary code is
    // 120 and secondary code is 3; both are compared, so 120.4 stays in the list. Nothing is
    // deleted from the database here.
    FExclusion += QStringLiteral(" AND NOT (TMER_MERCADORIA.TMER_CODIGO_PRI_PK = ") +
                  QString::number(primary) +
                  QStringLiteral(" AND TMER_MERCADORIA.TMER_CODIGO_SEC_PK = ") +
                  QString::number(secondary) + QLatin1Char(')');
    openGoods();
}

// Opens the fields for typing and sets the defaults; pressing it again discards the limits typed
// before. Prizes can be typed only when the promotion's flag is S.
void TManPromocaoAgrupamento::BtnAssociarClick()
{
    EDT_QTDE_MIN->setEnabled(true);
    EDT_QTDE_MAX->setEnabled(true);
    const bool prizes = FPrizeFlag == QLatin1String("S");
    for (int i = 0; i < 5; ++i) {
        EDT_QTDE_MAX_N[i]->setEnabled(i < 4);
        EDT_DESCONTO_N[i]->setEnabled(true);
        EDT_PREMIO_N[i]->setEnabled(prizes);
    }
    BtnConfirmar->setEnabled(true);
    EDT_QTDE_MIN->setText(QStringLiteral("1,000"));
    EDT_QTDE_MAX->setText(QStringLiteral("999.999.999,000"));
    LBL_MINIMO_N[0]->setText(QStringLiteral("0,000"));
    // The first band ends at the general maximum, so UpdateBands leaves it as the only open one
    // and blanks the other four.
    EDT_QTDE_MAX_N[0]->setText(QStringLiteral("999.999.999,000"));
    for (int i = 0; i < 4; ++i)
        EDT_DESCONTO_N[i]->setText(QStringLiteral("0,00"));
    UpdateBands();
    EDT_QTDE_MIN->setFocus();
}

void TManPromocaoAgrupamento::UpdateBands()
{
    const TCurrency max = value(EDT_QTDE_MAX);
    LBL_MINIMO_N[0]->setText(value(EDT_QTDE_MIN).ToText(3, true));
    const TCurrency one = TCurrency::FromUnits(1);
    // Each later band starts one step above the maximum of the band before it, so neighbouring
    // bands do not overlap.
    for (int n = 2; n <= 5; ++n)
        LBL_MINIMO_N[n - 1]->setText((value(EDT_QTDE_MAX_N[n - 2]) + one).ToText(3, true));
    // A band opens when the one before it ends below the general maximum and, from the third on,
    // also rises above its own predecessor. Going upwards matters, because blanking a band closes
    // those after it. With maximum 100 and bands 10 and 100, band 2 opens since 10 < 100; band 3
    // closes since 100 is not below 100; band 4 then finds band 3 at zero, and 100 < 0 fails; band
    // 5 fails on 0 < 0.
    for (int n = 2; n <= 5; ++n) {
        const TCurrency previous = value(EDT_QTDE_MAX_N[n - 2]);
        const bool shown =
            n == 2 ? previous < max : value(EDT_QTDE_MAX_N[n - 3]) < previous && previous < max;
        PNL_FAIXA_N[n - 1]->setVisible(shown);
        if (!shown) // a closed band sends nothing
            for (TNFloatEdit *e :
                 {EDT_QTDE_MAX_N[n - 1], EDT_DESCONTO_N[n - 1], EDT_PREMIO_N[n - 1]})
                e->setText(QString());
    }
    // isVisibleTo ignores that the form itself may not be on screen yet, as in the call made
    // before ShowModal; isVisible would be false there.
    if (PNL_FAIXA_N[4]->isVisibleTo(this))
        EDT_QTDE_MAX_N[4]->setText(EDT_QTDE_MAX->text());
}

// Band 1 is measured against the minimum quantity, later bands against the maximum of the band
// below. The field is passed along so that a refusal can point to it.
void TManPromocaoAgrupamento::checkBand(int band)
{
    TNFloatEdit *edit = EDT_QTDE_MAX_N[band - 1];
    const TCurrency v = value(edit);
    const TCurrency previous = band == 1 ? value(EDT_QTDE_MIN) : value(EDT_QTDE_MAX_N[band - 2]);
    CheckPromocaoFaixa(v, value(EDT_QTDE_MIN), value(EDT_QTDE_MAX), previous, edit);
}

// Band 1 has no lower band to compare with, and a blank discount is skipped. With 10 in band 2, a
// 5 in band 3 brings the message, while another 10 passes without one. A zero gets only its own
// message.
void TManPromocaoAgrupamento::checkDiscount(int band)
{
    if (band < 2 || EDT_DESCONTO_N[band - 1]->text().trimmed().isEmpty())
        return;
    const TCurrency v = value(EDT_DESCONTO_N[band - 1]);
    if (v == TCurrency())
        ShowDialog(SDescontoZero, SAtencao, doOk, diInformation, dbOk);
    else if (v < value(EDT_DESCONTO_N[band - 2]))
        ShowDialog(SDescontoMenor, SAtencao, doOk, diInformation, dbOk);
}

// Checks the open bands again from the first up before asking, since the user may confirm without
// having passed through each field. A check that raises ends the method before the procedure runs.
void TManPromocaoAgrupamento::BtnConfirmarClick()
{
    const TCurrency max = value(EDT_QTDE_MAX);
    TPLForceValidateZero(EDT_QTDE_MAX_N[0]);
    TPLValidateNegative(EDT_DESCONTO_N[0]);
    checkBand(1);
    if (value(EDT_QTDE_MAX_N[0]) < max) {
        TPLForceValidateZero(EDT_QTDE_MAX_N[1]);
        checkBand(2);
        TPLValidateNegative(EDT_DESCONTO_N[1]);
    }
    for (int band = 3; band <= 4; ++band) {
        const TCurrency previous = value(EDT_QTDE_MAX_N[band - 2]);
        // The test for zero is needed because a closed band reads as zero, which is also below the
        // maximum. With maximum 100 and bands 10 and 100, band 4 sees band 3 at zero and is
        // skipped instead of being checked as open.
        if (previous < max && previous != TCurrency()) {
            TPLForceValidateZero(EDT_QTDE_MAX_N[band - 1]);
            checkBand(band);
            TPLValidateNegative(EDT_DESCONTO_N[band - 1]);
        }
    }
    // Only the discount is checked for the fifth band, as its maximum comes from the form.
    const TCurrency fourth = value(EDT_QTDE_MAX_N[3]);
    if (fourth < max && fourth != TCurrency())
        TPLValidateNegative(EDT_DESCONTO_N[4]);
    if (ShowDialog(SConfirmaInclusao, SResultado, doYesNo, diQuestion, dbNo) != drYes)
        return;
    run(QStringLiteral("A"), QStringLiteral("Inserindo itens na promoção..."));
}

void TManPromocaoAgrupamento::BtnExcluirClick()
{
    if (ShowDialog(SConfirmaExclusao, SResultado, doYesNo, diQuestion, dbNo) != drYes)
        return;
    run(QStringLiteral("E"), QStringLiteral("Excluindo itens da promoção..."));
}

// Shared by both actions: mode A includes the goods and E excludes them. FDone and the closing
// come only after the call succeeds, so on an error the form stays open with its values and
// AbreAgrupamento does not report success for it.
void TManPromocaoAgrupamento::run(const QString &mode, const QString &waitText)
{
    TNStoredProc proc(*GetDatabase(), QStringLiteral("PGER_ASSOCIA_ITENS_PROMOCAO"));
    proc.SetParam(QStringLiteral("PI_PROMOCAO"), FPromotion.toInt());
    proc.SetParam(QStringLiteral("PI_ASSOC_DESAS"), mode);
    // The same text as in the list query, so goods dropped from the list are left out here too. It
    // holds only the added conditions, without the store.
    proc.SetParam(QStringLiteral("PI_WHERE"), QString(FFilter + FExclusion));
    auto number = [this](TNFloatEdit *e) { return QVariant::fromValue(value(e)); };
    proc.SetParam(QStringLiteral("PI_QUANT_MIN"), number(EDT_QTDE_MIN));
    proc.SetParam(QStringLiteral("PI_QUANT_MAX"), number(EDT_QTDE_MAX));
    const bool prizes = FPrizeFlag == QLatin1String("S");
    // All five bands are sent whether open or not; closed ones go as zeros. Prizes are also sent
    // as zero when the promotion does not pay them, whatever the fields hold.
    for (int i = 0; i < 5; ++i) {
        const QString n = QString::number(i + 1);
        proc.SetParam(QStringLiteral("PI_F") + n + QStringLiteral("QMAX"),
                      number(EDT_QTDE_MAX_N[i]));
        proc.SetParam(QStringLiteral("PI_F") + n + QStringLiteral("DES"),
                      number(EDT_DESCONTO_N[i]));
        proc.SetParam(QStringLiteral("PI_F") + n + QStringLiteral("PREMIO"),
                      prizes ? number(EDT_PREMIO_N[i]) : QVariant::fromValue(TCurrency()));
    }
    Wait.Show(waitText, false);
    try {
        ExecProcCommitted(*GetDatabase(), proc);
    } catch (...) {
        // The wait window must be hidden on this path as well; the exception then goes on to the
        // caller.
        Wait.Hide();
        throw;
    }
    Wait.Hide();
    FDone = true;
    SetModalResult(1);
    close();
}
