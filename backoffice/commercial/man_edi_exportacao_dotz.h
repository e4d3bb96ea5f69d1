#pragma once

#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_report_select_form.h"

#include <QStringList>

#include <functional>

class TNDateEdit;
class TNDBSelection;
class TNEdit;
class TNKeyEdit;
class TNQuery;
class TNSession;
class TNStoredProc;
class TNTagEdit;
class TNTagProvider;

// Writes the lines of an export result table (ordered by REDI_ARQUIVO, REDI_SEQUENCIA) into one
// Windows-1252 file per REDI_ARQUIVO under `folder`, each line ended by CR LF, replacing a file
// of that name; each file is put in place whole once its rows are read. Returns the files
// written, in order; raises a validation failure "Não foi possível gravar o arquivo <name>:
// <cause>" when one cannot be written (the files written before it stay).
QStringList WriteEdiExportFiles(TNQuery &lines, const QString &folder);

// Runs `proc`, which lays out the lines `lines` reads, and writes them into `folder`, all in one
// transaction of `session` that `written` (when given) adds to once the files are on disk; the
// wait window shows meanwhile. Fails with "no data" when no line came, else says the data were
// exported. Returns the files written.
QStringList ExportEdiLines(TNSession &session, TNStoredProc &proc, TNQuery &lines,
                           const QString &folder, const std::function<void()> &written = {});

// The DOTZ export: a server procedure lays out the lines of the chosen units and period in
// REDI_INTEGRACAO_DOTZ; the screen writes them to files in the user's folder and only then
// records the exported records as sent.
class TManEdiExportacaoDotz : public TTPLReportSelectForm
{
public:
    explicit TManEdiExportacaoDotz(QWidget *owner = nullptr);

    void InitSelection() override;
    void ValidatePanel(int panel) override;
    bool Confirm() override;

    void EDT_SALVARValidate(QWidget *edit);

    TNTagEdit *EDT_ENVIO;
    TNDateEdit *EDT_DATA_INICIAL, *EDT_DATA_FINAL;
    TNEdit *EDT_SALVAR;
    TNTagProvider *TAG_ENVIO;
    TNQuery *QRY_INTEGRACAO;

private:
    bool unitsChosen() const;
    TTPLKeyListChoice FUnidade;
};
