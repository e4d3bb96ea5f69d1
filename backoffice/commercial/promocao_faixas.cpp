/*
 * Checks the upper limit of a quantity band against three bounds in turn, so a value that breaks
 * several of them is reported with the message of the first.
 */
#include "commercial/promocao_faixas.h"

#include "core/common/ncurrency.h"
#include "ui/edits/ndbvalid.h"

#include <QString>

namespace {

const QString SMenorMinimo =
    QStringLiteral("Quantidade menor que o limite mínimo estabelecido para essa promoção.");
const QString SMaiorMaximo =
    QStringLiteral("Quantidade maior que o limite máximo estabelecido para essa promoção.");
const QString SFaixaAnterior =
    QStringLiteral("A quantidade desta faixa tem que ser maior que a da faixa anterior.");

} // namespace

void CheckPromocaoFaixa(TCurrency value, TCurrency minimum, TCurrency maximum, TCurrency previous,
                        QWidget *edit)
{
    RaiseValidationIf(SMenorMinimo, value < minimum, edit);
    RaiseValidationIf(SMaiorMaximo, value > maximum, edit);
    // Strictly above: after a band ending at 10, 10 fails and 11 passes.
    RaiseValidationIf(SFaixaAnterior, !(value > previous), edit);
}
