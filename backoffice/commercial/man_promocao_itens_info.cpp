// The warning list of a promotion item: the goods' other promotions in force or its family.
#include "commercial/man_promocao_itens.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "shell/templates/tpl_modal_form_holder.h"
#include "ui/edits/nctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

// Hands the given goods and query to the dialog. The answer of Execute is dropped, so a query
// without rows passes silently, with no dialog and no sign to the caller.
void TManPromocaoItens::ShowInfo(TNQuery *query, int primary, int secondary, const QString &name)
{
    const TModalFormHolder<TManPromocaoItensInfo> form(this);
    form->Execute(FValues.value(3).toInt(), primary, query, name, secondary);
}

TManPromocaoItensInfo::TManPromocaoItensInfo(QWidget *owner) : TTPLModalDataForm(owner)
{
    setObjectName(QStringLiteral("ManPromocaoItensInfo"));
    setWindowTitle(QStringLiteral("Atenção!"));
    auto *layout = static_cast<QVBoxLayout *>(FClientConteinerPanel->layout());
    LBL_CABECALHO = ManNamed(new QLabel(FClientConteinerPanel), "LBL_CABECALHO");
    LBL_CABECALHO->setWordWrap(true);
    layout->addWidget(LBL_CABECALHO);
    LBL_MERCADORIA = ManNamed(new QLabel(FClientConteinerPanel), "LBL_MERCADORIA");
    layout->addWidget(LBL_MERCADORIA);
    GRD_INFO = ManNamed(new TNDBGrid(FClientConteinerPanel), "GRD_INFO");
    GRD_INFO->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(GRD_INFO, 1);
    TNPanel *buttons = ManButtonsPanel(FClientConteinerPanel);
    BtnOk = ManButton(buttons, "BtnOk", QStringLiteral("&Ok"), [this] { SetModalResult(1); });
    layout->addWidget(buttons);
    FFitToScreen = false;
    resize(640, 360);
}

// Returns false when the query has no rows, and true after the dialog has been closed. The query
// stays the caller's: it is opened here if need be and is still open on return.
bool TManPromocaoItensInfo::Execute(int unit, int primary, TNQuery *query, const QString &name,
                                    int secondary)
{
    Q_UNUSED(unit);
    // A query that is already active is used with the rows it holds, so a caller that changed its
    // parameters has to reopen it first.
    if (!query->Active())
        OpenQuery(*query, {}, RaiseOpenError);
    if (query->IsEmpty())
        return false;
    // Goods 120 and 3 named ARROZ give "Mercadoria: 120.3-ARROZ".
    LBL_MERCADORIA->setText(QStringLiteral("Mercadoria: ") + QString::number(primary) +
                            QLatin1Char('.') + QString::number(secondary) + QLatin1Char('-') +
                            name);
    // The object name of the query picks the heading, so renaming a query changes the text shown.
    // Names matching neither test get the last text, about changes copied through the family.
    const QString kind = query->objectName();
    if (kind == QLatin1String("QRY_PROMOCAO_VIG_"))
        LBL_CABECALHO->setText(
            QStringLiteral("A mercadoria está contida em outras promoções vigentes, verifique."));
    else if (kind == QLatin1String("QRY_FAMILIA_"))
        LBL_CABECALHO->setText(QStringLiteral(
            "A mercadoria pertence a uma família. Todas as mercadorias contidas nessa família que "
            "tenham a mesma embalagem de venda serão replicadas para a promoção informada."));
    else
        LBL_CABECALHO->setText(QStringLiteral(
            "A mercadoria pertence a uma família e qualquer alteração efetuada na mercadoria "
            "selecionada ou numa das que estão listadas, será replicado para as outras, se for "
            "uma alteração todos os registros sofrerão a mesma alteração. "));
    GRD_INFO->SetDataSet(query);
    QApplication::beep();
    QApplication::beep();
    ShowModal();
    // The query outlives this dialog, so the grid lets go of it before returning.
    GRD_INFO->SetDataSet(nullptr);
    // Browsing the grid may have moved the current row, hence the return to the first one for the
    // caller.
    query->First();
    return true;
}
