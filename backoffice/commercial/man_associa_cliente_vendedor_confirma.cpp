/*
 * Builds a small modal dialog with a question label and three buttons, and turns the button
 * pressed into a one-letter answer. The clicked handlers store their letter in FAnswer and then
 * close the dialog, and Ask returns what FAnswer holds once ShowModal comes back.
 */
#include "commercial/man_associa_cliente_vendedor_confirma.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TManAssociaClienteVendedorConfirma::TManAssociaClienteVendedorConfirma(QWidget *owner)
    : TTPLDataForm(owner)
{
    setObjectName(QStringLiteral("ManAssociaClienteVendedorConfirma"));
    setWindowTitle(QStringLiteral("Confirmação de Associação"));
    auto *root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("Responda"), this));
    FLabelConfirma = new QLabel(this);
    FLabelConfirma->setObjectName(QStringLiteral("FLabelConfirma"));
    root->addWidget(FLabelConfirma);
    auto *buttons = new QHBoxLayout;
    auto button = [this, buttons](const char *name, const QString &caption, const QString &answer) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // The letter is captured by value, because the parameter is gone by the time a click runs
        // this handler.
        connect(b, &QPushButton::clicked, this, [this, answer] {
            FAnswer = answer;
            SetModalResult(1);
        });
        buttons->addWidget(b);
        return b;
    };
    BtnSelecionado = button("BtnSelecionado", QStringLiteral("&Selecionado"), QStringLiteral("S"));
    BtnTodos = button("BtnTodos", QStringLiteral("&Todos do Grid"), QStringLiteral("T"));
    BtnCancelar = button("BtnCancelar", QStringLiteral("&Cancelar"), QStringLiteral("C"));
    root->addLayout(buttons);
}

QString TManAssociaClienteVendedorConfirma::Ask(const QString &text)
{
    FLabelConfirma->setText(text);
    // Set before showing, so that a close without a button reads as cancel and the previous call's
    // answer is not returned again.
    FAnswer = QStringLiteral("C");
    ShowModal();
    return FAnswer;
}
