/*
 * Shows the customers in RFAT_COND_VENDA_CLIENTE and lets the user link them all to a sale
 * condition, unlink them all, or delete single rows from the list. The list is loaded through
 * KP_ASSOC_EXLUI, which runs QRY_ASSOC_EXCLUI for the grid; ReopenCandidates reloads it and says
 * whether it has rows. Both bulk buttons go through run(), which takes unit and filter from the
 * parent form, calls two stored procedures in one transaction, records an audit entry and closes
 * the window. Deleting a row and leaving the search box are keyboard actions caught in
 * eventFilter.
 */
#include "commercial/man_ass_exclui_condicoes_venda.h"

#include "commercial/man_condicao_venda_clientes.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_usrlog.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfailvalidation.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"
#include "ui/helpers/nprocsui.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString SAtencao = QStringLiteral("Atenção");
const QString SFalhaExclusao =
    QStringLiteral("Não foi possível efetuar a exclusão, Consulte o suporte");

} // namespace

TManAssExluiCondicoesVenda::TManAssExluiCondicoesVenda(QWidget *owner) : TTPLModalDataForm(owner)
{
    setObjectName(QStringLiteral("ManAssExluiCondicoesVenda"));
    setWindowTitle(QStringLiteral("Manutenção de Associação de Condição de Venda"));
    SetTopBarCaption(windowTitle());

    // Kept as separate lines; DeleteCandidate joins them and turns the %S marker into a bound
    // parameter, so the marker has to stay in the text.
    STR_EXLUI_CLIENTE_SELECAO = {QStringLiteral("DELETE  FROM  RFAT_COND_VENDA_CLIENTE"),
                                 QStringLiteral("WHERE"),
                                 QStringLiteral(" RFAT_COND_VENDA_CLIENTE.COD_CLIENTE = %S")};

    QRY_ASSOC_EXCLUI =
        ManNamed(new TNQuery(nullptr,
                             QStringLiteral(
                                 "SELECT RFAT_COND_VENDA_CLIENTE.COD_CLIENTE, "
                                 "RFAT_COND_VENDA_CLIENTE.NOME_CLIENTE, "
                                 "RFAT_COND_VENDA_CLIENTE.COD_VEND, RFAT_COND_VENDA_CLIENTE.CEP, "
                                 "RFAT_COND_VENDA_CLIENTE.ESTADO, "
                                 "RFAT_COND_VENDA_CLIENTE.FANTASIA, "
                                 "RFAT_COND_VENDA_CLIENTE.REDE_LOJA FROM RFAT_COND_VENDA_CLIENTE"),
                             this),
                 "QRY_ASSOC_EXCLUI");
    // Declares a field under its column name, with the table-qualified column as its origin and
    // the label for the user. The names must match the columns selected above.
    auto add = [this](const char *name, TNFieldType type, int size, const QString &label) {
        TNField *f = QRY_ASSOC_EXCLUI->AddField(QLatin1String(name), type, size);
        f->SetOrigin(QStringLiteral("RFAT_COND_VENDA_CLIENTE.") + QLatin1String(name));
        f->SetDisplayLabel(label);
    };
    add("COD_CLIENTE", TNFieldType::String, 10, QStringLiteral("Código"));
    add("NOME_CLIENTE", TNFieldType::String, 50, QStringLiteral("Nome Cliente"));
    add("COD_VEND", TNFieldType::Integer, 0, QStringLiteral("Vendedor"));
    add("CEP", TNFieldType::String, 30, QStringLiteral("Cidade"));
    add("ESTADO", TNFieldType::String, 2, QStringLiteral("UF"));
    add("FANTASIA", TNFieldType::String, 50, QStringLiteral("Fantasia"));
    add("REDE_LOJA", TNFieldType::String, 10, QStringLiteral("Rede Loja"));
    KP_ASSOC_EXLUI = ManNamed(new TNKeyProvider(this), "KP_ASSOC_EXLUI");
    KP_ASSOC_EXLUI->SetQuery(QRY_ASSOC_EXCLUI);
    KP_ASSOC_EXLUI->KeyList().Strings() = {
        QStringLiteral("0=RFAT_COND_VENDA_CLIENTE.NOME_CLIENTE")};
    KP_ASSOC_EXLUI->SearchField = QStringLiteral("COD_CLIENTE");

    auto *client = new QWidget(FClientConteinerPanel);
    auto *layout = new QVBoxLayout(client);
    FClientConteinerPanel->layout()->addWidget(client);
    layout->addWidget(new QLabel(QStringLiteral("Clientes Selecionados"), client));
    PNL_BUSCA = ManPanel(client, "PNL_BUSCA");
    auto *search = new QHBoxLayout(PNL_BUSCA);
    search->addWidget(new QLabel(QStringLiteral("Nome Cliente"), PNL_BUSCA));
    EDT_LOCALIZA_NOME = ManNamed(new TNEdit(PNL_BUSCA), "EDT_LOCALIZA_NOME");
    // The key is passed by reference, so changing it here changes the character that is typed: "m"
    // arrives as "M".
    EDT_LOCALIZA_NOME->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    EDT_LOCALIZA_NOME->installEventFilter(this);
    // Searches while the user types: "MAR" moves to the first customer whose name starts with it.
    // Blank text or a closed query leaves the current row alone. Ignoring case also covers pasted
    // text, which does not pass through the key handler.
    connect(EDT_LOCALIZA_NOME, &QLineEdit::textChanged, this, [this] {
        const QString text = EDT_LOCALIZA_NOME->Text();
        if (!text.trimmed().isEmpty() && QRY_ASSOC_EXCLUI->Active())
            QRY_ASSOC_EXCLUI->Locate(QStringLiteral("NOME_CLIENTE"), text,
                                     loCaseInsensitive | loPartialKey);
    });
    search->addWidget(EDT_LOCALIZA_NOME);
    layout->addWidget(PNL_BUSCA);
    DBG_CLIENTE = ManNamed(new TNDBGrid(client), "DBG_CLIENTE");
    DBG_CLIENTE->SetDataSet(QRY_ASSOC_EXCLUI);
    // Lets eventFilter see the Delete key before the grid does.
    DBG_CLIENTE->installEventFilter(this);
    layout->addWidget(DBG_CLIENTE);
    auto *buttons = new QHBoxLayout;
    auto button = [this, client, buttons](const char *name, const QString &caption,
                                          std::function<void()> onClick) {
        auto *b = ManNamed(new QPushButton(caption, client), name);
        // A click does not take the focus away from the grid or the search box, so their keys keep
        // working afterwards.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, ManButtonAction(b, std::move(onClick)));
        buttons->addWidget(b);
        return b;
    };
    BTN_LIBERAR = button("BTN_LIBERAR", QStringLiteral("A&ssociar Condição de Venda"),
                         [this] { BTN_LIBERARClick(); });
    BTN_EXCLUIR = button("BTN_EXCLUIR", QStringLiteral("E&xcluir Condição de Venda"),
                         [this] { BTN_EXCLUIRClick(); });
    btnLocalizar =
        button("btnLocalizar", QStringLiteral("&Localizar"), [this] { btnLocalizarClick(); });
    BtnFechar = button("BtnFechar", QStringLiteral("&Fechar"), [this] { BtnFecharClick(); });
    layout->addLayout(buttons);
}

