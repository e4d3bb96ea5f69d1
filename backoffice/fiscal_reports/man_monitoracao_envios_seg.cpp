/*
 * Monitors insurance items by send state in three tabs, each with its own query: problems, waiting
 * to be resent, and sent. The SQL is put together from shared pieces, and the fields declared for
 * each grid have to match the columns its query selects. The current problem row feeds four error
 * boxes, which are refilled whenever the row or the rows change. Showing a tab runs its query
 * again, and Enter on the problems grid hands the row's errors to the correction dialog and then
 * reloads the list.
 */
#include "fiscal_reports/man_monitoracao_envios_seg.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "fiscal_reports/man_edicao_envios_seg.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/templates/tpl_modal_form_holder.h"
#include "ui/forms/ndialog.h"
#include "ui/grids/ndbgrids.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString SNaoEditavel = QStringLiteral("Não é possível editar os erros. ");
// Must stay equal to the ELSE text in errorColumns: EditErrors compares against it, and a
// difference would let unavailable values count as editable.
const QString SIndisponivel = QStringLiteral("INDISPONIVEL");
const QString SSlots[4] = {QStringLiteral("Erro I"), QStringLiteral("Erro II"),
                           QStringLiteral("Erro III"), QStringLiteral("Erro IV")};

// The items of insurance sales of the last 15 days (the database's date) in send state `states`.
QString itemsFrom(const QString &states)
{
    // The %1 left after the join is where the caller puts further joins, so every caller must call
    // arg, even with an empty string. `states` comes already quoted, as in 'EX', 'ES'. The cast to
    // date drops the time, so sales made today are included; on the 20th the range runs from the
    // 5th to the 20th, both ends counted.
    return QStringLiteral(
               " FROM TTRANSACAO LEFT JOIN TTRANSACAO_ITEM ON (TTRANSACAO_ITEM.TRANSACAO_FK_UK = "
               "TTRANSACAO.ID_PK)%1 WHERE TTRANSACAO.TIPO IN ('GE', 'SC') AND "
               "TTRANSACAO_ITEM.EXPORTACAO IN (") +
           states +
           QStringLiteral(") AND TTRANSACAO.DATA_HORA_TRANSACAO_UK::date BETWEEN "
                          "CURRENT_DATE - 15 AND CURRENT_DATE");
}

QString errorJoins()
{
    QString joins;
    // One arg call replaces all the %1 marks, so pass 2 joins C2 on RET_CAMPO_2 and M2 on
    // RET_ERRO_2. The joins are LEFT because an item may have fewer than four errors and must
    // still be listed.
    for (int i = 1; i <= 4; ++i)
        joins += QStringLiteral(" LEFT JOIN TBAS_ERRO_SEGURADORA_CAMPO C%1 ON (C%1.TBAS_ID_PK = "
                                "TTRANSACAO_ITEM.RET_CAMPO_%1) LEFT JOIN "
                                "TBAS_ERRO_SEGURADORA_MSG M%1 ON (M%1.TBAS_ID_PK = "
                                "TTRANSACAO_ITEM.RET_ERRO_%1)")
                     .arg(i);
    return joins;
}

