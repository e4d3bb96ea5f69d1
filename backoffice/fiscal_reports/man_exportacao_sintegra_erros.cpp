/*
 * Shows the warnings and errors left in RFIS_EXPORTACAO_SINTEGRA in a modal grid and prints them
 * as a text listing. ShowExportInconsistencies is the entry point: it creates the form, loads the
 * rows through OpenList, shows the dialog only if there are rows and tells the caller whether any
 * of them is an error. The grid and the report share the one query QRY_MSG_, so printing moves the
 * grid's cursor and BtnImprimirClick has to put it back. The report calls back into the form for
 * its header, detail and footer.
 */
#include "fiscal_reports/man_exportacao_sintegra_erros.h"

#include "core/common/nprocs.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/report/nreport.h"
#include "shell/modules/dm_system.h"
#include "shell/templates/tpl_listing_header.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The subquery repeats the number of 'E' rows on every row, so reading any single row is enough to
// know whether there are errors.
const QString SQL_MSG =
    QStringLiteral("SELECT RFIS_CODPRI, RFIS_CODSEC, RFIS_MENSAGEM, RFIS_TIPO, "
                   "(SELECT COUNT(*) FROM RFIS_EXPORTACAO_SINTEGRA WHERE RFIS_TIPO = 'E') QTERR "
                   "FROM RFIS_EXPORTACAO_SINTEGRA ORDER BY RFIS_CODPRI");
const QString SName = QStringLiteral("Inconsistências Encontradas no Processo");
const QString SAvisos =
    QStringLiteral("O Processo foi concluído, mas foram encontradas algumas Inconsistências que "
                   "deveram ser corrigidas.");
const QString SErros =
    QStringLiteral("O Processo só poderá ser concluído após as Inconsistências serem corrigidas.");
// Characters of a message per printed line: the text starts at column 18, and 18 + 117 = 135 stays
// within the report's 137 columns.
constexpr int MessagePiece = 117;

// The form's two pictures: warning, error.
QIcon image(bool warning)
{
    return QApplication::style()->standardIcon(warning ? QStyle::SP_MessageBoxWarning
                                                       : QStyle::SP_MessageBoxCritical);
}

} // namespace