// Null when the parent is missing or of another class; run() then returns without asking anything.
TManCondicaoVendaClientes *TManAssExluiCondicoesVenda::master() const
{
    return dynamic_cast<TManCondicaoVendaClientes *>(parentWidget());
}

void TManAssExluiCondicoesVenda::NFormShow()
{
    TTPLModalDataForm::NFormShow();
    // The search panel starts collapsed, which is the state btnLocalizarClick expects for its
    // first click to open it.
    ExpandPanels({PNL_BUSCA}, false, true);
}

// Returns false both when the query did not open and when it holds no rows, so a caller can tell
// whether there is anything to show.
bool TManAssExluiCondicoesVenda::ReopenCandidates()
{
    KP_ASSOC_EXLUI->Refresh();
    return QRY_ASSOC_EXCLUI->Active() && !QRY_ASSOC_EXCLUI->IsEmpty();
}

// Shared path of the two bulk actions. `option` goes to the linking procedure, `kind` to the audit
// entry. An exception from either procedure leaves before the commit, so the success message, the
// audit entry and the closing are all skipped and the window stays open.
void TManAssExluiCondicoesVenda::run(const QString &question, const QString &option,
                                     const QString &done, quint8 kind)
{
    TManCondicaoVendaClientes *form = master();
    // The parent is tested first, so no question appears without one. "No" is the default button,
    // and any answer but "Yes" stops here.
    if (!form || ShowDialog(question, SAtencao, doYesNo, diQuestion, dbNo) != drYes)
        return;
    TNSession &session = *GetDatabase();
    {
        // Both procedures run under one commit, in this order, and the block ends the transaction
        // before the message below waits for the user.
        TNTransaction transaction(session);
        TNStoredProc check(session, QStringLiteral("PFAT_INSERE_ASSOC_CONDI"));
        check.SetParam(QStringLiteral("PI_UNIDADE"), form->Unit());
        check.ExecProc();
        TNStoredProc link(session, QStringLiteral("PFAT_ASSOC_EXLUI_COND_VENDA"));
        link.SetParam(QStringLiteral("PI_WHERE_PROCESS"), form->ConditionFilter());
        link.SetParam(QStringLiteral("PI_UNIDADE"), form->Unit());
        link.SetParam(QStringLiteral("PI_OPCAO"), option);
        link.ExecProc();
        transaction.commit();
    }
    ShowDialog(done, SAtencao, doOk, diInformation, dbOk);
    // The audit entry is optional: without the log module the action still completes. It names the
    // selection as a whole, not each customer.
    if (DM_USRLOG) {
        TArchLogInfo info;
        info.Kind = kind;
        info.Code = QStringLiteral("Cliente : Selecionados");
        info.Module = QStringLiteral("Faturamento");
        info.Instance = windowTitle();
        DM_USRLOG->WriteAudit(info);
    }
    close();
}

