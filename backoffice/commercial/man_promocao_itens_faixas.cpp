// The quantity bands of a promotion item: up to five limits, each with its promotional price (or
// discount) and its award per unit, in the section of the promotion type.
#include "commercial/man_promocao_itens.h"
#include "commercial/promocao_faixas.h"

#include "core/db/ndataset.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfloatedit.h"
#include "ui/forms/ndialog.h"
#include "ui/helpers/nprocsui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// CheckBandLimit raises this itself when the limit of band 1 equals the minimum quantity; the
// remaining refusals are left to CheckPromocaoFaixa.
const QString SFaixa1Minimo =
    QStringLiteral("Quantidade máxima estabelecida para a 1ª faixa deve ser maior que o limite "
                   "mínimo estabelecido para essa promoção.");
const QString SPrecoMaiorVenda =
    QStringLiteral("O Preço Promocional esta maior que o preço de venda da mercadoria.");
const QString SPrecoMaiorFaixa =
    QStringLiteral("O Preço Promocional está maior que o preço da faixa inferior.");
const QString SDescontoZero = QStringLiteral("O desconto promocional é zero.");
const QString SDescontoMenor =
    QStringLiteral("O Desconto Promocional está menor que o desconto da faixa inferior.");
const QString SAtencao = QStringLiteral("Atenção");

} // namespace

// Bands count from 1 in the field names but from 0 in the arrays of TBandSection: band 2 of
// "TPED_PRECO_FAIXA" is TPED_PRECO_FAIXA2, at index 1.
QString TManPromocaoItens::bandField(const char *prefix, int band)
{
    return QLatin1String(prefix) + QString::number(band);
}

void TManPromocaoItens::createBandSections()
{
    createBandSection(
        PNL_PRECO, "PNL_PRECO",
        QStringLiteral("Limites de Quantidade, Valor Promocional  e Pagamento de Prêmio "
                       "para Atendimento do Pedido de Vendas."),
        QStringLiteral("Preço Promocional"), "TPED_PRECO_FAIXA", false);
    createBandSection(PNL_DESCONTO, "PNL_DESCONTO",
                      QStringLiteral("Limites de Quantidade, Desconto Promocional  e Pagamento de "
                                     "Prêmio para Atendimento do Pedido de Vendas."),
                      QStringLiteral("Desconto Promocional"), "TPED_DESCONTO_FAIXA", true);
}

