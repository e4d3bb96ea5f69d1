/*
 * Asks for the values of a command's variables in a grid and remembers them between runs. Execute
 * fills an in-memory dataset with one row per distinct name, taking the proposed value from
 * FRemembered and the description from FBlock, both loaded in the constructor, and then runs the
 * dialog modally. Confirming posts the open edit, builds FPairs, merges the values into
 * FRemembered and rewrites the file; Execute hands FPairs out only after that. FFilling lets rows
 * be inserted just while Execute fills the dataset.
 */
#include "stores_pos/mov_execucao_sql_params.h"

#include "core/common/nfiles.h"
#include "core/common/ninifile.h"
#include "core/db/ndataset.h"
#include "core/silentabort.h"
#include "ui/forms/modalpresenter.h"
#include "ui/forms/ndialog.h"
#include "ui/grids/ndbgrids.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

const QString SName = QStringLiteral("NAME1");
const QString SValue = QStringLiteral("VALUE1");
const QString SComments = QStringLiteral("COMENTARIOS1");

// A file that cannot be read gives an empty list, so a first run simply proposes nothing. In the
// pattern "\r\n" stands first, so a Windows line end counts as one break and not two.
QStringList readLines(const QString &fileName)
{
    QByteArray text;
    if (!TNIniFile::ReadFile(fileName, &text))
        return {};
    QStringList lines =
        QString::fromUtf8(text).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // A closing line break leaves an empty last piece: "A=1\n" splits into "A=1" and "". It is
    // dropped, as FConfirmClick ends every line with a break and the file would otherwise grow by
    // a blank line on each run.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

QString ParamsUserFileName()
{
    return QDir::current().filePath(QStringLiteral("ParamsUser.Ini"));
}

TMovExecucaoSQLParams::TMovExecucaoSQLParams(QWidget *owner, const QString &commentBlock)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("MovExecucaoSQLParams"));
    setWindowTitle(QStringLiteral("Variáveis"));
    FRemembered = readLines(ParamsUserFileName());
    FBlock = commentBlock.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));

    FParams = new TNQuery(this);
    FParams->setObjectName(QStringLiteral("FParams"));
    FParams->AddField(SName, TNFieldType::String, 30)->SetDisplayLabel(QStringLiteral("Nome"));
    FParams->FieldByName(SName)->SetReadOnly(true);
    FParams->AddField(SValue, TNFieldType::String, 100)->SetDisplayLabel(QStringLiteral("Valor"));
    FParams->AddField(SComments, TNFieldType::String, 250)->SetVisible(false);
    // Only the listed variables have rows.
    FParams->BeforeInsert = [this](TNQuery &) {
        if (!FFilling)
            Abort();
    };
    connect(FParams, &TNQuery::dataChanged, this, [this](TNField *field) {
        if (!field)
            showInfo();
    });

    auto *layout = new QVBoxLayout(this);
    FGridParams = new TNDBGrid(this);
    FGridParams->setObjectName(QStringLiteral("FGridParams"));
    FGridParams->SetDataSet(FParams);
    FGridParams->SetCellEditing(true);
    FGridParams->installEventFilter(this);
    layout->addWidget(FGridParams, 1);
    PNL_INFO = new QLabel(this);
    PNL_INFO->setObjectName(QStringLiteral("PNL_INFO"));
    PNL_INFO->setWordWrap(true);
    layout->addWidget(PNL_INFO);
    auto *buttons = new QHBoxLayout;
    FConfirm = new QPushButton(QStringLiteral("Confirm&ar"), this);
    FConfirm->setObjectName(QStringLiteral("FConfirm"));
    FClear = new QPushButton(QStringLiteral("Limpa&r"), this);
    FClear->setObjectName(QStringLiteral("FClear"));
    for (QPushButton *b : {FConfirm, FClear}) {
        // Auto-default buttons of a QDialog answer Enter; with this off, Enter in the grid is left
        // to eventFilter.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(FConfirm, &QPushButton::clicked, this, [this] { FConfirmClick(); });
    connect(FClear, &QPushButton::clicked, this, [this] { FClearClick(); });
    resize(520, 320);
}

QString TMovExecucaoSQLParams::remembered(const QString &name) const
{
    // The "=" belongs to the prefix, so "DATA" does not pick up a line "DATAFIM=...". The first
    // match wins, and a value may itself hold "=": "DATA=a=b" gives "a=b".
    const QString prefix = name.toUpper() + QLatin1Char('=');
    for (const QString &line : FRemembered)
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    return QString();
}