// Sends option "I" and audit kind 1; the exclusion below differs only in "X", kind 2 and its
// texts.
void TManAssExluiCondicoesVenda::BTN_LIBERARClick()
{
    run(QStringLiteral("Confirma a associação de clientes da condição de venda selecionada?"),
        QStringLiteral("I"), QStringLiteral("Associação concluída com Sucesso."), 1);
}

void TManAssExluiCondicoesVenda::BTN_EXCLUIRClick()
{
    run(QStringLiteral("Confirma a exclusão de clientes da condição de venda selecionada?"),
        QStringLiteral("X"), QStringLiteral("Exclusão concluída com Sucesso."), 2);
}

void TManAssExluiCondicoesVenda::btnLocalizarClick()
{
    // A height of 4 or less is taken as collapsed, so the button works as a toggle. Opening clears
    // the old text and focuses the box; collapsing returns the focus to the grid, where Delete
    // works.
    if (PNL_BUSCA->height() <= 4) {
        ExpandPanels({PNL_BUSCA}, true, true);
        EDT_LOCALIZA_NOME->SetText(QString());
        EDT_LOCALIZA_NOME->setFocus();
    } else {
        ExpandPanels({PNL_BUSCA}, false, true);
        DBG_CLIENTE->setFocus();
    }
}

void TManAssExluiCondicoesVenda::BtnFecharClick()
{
    close();
}

// Deletes by customer code, so every row of the table with the current row's code goes, while the
// question shows the name. Nothing happens when the list is closed or empty.
void TManAssExluiCondicoesVenda::DeleteCandidate()
{
    if (!QRY_ASSOC_EXCLUI->Active() || QRY_ASSOC_EXCLUI->IsEmpty())
        return;
    const QString name = QRY_ASSOC_EXCLUI->FieldByName(QStringLiteral("NOME_CLIENTE"))->AsString();
    if (ShowDialog(QStringLiteral("O cliente  ") + name +
                       QStringLiteral(" será excluído, Confirma?"),
                   SAtencao, doYesNo, diQuestion, dbNo) != drYes)
        return;
    // The kept statement with the code bound as text.
    QString sql = STR_EXLUI_CLIENTE_SELECAO.join(QLatin1Char('\n'));
    // Replaces the two characters of the marker with the parameter name, which has to match the
    // key in `params`. The code travels as a value, never as part of the SQL text.
    sql.replace(sql.indexOf(QLatin1String("%S")), 2, QStringLiteral(":COD_CLIENTE"));
    const QVariantMap params{
        {QStringLiteral("COD_CLIENTE"),
         QRY_ASSOC_EXCLUI->FieldByName(QStringLiteral("COD_CLIENTE"))->AsString()}};
    // The flag carries the failure out of the handler, so the message appears only after the
    // transaction object is gone.
    bool failed = false;
    try {
        TNSession &session = *GetDatabase();
        TNTransaction transaction(session);
        session.ExecSQL(sql, params);
        transaction.commit();
    } catch (const std::exception &) {
        failed = true;
    }
    if (failed)
        FailValidation(nullptr, SFalhaExclusao, SAtencao);
    // Reloads the list so that the deleted customer disappears from the grid.
    KP_ASSOC_EXLUI->Refresh();
}

bool TManAssExluiCondicoesVenda::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (watched == DBG_CLIENTE && key == Qt::Key_Delete) {
            // Returning true ends the event here, so the grid does not act on Delete as well, even
            // if the user declined.
            DeleteCandidate();
            return true;
        }
        // Both Enter keys accept the search and move to the row found. With blank text the key
        // goes on to the base class instead.
        if (watched == EDT_LOCALIZA_NOME && (key == Qt::Key_Return || key == Qt::Key_Enter) &&
            !EDT_LOCALIZA_NOME->Text().trimmed().isEmpty()) {
            ExpandPanels({PNL_BUSCA}, false, true);
            DBG_CLIENTE->setFocus();
            return true;
        }
    }
    return TTPLModalDataForm::eventFilter(watched, event);
}
