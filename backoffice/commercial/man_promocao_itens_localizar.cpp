// The locate panel of the promotion items: filters the loaded rows by the typed code or
// description, or searches them.
#include "commercial/man_promocao_itens.h"

#include "core/db/ndataset.h"
#include "ui/edits/nctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"
#include "ui/helpers/nprocsui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

// Builds the panel hidden and wires it to Buscar, which reads the buttons and the text afresh at
// each call.
void TManPromocaoItens::createSearchPanel()
{
    PNL_LOCALIZAR = ManNamed(new TNPanel(FClientConteinerPanel), "PNL_LOCALIZAR");
    auto *search = new QHBoxLayout(PNL_LOCALIZAR);
    auto *filtrar = new QRadioButton(QStringLiteral("Filtrar"), PNL_LOCALIZAR);
    auto *pesquisar = new QRadioButton(QStringLiteral("Pesquisar"), PNL_LOCALIZAR);
    filtrar->setChecked(true);
    RB_FILTRAR = ManNamed<QWidget>(filtrar, "RB_FILTRAR");
    RB_PESQUISAR = ManNamed<QWidget>(pesquisar, "RB_PESQUISAR");
    LBL_LOCALIZAR = new QLabel(QStringLiteral("Informe o Código ou Descrição"), PNL_LOCALIZAR);
    EDT_LOCALIZAR = ManNamed(new TNEdit(PNL_LOCALIZAR), "EDT_LOCALIZAR");
    auto *byName = new QRadioButton(QStringLiteral("Mercadoria"), PNL_LOCALIZAR);
    auto *byCode = new QRadioButton(QStringLiteral("Código"), PNL_LOCALIZAR);
    byName->setChecked(true);
    RB_MERCADORIA = ManNamed<QWidget>(byName, "RB_MERCADORIA");
    RB_CODIGO = ManNamed<QWidget>(byCode, "RB_CODIGO");
    // A parent of their own lets the two field buttons show and hide together and, once the layout
    // has moved them in, exclude each other apart from the mode pair.
    auto *choice = new QWidget(PNL_LOCALIZAR);
    auto *choiceLayout = new QHBoxLayout(choice);
    choiceLayout->addWidget(byName);
    choiceLayout->addWidget(byCode);
    choice->hide();
    BtnBuscar =
        ManButton(PNL_LOCALIZAR, "BtnBuscar", QStringLiteral("&Buscar"), [this] { Buscar(); });
    for (QWidget *w : std::initializer_list<QWidget *>{filtrar, pesquisar, LBL_LOCALIZAR,
                                                       EDT_LOCALIZAR, choice, BtnBuscar})
        search->addWidget(w);
    connect(pesquisar, &QRadioButton::toggled, this, [this, choice](bool on) {
        LBL_LOCALIZAR->setText(on ? QStringLiteral("Por:")
                                  : QStringLiteral("Informe o Código ou Descrição"));
        choice->setVisible(on);
    });
    // While searching, each edit by the user looks again at once. Filtering waits for Enter or the
    // button.
    connect(EDT_LOCALIZAR, &QLineEdit::textEdited, this, [this, pesquisar] {
        if (pesquisar->isChecked())
            Buscar();
    });
    connect(EDT_LOCALIZAR, &QLineEdit::returnPressed, this, [this] { Buscar(); });
    // Goes just above the grid, which must already be in the layout: an index of -1 would append
    // the panel at the end.
    static_cast<QVBoxLayout *>(FClientConteinerPanel->layout())
        ->insertWidget(FClientConteinerPanel->layout()->indexOf(FGrid), PNL_LOCALIZAR);
    PNL_LOCALIZAR->hide();
}

void TManPromocaoItens::Buscar()
{
    const QString text = EDT_LOCALIZAR->text().trimmed();
    const bool search = static_cast<QRadioButton *>(RB_PESQUISAR)->isChecked();
    // The text is captured by value because the filter runs on after this method has returned.
    // Typing "12" keeps code 120 and names that begin with "12", but not code 312.
    if (!search && !text.isEmpty()) {
        FQD_->OnFilterRecord = [text](TNQuery &q) {
            return q.FieldByName(QStringLiteral("CODIGO_MERCADORIA"))
                       ->AsString()
                       .startsWith(text, Qt::CaseInsensitive) ||
                   q.FieldByName(QStringLiteral("TMER_NOME"))
                       ->AsString()
                       .startsWith(text, Qt::CaseInsensitive);
        };
        // Off and then on, so that setting the filter is a real change even when one was already
        // active.
        FQD_->SetFiltered(false);
        FQD_->SetFiltered(true);
        return;
    }
    // Reached when searching or with an empty text. Dropping the filter first brings back all the
    // loaded rows, so clearing the edit undoes a filter and a search is not limited by an earlier
    // one.
    FQD_->SetFiltered(false);
    if (!search || text.isEmpty())
        return;
    const bool byCode = static_cast<QRadioButton *>(RB_CODIGO)->isChecked();
    // A partial key lets "arr" find "ARROZ". The result is not looked at, so a miss gives no
    // message.
    FQD_->Locate(byCode ? QStringLiteral("CODIGO_MERCADORIA") : QStringLiteral("TMER_NOME"), text,
                 loCaseInsensitive | loPartialKey);
}
