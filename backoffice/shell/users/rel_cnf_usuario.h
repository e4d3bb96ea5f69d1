#pragma once

#include "shell/templates/tpl_report_select_form.h"

#include <QString>

class TNTagProvider;

// The users of a unit with their password and option flags, grouped by unit, sector and owner,
// optionally followed by the administrators; a plain user lists himself, an administrator the
// users he owns and himself.
class TRelCnfUsuarios : public TTPLReportSelectForm
{
public:
    explicit TRelCnfUsuarios(QWidget *owner = nullptr);

    void NFormCreate() override;
    void InitSelection() override;
    void NFormShow() override;
    void ValidatePanel(int panel) override;
    void ControlChanged(QObject *sender) override;
    void GetWhereClause(QString &text) override;

    // The role's condition on TSYS_USUARIO (and the unit link) for FKO_ and KP_USUARIO.
    QString RoleFilter() const;

    TNTagEdit *EDT_TIPO_SELECAO_SETOR, *EDT_TIPO_SELECAO_USUARIO, *EDT_ORDEM, *EDT_IMPRIME_RESUMO;
    TNPanel *PNL_TIPO_SELECAO_SETOR, *PNL_TIPO_SELECAO_USUARIO, *PNL_SETOR, *PNL_USUARIO,
        *PNL_IMPRIME_RESUMO;
    TNKeyEdit *EDT_SETOR, *EDT_USUARIO;
    TNDBSelection *DBS_SETOR, *DBS_USUARIO;
    TNKeyProvider *KP_SETOR, *KP_USUARIO;
    TNQuery *QRY_SETOR, *QRY_USUARIO, *QS_PROPRIETARIO;
    TNTagProvider *TAG_TIPO_SELECAO_M, *TAG_ORDEM;

    QString SNoSector, SNoUser;

private:
    void printHeader(TNTextReport &r);
    void printDetail(TNTextReport &r);
    void printColumnHeader(TNTextReport &r);
    void printRow(TNTextReport &r, bool withAdmin);
    QString ownerName(int owner);
    QString tagName(const QString &field) const;

    int FCurrentUser = 0;
    bool FSuper = false, FAdmin = false;
};