// Both sections bind the same limit and award fields, so their edits show the same data; the value
// field and its checks depend on the type. The record widget must already have a layout, because
// the finished panel is added to it.
void TManPromocaoItens::createBandSection(TBandSection &s, const char *name, const QString &title,
                                          const QString &valueCaption, const char *valuePrefix,
                                          bool discount)
{
    QWidget *record = FManScrollBox->widget();
    s.Panel = ManNamed(new TNPanel(record), name);
    auto *layout = new QVBoxLayout(s.Panel);
    layout->addWidget(new QLabel(title, s.Panel));
    auto *head = new QWidget(s.Panel);
    auto *headLayout = new QHBoxLayout(head);
    for (const QString &c : {QStringLiteral("Faixa "), QStringLiteral("Quantidade Mínima"),
                             QStringLiteral("Quantidade Máxima"), valueCaption,
                             QStringLiteral("Prêmio por Unidade Vendida")})
        headLayout->addWidget(new QLabel(c, head));
    layout->addWidget(head);
    for (int i = 0; i < 5; ++i) {
        const int band = i + 1;
        s.Row[i] = new TNPanel(s.Panel);
        auto *rowLayout = new QHBoxLayout(s.Row[i]);
        rowLayout->addWidget(
            new QLabel(QString::number(band) + QStringLiteral("a. Faixa "), s.Row[i]));
        s.Lower[i] = new TNEdit(s.Row[i]);
        s.Lower[i]->setObjectName(
            QStringLiteral("EDT_MINIMO_%1_%2").arg(QLatin1String(name)).arg(band));
        // No field stands behind this edit: RefreshBands computes its text from the minimum or the
        // limit of the band before.
        s.Lower[i]->setReadOnly(true);
        s.Lower[i]->setFocusPolicy(Qt::NoFocus);
        rowLayout->addWidget(s.Lower[i]);
        s.Limit[i] = numberEdit(s.Row[i], "", 9, 3);
        s.Limit[i]->SetDataField(bandField("TPED_QTDE_LIMITE_FAIXA", band));
        s.Limit[i]->setObjectName(
            QStringLiteral("EDT_LIMITE_%1_%2").arg(QLatin1String(name)).arg(band));
        // The last limit is not typed: AdjustBands(4) writes the promotion's maximum quantity into
        // it, so it needs no handlers.
        if (band == 5) {
            s.Limit[i]->SetReadOnly(true);
            s.Limit[i]->setEnabled(false);
        } else {
            TNFloatDBEdit *edit = s.Limit[i];
            // The value comes from the edit because the field receives it only at commit, on exit.
            edit->OnValidate = [this, band, edit](QWidget *w) {
                TPLValidateZero(w);
                CheckBandLimit(band, edit->GetCurrencyValue());
            };
            // The commit must come first, as RefreshBands and AdjustBands read the limits from the
            // fields. AdjustBands writes fields, hence the test for edit mode.
            edit->OnExit = [this, band, edit](QWidget *) {
                commit(edit);
                RefreshBands();
                if (FQD_->IsEditing())
                    AdjustBands(band);
            };
        }
        s.Value[i] = numberEdit(s.Row[i], "", discount ? 2 : 11, 2);
        s.Value[i]->SetDataField(bandField(valuePrefix, band));
        s.Value[i]->setObjectName(QStringLiteral("EDT_") + bandField(valuePrefix, band));
        TNFloatDBEdit *value = s.Value[i];
        value->OnValidate = [this, discount](QWidget *w) {
            if (discount)
                TPLValidateNegative(w);
            else
                TPLValidateZero(w);
        };
        // These are notices only and cannot hold back the value. An empty edit is skipped so that
        // it is not judged as zero.
        value->OnExit = [this, band, value](QWidget *) {
            if (FQD_->IsEditing() && !value->text().trimmed().isEmpty())
                checkValue(band, value->GetCurrencyValue());
        };
        s.Award[i] = numberEdit(s.Row[i], "", 11, 2);
        s.Award[i]->SetDataField(bandField("TPED_PREMIO_UNIDADE_FAIXA", band));
        s.Award[i]->setObjectName(
            QStringLiteral("EDT_PREMIO_%1_%2").arg(QLatin1String(name)).arg(band));
        TNFloatDBEdit *award = s.Award[i];
        // An award left empty is stored as 0; the commit comes first so that the null test sees
        // what was typed.
        award->OnExit = [this, band, award](QWidget *) {
            commit(award);
            const QString field = bandField("TPED_PREMIO_UNIDADE_FAIXA", band);
            if (FQD_->IsEditing() && FQD_->FieldByName(field)->IsNull())
                setField(field, 0);
        };
        layout->addWidget(s.Row[i]);
    }
    record->layout()->addWidget(s.Panel);
}

// Any type other than "DS", a missing one included, gets the price section.
TManPromocaoItens::TBandSection &TManPromocaoItens::section()
{
    return isDiscount() ? PNL_DESCONTO : PNL_PRECO;
}

TCurrency TManPromocaoItens::limit(int band) const
{
    return fieldValue(bandField("TPED_QTDE_LIMITE_FAIXA", band));
}

void TManPromocaoItens::attention(const QString &text)
{
    ShowDialog(text, SAtencao, doOk, diInformation, dbOk);
}