// Gives the field name and message of each slot, and with `sent` also the value that was sent. The
// sent values read the customer, receipt and goods tables, so `sent` may be true only for a query
// that joins them, as problemsSQL does.
QString errorColumns(bool sent)
{
    QString columns;
    for (int i = 1; i <= 4; ++i) {
        columns +=
            QStringLiteral(", C%1.TBAS_CAMPO AS NOME_CAMPO_%1, M%1.TBAS_MSG AS MSG_ERRO_%1").arg(i);
        if (!sent)
            continue;
        // The value sent for the slot's field code, as text, whole.
        QString cases;
        for (const TSeguradoraCampo &c : SeguradoraCampos()) {
            // The row kind picks the table; any kind not named here falls to TTRANSACAO. A new
            // kind needs its own branch and a join in problemsSQL.
            const char *table = c.Row == TSeguradoraCampo::Item       ? "TTRANSACAO_ITEM"
                                : c.Row == TSeguradoraCampo::Customer ? "TTRANSACAO_CLIENTE_SEGCEL"
                                : c.Row == TSeguradoraCampo::Receipt  ? "TTRANSACAO_RECEBIMENTOS"
                                : c.Row == TSeguradoraCampo::Goods    ? "TMER_MERCADORIA"
                                                                      : "TTRANSACAO";
            QString value = QLatin1String(table) + QLatin1Char('.') + c.Column;
            // Decimals lose their trailing zeros and take a comma: 12.50 becomes 12,5 and 10.00
            // becomes 10. Everything is cast to text because the branches of one CASE need a
            // common type.
            if (c.Kind == TSeguradoraCampo::Decimal)
                value = QStringLiteral("REPLACE(TRIM_SCALE(%1)::TEXT, '.', ',')").arg(value);
            else
                value += QStringLiteral("::TEXT");
            cases += QStringLiteral(" WHEN '%1' THEN %2").arg(c.Code, value);
        }
        // A slot without a field code holds no error.
        columns += QStringLiteral(", CASE COALESCE(TTRANSACAO_ITEM.RET_CAMPO_%1, '000') "
                                  "WHEN '000' THEN NULL%2 "
                                  "ELSE 'INDISPONIVEL' END AS ERRO_%1")
                       .arg(i)
                       .arg(cases);
    }
    return columns;
}

// Shared by the three queries; addGridFields declares a field for each of these columns, so both
// lists change together.
const QString ItemColumns = QStringLiteral(
    "SELECT TTRANSACAO.ID_PK, TTRANSACAO_ITEM.ID_PK AS ID_ITEM, "
    "TTRANSACAO.DATA_HORA_TRANSACAO_UK, TTRANSACAO_ITEM.NUMERO_BILHETE, "
    "TTRANSACAO_ITEM.SEGCEL_MARCA, TTRANSACAO_ITEM.SEGCEL_NSERIE, "
    "TTRANSACAO_ITEM.SEGCEL_VALOR_PRODUTO, TTRANSACAO_ITEM.VALOR_TOTAL, "
    "TTRANSACAO_ITEM.GARANTIA_PLANO, TTRANSACAO_ITEM.GARANTIA_PRAZO, "
    "TTRANSACAO_ITEM.RET_CAMPO_1, TTRANSACAO_ITEM.RET_CAMPO_2, TTRANSACAO_ITEM.RET_CAMPO_3, "
    "TTRANSACAO_ITEM.RET_CAMPO_4");

QString problemsSQL()
{
    // The arg call applies to the itemsFrom text alone, not to the columns before it. The extra
    // joins supply the tables that errorColumns(true) refers to.
    return ItemColumns + errorColumns(true) +
           itemsFrom(QStringLiteral("'ER'"))
               .arg(QStringLiteral(
                        " LEFT JOIN TTRANSACAO_CLIENTE_SEGCEL ON "
                        "(TTRANSACAO_CLIENTE_SEGCEL.TRANSACAO_FK_UK = TTRANSACAO.ID_PK) LEFT JOIN "
                        "TTRANSACAO_RECEBIMENTOS ON (TTRANSACAO_RECEBIMENTOS.TRANSACAO_FK_UK = "
                        "TTRANSACAO.ID_PK) LEFT JOIN TMER_MERCADORIA ON "
                        "(TMER_MERCADORIA.TMER_CODIGO_PRI_PK = TTRANSACAO_ITEM.CODIGO_PRIMARIO_UK "
                        "AND TMER_MERCADORIA.TMER_CODIGO_SEC_PK = "
                        "TTRANSACAO_ITEM.CODIGO_SECUNDARIO_UK)") +
                    errorJoins());
}

