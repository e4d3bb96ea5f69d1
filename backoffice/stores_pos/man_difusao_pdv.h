#pragma once

#include "shell/templates/tpl_custom_select_form.h"

class QPushButton;
class TNDBGrid;
class TNQuery;

// Diffusion of data to the stores' PDVs: the stores with diffusion switched on are listed and
// marked; for each marked store the outside library Exportacao.dll writes the store's dump, which
// is uploaded through PSYS_EXPORT_DUMP.
class TManDifusaoPdv : public TTPLCustomSelectForm
{
public:
    explicit TManDifusaoPdv(QWidget *owner = nullptr);

    void NFormShow() override;
    bool Confirm() override;

    // Reads the list again, keeping the current store and the grid's top row.
    void LoadUnidades();
    void ToggleSelecionado();
    void SelectAll();

    // The dump of `unit` beside the executable: temploja/<unit>/<unit as "00">_pdvdump.zip.
    static QString DumpPath(int unit);

    TNQuery *QRY_SER_UNIDADES;
    TNQuery *CDS_UNIDADES_SERV;
    TNDBGrid *GRID_UNIDADES;
    QPushButton *btnSelecao;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void upload(int unit, const QDateTime &start);
};