QString TMovExecucaoSQLParams::Description(const QString &name) const
{
    // Traced for DATA on the line "  [DATA= Data inicial]": "[" is at 2 and the first "=" at 7, so
    // the head is the 7 characters "[DATA= ", which match in any letter case. The rest from
    // position 9 is "Data inicial]", and the last character is cut off.
    const QString wanted = QStringLiteral("[") + name + QStringLiteral("= ");
    QString description;
    for (const QString &line : FBlock) {
        // The text from the first "[" that is as long as the position of the first "=" less one.
        const qsizetype open = line.indexOf(QLatin1Char('['));
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString head = line.mid(qMax<qsizetype>(open, 0), equals);
        if (head.compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        description = line.mid(qMax<qsizetype>(open, 0) + head.size());
        description.chop(1);
    }
    return description;
}

bool TMovExecucaoSQLParams::Execute(const QStringList &names, QStringList &pairs)
{
    FFilling = true;
    FParams->CreateDataSet();
    QStringList listed;
    for (const QString &name : names) {
        // A variable used twice in the query gets one row. The comparison is case-sensitive while
        // remembered() upper-cases, so "data" and "DATA" have two rows with the same proposal.
        if (listed.contains(name))
            continue;
        listed << name;
        FParams->Append();
        FParams->FieldByName(SName)->SetValue(name);
        FParams->FieldByName(SValue)->SetValue(remembered(name));
        FParams->FieldByName(SComments)->SetValue(Description(name));
        FParams->Post();
    }
    FFilling = false;
    FParams->First();
    showInfo();
    // FPairs is filled by FConfirmClick only; a cancelled dialog leaves the caller's `pairs`
    // untouched.
    FPairs.clear();
    const bool confirmed = Zemora::execModal(*this) == QDialog::Accepted;
    if (confirmed)
        pairs = FPairs;
    return confirmed;
}

void TMovExecucaoSQLParams::FConfirmClick()
{
    // Post, not CheckBrowseMode: the value may still be in the grid's editor.
    if (FParams->IsEditing())
        FParams->Post();
    FPairs.clear();
    FParams->DisableControls();
    FParams->First();
    while (!FParams->Eof()) {
        const QString name = FParams->FieldByName(SName)->AsString();
        const QString value = FParams->FieldByName(SValue)->AsString();
        FPairs << name + QLatin1Char('=') + value;
        const QString prefix = name.toUpper() + QLatin1Char('=');
        const QString line = prefix + value;
        qsizetype at = -1;
        // The first line of that name is replaced where it stands, so variables of other commands
        // keep their lines and their order in the file.
        for (qsizetype i = 0; i < FRemembered.size() && at < 0; ++i)
            if (FRemembered.at(i).startsWith(prefix))
                at = i;
        if (at >= 0)
            FRemembered[at] = line;
        else
            FRemembered << line;
        FParams->Next();
    }
    FParams->First();
    FParams->EnableControls();
    // The values are remembered whole or not at all; the run goes on either way.
    QByteArray bytes;
    for (const QString &line : FRemembered)
        bytes += line.toUtf8() + '\n';
    QString error;
    if (!WriteWholeFile(ParamsUserFileName(), bytes, &error))
        ShowDialog(error, QString(), doOk, diWarning, dbOk);
    accept();
}

void TMovExecucaoSQLParams::FClearClick()
{
    if (FParams->IsEditing())
        FParams->Post();
    FParams->DisableControls();
    FParams->First();
    while (!FParams->Eof()) {
        // Only the rows are emptied. The file keeps its values until the dialog is confirmed,
        // which then stores "NAME=" for each cleared variable.
        FParams->Edit();
        FParams->FieldByName(SValue)->SetValue(QVariant());
        FParams->Post();
        FParams->Next();
    }
    FParams->First();
    FParams->EnableControls();
    showInfo();
}

void TMovExecucaoSQLParams::showInfo()
{
    PNL_INFO->setText(FParams->Active() && !FParams->IsEmpty()
                          ? FParams->FieldByName(SComments)->AsString()
                          : QString());
}

void TMovExecucaoSQLParams::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The value cell of the first row.
    FGridParams->setFocus();
    // Column 0 is the read-only name, so typing can start at once in column 1. Execute has filled
    // the rows before the dialog is shown.
    FGridParams->setCurrentIndex(FGridParams->model()->index(0, 1));
}

bool TMovExecucaoSQLParams::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FGridParams && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The key is consumed here, so Enter confirms the whole dialog and does not reach the
            // grid's own handling.
            FConfirmClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