// Mode 0: the problems (field names, messages and sent values hidden: the error boxes show
// them); 1: names and messages shown; 2: without them.
void addGridFields(TNQuery &q, int mode)
{
    // An empty label hides the field yet keeps it readable by name. The field is returned so that
    // the caller can refine it, as the date does with its format.
    auto add = [&q](const char *name, TNFieldType type, int size, const QString &label) {
        TNField *f = q.AddField(QLatin1String(name), type, size);
        if (label.isEmpty())
            f->SetVisible(false);
        else
            f->SetDisplayLabel(label);
        if (type == TNFieldType::Currency)
            f->SetDisplayFormat(QStringLiteral(",0.00"));
        return f;
    };
    add("ID_PK", TNFieldType::LargeInt, 0, {});
    add("ID_ITEM", TNFieldType::LargeInt, 0, {});
    add("DATA_HORA_TRANSACAO_UK", TNFieldType::DateTime, 0, QStringLiteral("Data"))
        ->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    add("NUMERO_BILHETE", TNFieldType::String, 30, QStringLiteral("Número do Bilhete"));
    add("SEGCEL_MARCA", TNFieldType::String, 30, QStringLiteral("Marca"));
    add("SEGCEL_NSERIE", TNFieldType::String, 30, QStringLiteral("Nº de Série"));
    // The ticket's value is the item's (the premium); the product's is the insured good's.
    add("VALOR_TOTAL", TNFieldType::Currency, 0, QStringLiteral("Valor do Bilhete"));
    add("SEGCEL_VALOR_PRODUTO", TNFieldType::Currency, 0, QStringLiteral("Valor do Produto"));
    add("GARANTIA_PLANO", TNFieldType::String, 30, QStringLiteral("Plano"));
    add("GARANTIA_PRAZO", TNFieldType::Integer, 0, QStringLiteral("Prazo"));
    // The codes are declared hidden in every mode. qPrintable points into a temporary that lasts
    // until the call ends, so the pointer must not be kept in a variable.
    for (int i = 1; i <= 4; ++i)
        add(qPrintable(QStringLiteral("RET_CAMPO_%1").arg(i)), TNFieldType::String, 3, {});
    // Mode 2 skips this because its query selects none of these columns, and ERRO_n is declared
    // only in mode 0, the one query built with sent values.
    for (int i = 1; i <= 4 && mode != 2; ++i) {
        add(qPrintable(QStringLiteral("NOME_CAMPO_%1").arg(i)), TNFieldType::String, 100,
            mode == 0 ? QString() : QStringLiteral("Campo %1").arg(i));
        add(qPrintable(QStringLiteral("MSG_ERRO_%1").arg(i)), TNFieldType::String, 255,
            mode == 0 ? QString() : QStringLiteral("Mensagem %1").arg(i));
        if (mode == 0)
            add(qPrintable(QStringLiteral("ERRO_%1").arg(i)), TNFieldType::String, 255, {});
    }
}

// Adds a page with an optional title line above the grid. Pages are numbered in the order of the
// calls, and tabShown relies on that order.
TNDBGrid *tabGrid(QTabWidget *pages, const QString &caption, const QString &title, const char *name,
                  TNQuery *query)
{
    auto *page = new QWidget(pages);
    auto *layout = new QVBoxLayout(page);
    if (!title.isEmpty())
        layout->addWidget(new QLabel(title, page));
    auto *grid = new TNDBGrid(page);
    grid->setObjectName(QLatin1String(name));
    grid->SetDataSet(query);
    layout->addWidget(grid, 1);
    pages->addTab(page, caption);
    return grid;
}

} // namespace

