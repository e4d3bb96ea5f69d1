#pragma once

#include "shell/templates/tpl_custom_form.h"

class QCheckBox;
class QPushButton;
class TNDBGrid;
class TNDBMemo;
class TNLineEdit;
class TNQuery;

// What the picker hands back of the chosen command.
struct TComandoEscolhido
{
    QString SQL;
    QString Title;
    QString Observation;
    QString Block; // the comment block, "{" to the first "}"
};

// The command's SQL as the tool runs it and its comment block, from the stored text.
TComandoEscolhido SplitCommandText(const QString &text);

// The picker of the SQL command tool: the commands granted to the logged-in user, filtered by
// code, title, unique key or command text.
class TMovExecucaoSQLSelecao : public TTPLCustomForm
{
public:
    explicit TMovExecucaoSQLSelecao(QWidget *owner = nullptr);

    // Shows the picker modally; true when a command was chosen.
    bool Execute(TComandoEscolhido &chosen);

    void btnFiltrarClick();
    void Choose();
    void CodigoClick();
    void OtherBoxClick(QCheckBox *box);

    TNQuery *QRY_COMANDOS;
    TNLineEdit *EDT_PESQUISA;
    QCheckBox *CHK_CODIGO, *CHK_TITULO, *CHK_IDENTIFICADOR, *CHK_COMANDO;
    QPushButton *btnFiltrar;
    TNDBGrid *gridSQL;
    TNDBMemo *MEM_OBSERVACAO;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool FChosen = false;
    TComandoEscolhido FResult;
};