// Each lower bound after the first is the previous limit plus one. With minimum 1, maximum 100 and
// limits 10, 20, 100, 0, the first three bounds are 1, 11 and 21; rows 2 and 3 are enabled, and
// rows 4 and 5 disabled because limit 3 has reached the maximum. Row 1 is left as it is.
void TManPromocaoItens::RefreshBands()
{
    TBandSection &s = section();
    const TCurrency max = fieldValue(QStringLiteral("TPED_QTDE_MAXIMA"));
    const TCurrency one = TCurrency::FromUnits(1);
    for (int i = 0; i < 5; ++i) {
        const TCurrency lower =
            i == 0 ? fieldValue(QStringLiteral("TPED_QTDE_MINIMA")) : limit(i) + one;
        s.Lower[i]->setText(lower.ToText(3, true));
    }
    s.Row[1]->setEnabled(limit(1) < max);
    for (int band = 3; band <= 5; ++band)
        s.Row[band - 1]->setEnabled(limit(band - 2) < limit(band - 1) && limit(band - 1) < max);
}

// The equality test on band 1 applies in any dataset state, the rest only while editing. The limit
// is compared with the band before it, or with the minimum quantity for band 1.
void TManPromocaoItens::CheckBandLimit(int band, TCurrency value)
{
    QWidget *edit = section().Limit[band - 1];
    const TCurrency min = fieldValue(QStringLiteral("TPED_QTDE_MINIMA"));
    if (band == 1 && value == min)
        RaiseValidationIf(SFaixa1Minimo, true, edit);
    if (!FQD_->IsEditing())
        return;
    const TCurrency max = fieldValue(QStringLiteral("TPED_QTDE_MAXIMA"));
    const TCurrency previous = band == 1 ? min : limit(band - 1);
    CheckPromocaoFaixa(value, min, max, previous, edit);
}

// Expects a band from 1 to 4, since it writes to the band after it. With maximum 100, a first
// limit of 10 opens band 2 up to 100 if its limit was zero; a limit of 50 already there stays. A
// limit that is above the maximum, or not above the previous one, changes no field.
void TManPromocaoItens::AdjustBands(int band)
{
    const TCurrency max = fieldValue(QStringLiteral("TPED_QTDE_MAXIMA"));
    const TCurrency value = limit(band);
    if (value < max && (band == 1 || value > limit(band - 1))) {
        // Band 5 takes the maximum even when it already holds a limit, because the user cannot
        // type there.
        if (band == 4 || limit(band + 1) == TCurrency())
            FQD_->FieldByName(bandField("TPED_QTDE_LIMITE_FAIXA", band + 1))->SetAsCurrency(max);
    } else if (value == max) {
        // A band that reaches the maximum ends the list: a second limit of 100 out of 100 zeroes
        // the limits and promotional prices of bands 3 to 5.
        for (int next = band + 1; next <= 5; ++next) {
            setField(bandField("TPED_QTDE_LIMITE_FAIXA", next), 0);
            setField(bandField("TPED_PRECO_FAIXA", next), 0);
        }
    }
    // The bounds and rows are worked out again because the limits may just have changed.
    RefreshBands();
}

// Prices are expected not to rise from band to band and discounts not to fall; equal values pass.
// With a sale price of 10 and a first price of 9, a second price of 9.50 gives one notice and 11
// gives both. A sale price of zero turns off that comparison.
void TManPromocaoItens::checkValue(int band, TCurrency value)
{
    if (!isDiscount()) {
        if (value > FSalePrice && FSalePrice > TCurrency())
            attention(SPrecoMaiorVenda);
        if (band >= 2 && value > fieldValue(bandField("TPED_PRECO_FAIXA", band - 1)))
            attention(SPrecoMaiorFaixa);
        return;
    }
    const TCurrency zero;
    if (band == 1) {
        if (value == zero)
            attention(SDescontoZero);
    } else if (band == 2) {
        if (value == zero)
            attention(SDescontoZero);
        else if (value < fieldValue(bandField("TPED_DESCONTO_FAIXA", 1)))
            attention(SDescontoMenor);
    } else if (value < fieldValue(bandField("TPED_DESCONTO_FAIXA", band - 1))) {
        attention(value > zero ? SDescontoMenor : SDescontoZero);
    }
}
