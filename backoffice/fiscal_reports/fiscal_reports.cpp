/*
 * Fills the form registry with the fiscal forms: each entry pairs a text key with a small factory
 * that builds one form for the owner it is given. The factories capture nothing, so they remain
 * valid after the registering function has returned. Adding a form takes its header in the include
 * list and one entry in the function.
 */
#include "fiscal_reports/fiscal_reports.h"

#include "fiscal_reports/man_equipamento_ecf.h"
#include "fiscal_reports/man_exporta_segcel.h"
#include "fiscal_reports/man_exportacao_dief.h"
#include "fiscal_reports/man_exportacao_nfa_ecf.h"
#include "fiscal_reports/man_grupo_aliquota.h"
#include "fiscal_reports/man_monitoracao_envios_seg.h"
#include "fiscal_reports/man_registro60m.h"
#include "fiscal_reports/man_tabela_enquadramento.h"
#include "fiscal_reports/rel_analise_cancelamentos.h"
#include "fiscal_reports/rel_bilhete_seguro.h"
#include "fiscal_reports/rel_cnf_equipamento_ecf.h"
#include "fiscal_reports/rel_cnf_registro60m.h"
#include "fiscal_reports/rel_fat_vendas_desconto.h"
#include "fiscal_reports/rel_fat_vendas_desconto_sumarizado.h"
#include "fiscal_reports/rel_fis_nfce_sequencia.h"
#include "fiscal_reports/viw_monitor_venda.h"
#include "shell/main/formregistry.h"

// The key is plain text that the compiler does not compare with the class built beside it, so a
// renamed class needs its key looked at by hand. The explicit TNForm return type gives all
// factories the same signature, whatever class they build.
void RegisterFiscalReportsForms(TFormRegistry &registry)
{
    registry.Register(QStringLiteral("TManRegistro60M"),
                      [](QWidget *owner) -> TNForm * { return new TManRegistro60M(owner); });
    registry.Register(QStringLiteral("TManExportaSegCel"),
                      [](QWidget *owner) -> TNForm * { return new TManExportaSegCel(owner); });
    registry.Register(QStringLiteral("TManMonitoracaoEnviosSeg"), [](QWidget *owner) -> TNForm * {
        return new TManMonitoracaoEnviosSeg(owner);
    });
    registry.Register(QStringLiteral("TManTabelaEnquadramento"), [](QWidget *owner) -> TNForm * {
        return new TManTabelaEnquadramento(owner);
    });
    registry.Register(QStringLiteral("TRelBilheteSeguro"),
                      [](QWidget *owner) -> TNForm * { return new TRelBilheteSeguro(owner); });
    registry.Register(QStringLiteral("TManExportacaoNFAECF"),
                      [](QWidget *owner) -> TNForm * { return new TManExportacaoNFAECF(owner); });
    registry.Register(QStringLiteral("TManExportacaoDIEF"),
                      [](QWidget *owner) -> TNForm * { return new TManExportacaoDIEF(owner); });
    registry.Register(QStringLiteral("TRelCNFRegistro60M"),
                      [](QWidget *owner) -> TNForm * { return new TRelCNFRegistro60M(owner); });
    registry.Register(QStringLiteral("TManGrupoAliquota"),
                      [](QWidget *owner) -> TNForm * { return new TManGrupoAliquota(owner); });
    registry.Register(QStringLiteral("TManEquipamentoECF"),
                      [](QWidget *owner) -> TNForm * { return new TManEquipamentoECF(owner); });
    // Spelled with "Cnf", while the key of the 60M report has "CNF"; a search for one spelling
    // misses the other.
    registry.Register(QStringLiteral("TRelCnfEquipamentoECF"),
                      [](QWidget *owner) -> TNForm * { return new TRelCnfEquipamentoECF(owner); });
    registry.Register(QStringLiteral("TRelFisNfceSequencia"),
                      [](QWidget *owner) -> TNForm * { return new TRelFisNfceSequencia(owner); });
    // The key and the class contain "Com", which the included header names leave out.
    registry.Register(QStringLiteral("TRelFatVendasComDesconto"), [](QWidget *owner) -> TNForm * {
        return new TRelFatVendasComDesconto(owner);
    });
    // This key begins with the whole of the previous one, so the two entries differ only by the
    // ending and a comparison of the first part would confuse them.
    registry.Register(
        QStringLiteral("TRelFatVendasComDescontoSumarizado"),
        [](QWidget *owner) -> TNForm * { return new TRelFatVendasComDescontoSumarizado(owner); });
    registry.Register(QStringLiteral("TRelAnaliseCancelamentos"), [](QWidget *owner) -> TNForm * {
        return new TRelAnaliseCancelamentos(owner);
    });
    registry.Register(QStringLiteral("TViwMonitorVenda"),
                      [](QWidget *owner) -> TNForm * { return new TViwMonitorVenda(owner); });
}