TManExportacaoSintegraErros::TManExportacaoSintegraErros(QWidget *owner)
    : TTPLModalDataForm(owner), FReport(std::make_unique<TNTextReport>())
{
    setObjectName(QStringLiteral("ManExportacaoSintegraErros"));
    setWindowTitle(QStringLiteral("Inconsistências Encontradas no Processo."));

    QRY_MSG_ = new TNQuery(GetDatabase(), SQL_MSG, this);
    QRY_MSG_->setObjectName(QStringLiteral("QRY_MSG_"));
    // A copy of RFIS_TIPO that gives the grid a column of its own for the picture, while the
    // original column is hidden after opening.
    QRY_MSG_->AddField(QStringLiteral("TP"), TNFieldType::String, 2, TNFieldKind::Calculated)
        ->SetDisplayLabel(QStringLiteral("Tp"));
    QRY_MSG_->OnCalcFields = [](TNQuery &q) {
        q.FieldByName(QStringLiteral("TP"))
            ->SetValue(q.FieldByName(QStringLiteral("RFIS_TIPO"))->AsString());
    };
    // Only TP is added by hand. The other fields are set up here because they come from the opened
    // query, and this runs again at each reopening.
    QRY_MSG_->AfterOpen = [](TNQuery &q) {
        auto set = [&q](const char *name, const QString &label, int width) {
            TNField *f = q.FieldByName(QLatin1String(name));
            f->SetDisplayLabel(label);
            f->SetDisplayWidth(width);
        };
        set("RFIS_CODPRI", QStringLiteral("CodPri"), 7);
        set("RFIS_CODSEC", QStringLiteral("CodSec"), 5);
        set("RFIS_MENSAGEM", QStringLiteral("Inconsistência"), 255);
        q.FieldByName(QStringLiteral("RFIS_TIPO"))->SetVisible(false);
        q.FieldByName(QStringLiteral("QTERR"))->SetVisible(false);
    };

    // The cast is unchecked: the base form must give this panel a QVBoxLayout.
    auto *client = static_cast<QVBoxLayout *>(FClientConteinerPanel->layout());
    LBL_TITULO = new QLabel(
        QStringLiteral("Relação de Inconsistências encontradas no processamento."), this);
    LBL_TITULO->setObjectName(QStringLiteral("LBL_TITULO"));
    client->addWidget(LBL_TITULO);
    IMG_CABECALHO = new QLabel(this);
    IMG_CABECALHO->setObjectName(QStringLiteral("IMG_CABECALHO"));
    client->addWidget(IMG_CABECALHO);
    LBL_MENSAGEM = new QLabel(this);
    LBL_MENSAGEM->setObjectName(QStringLiteral("LBL_MENSAGEM"));
    LBL_MENSAGEM->setWordWrap(true);
    client->addWidget(LBL_MENSAGEM);
    GRD_MSG = new TNDBGrid(this);
    GRD_MSG->setObjectName(QStringLiteral("GRD_MSG"));
    GRD_MSG->SetDataSet(QRY_MSG_);
    GRD_MSG->setSelectionBehavior(QAbstractItemView::SelectRows);
    GRD_MSG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // "Tp": the warning image for 'A' rows, the error image otherwise.
    GRD_MSG->OnDrawColumnCell = [this](TNCustomDBGrid &, TNGridDrawCell &cell) {
        // The handler is called for the other columns as well and leaves those cells as they are.
        if (!cell.Field || cell.Field->FieldName() != QLatin1String("TP"))
            return;
        cell.Canvas->fillRect(cell.Rect, cell.BrushColor);
        // The picture is a centred square with a small margin. In a cell 40 wide and 20 high the
        // side is 18, placed 11 from the left and 1 from the top.
        const int side = std::min(cell.Rect.height(), cell.Rect.width()) - 2;
        const QRect target(cell.Rect.x() + (cell.Rect.width() - side) / 2,
                           cell.Rect.y() + (cell.Rect.height() - side) / 2, side, side);
        image(cell.Value.toString() == QLatin1String("A")).paint(cell.Canvas, target);
    };
    client->addWidget(GRD_MSG, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BTN_IMPRIMIR = new QPushButton(QStringLiteral("&Imprimir"), this);
    BTN_IMPRIMIR->setObjectName(QStringLiteral("BTN_IMPRIMIR"));
    BTN_SAIR = new QPushButton(QStringLiteral("Sai&r"), this);
    BTN_SAIR->setObjectName(QStringLiteral("BTN_SAIR"));
    buttons->addWidget(BTN_IMPRIMIR);
    buttons->addWidget(BTN_SAIR);
    client->addLayout(buttons);
    connect(BTN_IMPRIMIR, &QPushButton::clicked, this, [this] { BtnImprimirClick(); });
    connect(BTN_SAIR, &QPushButton::clicked, this, [this] {
        SetModalResultValue(1);
        close();
    });

    FReport->DocumentName = SName;
    FReport->ReportInfo.ReportName = SName + QLatin1Char('.');
    FReport->PrintMode = pmCondensed;
    FReport->setColumns(137);
    FReport->setFooterLines(4);
    FReport->RemoveAccents = true;
    // The header comes from FReportPrintHeader instead. The three handlers capture this form,
    // which also owns the report, so they must not be handed to anything that outlives it.
    FReport->DefaultHeader = false;
    FReport->DefaultPath = QDir::tempPath() + QLatin1Char('/');
    FReport->OnPrintHeader = [this](TNTextReport &r) { FReportPrintHeader(r); };
    FReport->OnPrintDetail = [this](TNTextReport &r) { FReportPrintDetail(r); };
    FReport->OnPrintFooter = [this](TNTextReport &r) { FReportPrintFooter(r); };
}

// Defined here because deleting the report held by the unique_ptr needs the complete TNTextReport
// type.
TManExportacaoSintegraErros::~TManExportacaoSintegraErros() = default;

bool TManExportacaoSintegraErros::OpenList()
{
    // Closing first makes a repeated call read the table again.
    QRY_MSG_->Close();
    QRY_MSG_->Open();
    // Stops before ErrorCount, which needs a row to read from. The caller takes false as nothing
    // to show.
    if (QRY_MSG_->IsEmpty())
        return false;
    const bool errors = ErrorCount() > 0;
    LBL_MENSAGEM->setText(errors ? SErros : SAvisos);
    // A single error is enough for the error text and picture; the warning pair appears only when
    // the count is 0.
    IMG_CABECALHO->setPixmap(image(!errors).pixmap(32, 32));
    return true;
}

int TManExportacaoSintegraErros::ErrorCount() const
{
    // Moves the shared cursor to the first row although the method is const, so it must not be
    // called inside a loop over the query. With 3 errors and 2 warnings, each of the 5 rows
    // carries 3.
    QRY_MSG_->First();
    return QRY_MSG_->FieldByName(QStringLiteral("QTERR"))->AsInteger();
}

void TManExportacaoSintegraErros::BtnImprimirClick()
{
    // Must be set before printing starts, because the header handler reads it. Unit has to be
    // filled in by whoever creates the form.
    FStoreName = ListingStoreName(Unit);
    Wait.Show(QStringLiteral("Aguarde, Gerando Relatório..."), false);
    GRD_MSG->setEnabled(false);
    // The cleanup sits in a destructor so that it also runs when Print throws. It returns to the
    // first row because the detail loop leaves the query at its end.
    struct Restore
    {
        TManExportacaoSintegraErros *form;
        ~Restore()
        {
            Wait.Hide();
            form->GRD_MSG->setEnabled(true);
            form->QRY_MSG_->First();
            form->GRD_MSG->viewport()->update();
        }
    } restore{this};
    FReport->Print();
}

void TManExportacaoSintegraErros::FReportPrintHeader(TNTextReport &report)
{
    // The title block returns a line number, and the headings are placed relative to it, so a
    // taller title moves them down.
    const int line = WriteListingTitle(report, FStoreName,
                                       RemoveAccents(FReport->ReportInfo.ReportName).toUpper());
    report.WriteText(line + 3, 0, QStringLiteral("Tp CodPri CodSec Inconsistência"));
    report.WriteText(line + 4, 0, QString(report.Columns(), QLatin1Char('-')));
}

void TManExportacaoSintegraErros::FReportPrintDetail(TNTextReport &report)
{
    // The handler walks the whole set itself and starts from the first row, wherever the grid's
    // cursor was.
    for (QRY_MSG_->First(); !QRY_MSG_->Eof(); QRY_MSG_->Next()) {
        // Asked of the report for each record, not counted here, since a record takes one or two
        // lines.
        const int line = report.CurrentLine() + 1;
        const QString message = QRY_MSG_->FieldByName(QStringLiteral("RFIS_MENSAGEM"))->AsString();
        report.WriteText(line, 0, QRY_MSG_->FieldByName(QStringLiteral("RFIS_TIPO"))->AsString());
        report.WriteText(line, 3, QRY_MSG_->FieldByName(QStringLiteral("RFIS_CODPRI"))->AsString());
        report.WriteText(line, 11,
                         QRY_MSG_->FieldByName(QStringLiteral("RFIS_CODSEC"))->AsString());
        report.WriteText(line, 18, message.left(MessagePiece));
        // A message of 150 characters prints 117 on the first line and the other 33 below, under
        // the same column.
        if (message.size() > MessagePiece)
            report.WriteText(line + 1, 18, message.mid(MessagePiece, MessagePiece));
    }
}

void TManExportacaoSintegraErros::FReportPrintFooter(TNTextReport &report)
{
    // Counts warnings and errors together, unlike QTERR. Only a count of 1 takes the singular
    // form.
    const int count = QRY_MSG_->RecordCount();
    const int line = report.CurrentLine();
    report.WriteText(line, 0, QString(report.Columns(), QLatin1Char('-')));
    report.WriteText(
        line + 1, 0,
        QStringLiteral("Total de ") +
            (count == 1 ? QStringLiteral("Registro. ") : QStringLiteral("Registros. ")) +
            QString::number(count));
}

bool ShowExportInconsistencies(QWidget *owner, int unit)
{
    std::unique_ptr<TManExportacaoSintegraErros> form(new TManExportacaoSintegraErros(owner));
    form->Unit = unit;
    // The unit is set before this call, and the list is opened only after it.
    form->AfterConstruction();
    if (!form->OpenList())
        return false;
    // Read before the dialog is shown, so the result does not depend on what the user does there.
    // Warnings alone show the dialog but return false; one error among them returns true.
    const bool errors = form->ErrorCount() > 0;
    form->SetModal(true);
    form->ShowModal();
    return errors;
}