TManMonitoracaoEnviosSeg::TManMonitoracaoEnviosSeg(QWidget *owner) : TTPLDataForm(owner)
{
    setObjectName(QStringLiteral("ManMonitoracaoEnviosSeg"));
    setWindowTitle(QStringLiteral("Monitoração de Envio para Seguradora"));

    // Each query goes with its field mode: 0 for names, messages and sent values, 1 for names and
    // messages, 2 for neither. Changing the SQL of one means checking its mode.
    FQS_ = ManNamed(new TNQuery(nullptr, problemsSQL(), this), "FQS_");
    addGridFields(*FQS_, 0);
    QRY_A_ENVIAR = ManNamed(new TNQuery(nullptr,
                                        ItemColumns + errorColumns(false) +
                                            itemsFrom(QStringLiteral("'RP'")).arg(errorJoins()),
                                        this),
                            "QRY_A_ENVIAR");
    addGridFields(*QRY_A_ENVIAR, 1);
    QRY_ENVIADOS = ManNamed(
        new TNQuery(nullptr, ItemColumns + itemsFrom(QStringLiteral("'EX', 'ES'")).arg(QString()),
                    this),
        "QRY_ENVIADOS");
    addGridFields(*QRY_ENVIADOS, 2);

    // The cast is unchecked, so the container panel's layout has to be a vertical box.
    auto *client = static_cast<QVBoxLayout *>(FClientConteinerPanel->layout());
    PGC_ENVIOS = ManNamed(new QTabWidget(FClientConteinerPanel), "PGC_ENVIOS");
    client->addWidget(PGC_ENVIOS, 1);
    GRID_PROBLEMAS_A_RESOLVER_ = tabGrid(PGC_ENVIOS, QStringLiteral("Problemas"), QString(),
                                         "GRID_PROBLEMAS_A_RESOLVER_", FQS_);
    // Lets eventFilter see Enter before the grid does.
    GRID_PROBLEMAS_A_RESOLVER_->installEventFilter(this);
    auto *boxes = new QWidget(PGC_ENVIOS->widget(0));
    auto *boxesLayout = new QHBoxLayout(boxes);
    // The four boxes share the width alike, whatever their texts; a text wraps in its box and
    // scrolls when it is longer than the box shows, the captions keep their whole width.
    auto value = [](QGroupBox *box, int lines) {
        auto *scroll = new QScrollArea(box);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        // Ignoring the width hint keeps a long message from widening its box; only the height is
        // fixed.
        scroll->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        auto *label = new QLabel(scroll);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        scroll->setWidget(label);
        // The height follows the font: three lines at a spacing of 16 pixels give 3 * 16 + 4 = 52.
        scroll->setFixedHeight(label->fontMetrics().lineSpacing() * lines + 4);
        return std::pair{scroll, label};
    };
    // The arrays count from 0 and the columns from 1, so GRP_ERRO[0] is the box of the columns
    // ending in _1.
    for (int i = 0; i < 4; ++i) {
        GRP_ERRO[i] = new QGroupBox(SSlots[i], boxes);
        GRP_ERRO[i]->setObjectName(QStringLiteral("GRP_ERRO_%1").arg(i + 1));
        GRP_ERRO[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto *form = new QFormLayout(GRP_ERRO[i]);
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        const auto [campo, campoLabel] = value(GRP_ERRO[i], 1);
        const auto [mensagem, mensagemLabel] = value(GRP_ERRO[i], 3);
        const auto [enviado, enviadoLabel] = value(GRP_ERRO[i], 1);
        LBL_CAMPO[i] = campoLabel;
        LBL_MENSAGEM[i] = mensagemLabel;
        LBL_ENVIADO[i] = enviadoLabel;
        form->addRow(QStringLiteral("Campo"), campo);
        form->addRow(QStringLiteral("Mensagem"), mensagem);
        form->addRow(QStringLiteral("Enviado"), enviado);
        boxesLayout->addWidget(GRP_ERRO[i], 1);
    }
    // Page 0 is the problems page because it was added first; the boxes land below its grid.
    PGC_ENVIOS->widget(0)->layout()->addWidget(boxes);
    GRID_A_ENVIAR =
        tabGrid(PGC_ENVIOS, QStringLiteral("A enviar"),
                QStringLiteral("Problemas resolvidos a serem reenviados dos últimos 15 dias"),
                "GRID_A_ENVIAR", QRY_A_ENVIAR);
    GRID_ENVIADOS = tabGrid(PGC_ENVIOS, QStringLiteral("Enviados"),
                            QStringLiteral("Correções realizadas e reenviadas dos últimos 15 dias"),
                            "GRID_ENVIADOS", QRY_ENVIADOS);

    // A signal that names a single field is ignored; one without a field refills the boxes.
    connect(FQS_, &TNQuery::dataChanged, this, [this](TNField *field) {
        if (!field)
            ShowErrors();
    });
    connect(FQS_, &TNQuery::rowsChanged, this, [this] { ShowErrors(); });
    // Connected once the pages exist: adding the first page already emits currentChanged, which
    // would open the query before NFormCreate.
    connect(PGC_ENVIOS, &QTabWidget::currentChanged, this, [this](int i) { tabShown(i); });
}

void TManMonitoracaoEnviosSeg::NFormCreate()
{
    TTPLDataForm::NFormCreate();
    // Only the first tab is loaded here; the other two queries wait until their tab is shown.
    OpenQuery(*FQS_, {}, RaiseOpenError);
    ShowErrors();
}

void TManMonitoracaoEnviosSeg::tabShown(int index)
{
    // Same order as the tabGrid calls. The range check below also covers -1, which Qt sends when
    // there is no current page.
    TNQuery *queries[] = {FQS_, QRY_A_ENVIAR, QRY_ENVIADOS};
    if (index < 0 || index > 2)
        return;
    // Closing first forces a fresh read, so an item corrected in the first tab can turn up in the
    // second.
    queries[index]->Close();
    OpenQuery(*queries[index], {}, RaiseOpenError);
}

void TManMonitoracaoEnviosSeg::ShowErrors()
{
    // Without a current row every text is empty, so the boxes are cleared rather than left with
    // the errors of an earlier row.
    const bool row = FQS_->Active() && !FQS_->IsEmpty();
    auto text = [this, row](const QString &name) {
        return row ? FQS_->FieldByName(name)->AsString() : QString();
    };
    for (int i = 0; i < 4; ++i) {
        LBL_CAMPO[i]->setText(text(QStringLiteral("NOME_CAMPO_%1").arg(i + 1)));
        LBL_MENSAGEM[i]->setText(text(QStringLiteral("MSG_ERRO_%1").arg(i + 1)));
        LBL_ENVIADO[i]->setText(text(QStringLiteral("ERRO_%1").arg(i + 1)));
    }
}

void TManMonitoracaoEnviosSeg::EditErrors()
{
    if (!FQS_->Active() || FQS_->IsEmpty())
        return;
    QStringList texts;
    bool editable = false;
    // Fills twelve texts in a fixed order that OpenCorrection receives: 0 to 3 the field names, 4
    // to 7 the field codes, 8 to 11 the sent values.
    for (const char *prefix : {"NOME_CAMPO_", "RET_CAMPO_", "ERRO_"})
        for (int i = 1; i <= 4; ++i)
            texts << FQS_->FieldByName(QLatin1String(prefix) + QString::number(i))->AsString();
    // Looks at the sent values only. With "", "INDISPONIVEL", "12,5" and "" the third makes the
    // row editable; with just the first two kinds the warning is shown and no dialog opens.
    for (int i = 8; i < 12; ++i)
        editable = editable || (!texts.at(i).isEmpty() && texts.at(i) != SIndisponivel);
    if (!editable) {
        ShowDialog(SNaoEditavel, QStringLiteral("Erro"), doOk, diWarning, dbOk);
        return;
    }
    // Read before the dialog and the reload, while the row is still current.
    const QString item = FQS_->FieldByName(QStringLiteral("ID_ITEM"))->AsString();
    // The list is reloaded whether the dialog ends normally or throws, and the exception is then
    // passed on. The holder lives inside this block, so it is released before either reload.
    try {
        const TModalFormHolder<TManEdicaoEnviosSeg> edicao(this, FEdicao);
        edicao->OpenCorrection(item, texts);
    } catch (...) {
        FQS_->Close();
        OpenQuery(*FQS_, {}, RaiseOpenError);
        throw;
    }
    FQS_->Close();
    OpenQuery(*FQS_, {}, RaiseOpenError);
}

bool TManMonitoracaoEnviosSeg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == GRID_PROBLEMAS_A_RESOLVER_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Return is the main key and Enter the one on the keypad. Returning true keeps the key
        // from the grid; all other events go on to the base.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EditErrors();
            return true;
        }
    }
    return TTPLDataForm::eventFilter(watched, event);
}
