#pragma once

#include "shell/templates/tpl_report_select_form.h"

class TNEdit;
class TNQuery;

// The ESPHERA export: a server procedure lays out the lines in REDI_INTEGRACAO_ESPHERA; the
// screen writes them to files in "temp_esphera/" beside the program and, when asked, uploads
// every file written to the programme's FTP server.
class TManEdiExportacaoEsphera : public TTPLReportSelectForm
{
public:
    explicit TManEdiExportacaoEsphera(QWidget *owner = nullptr);

    bool Confirm() override;
    // The FTP settings file: "../INI/kernel.ini" from the current folder.
    static QString SettingsFile();

    TNEdit *EDT_SALVAR;
    TNQuery *QRY_INTEGRACAO;
};
