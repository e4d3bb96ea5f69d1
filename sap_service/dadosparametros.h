#pragma once

#include "sap_service/uutils.h"

#include <QDate>
#include <QString>
#include <QVector>

#include <cstdint>

// The service's settings: INI file ParametrosSistema.ini and the store rows of TLOJA_SAP.

// The longest waits for a server, measured by the service itself ([Centralizador]
// LimiteResposta and LimiteConexao, in seconds).
struct RLimitesEspera
{
    std::int32_t Resposta = 60; // one answer of a server
    std::int32_t Conexao = 10;  // opening a connection
};

struct RConexaoOracle
{
    QString HostOracle; // host, optionally "host:port"
    QString UsuarioOracle;
    QString SenhaOracle;
    QString InstanceOracle; // database name
    bool ModoDireto = false;
    RLimitesEspera Limites;
    QString NomeAplicacao; // the connections' application_name: the service's name
};

struct RConexaoRFC
{
    QString HostRFC;
    QString HostRFC2;
    QString UsuarioRFC;
    QString SenhaRFC;
    std::int32_t Mandante = 0;
    std::int32_t CodigoSistema = 0;
    // The longest answer of SAP read, in bytes ([RFC] TamanhoMaximoResposta, in KiB).
    std::int64_t TamanhoMaximoResposta = 4 * 1024 * 1024;
    // The company's own authority, trusted beside the system's ([RFC] ArquivoCA).
    QString ArquivoCA;
    // Server certificates checked; [RFC] VerificarCertificado=0 turns the check off.
    bool VerificarCertificado = true;
};

struct RDadosCadastroUsuario
{
    bool Ativa = false;
    std::int32_t Intervalo = 0;
};

struct RDadosTransacao
{
    bool Ativa = false;
    std::int32_t Intervalo = 0;
};

struct RDadosReducaoZ
{
    bool Ativa = false;
    std::int32_t Intervalo = 0;
};

struct RDadosVale
{
    bool Ativa = false;
    std::int32_t Intervalo = 0;
};

struct RDadosTransacaoRFC
{
    bool Ativa = false;
    std::int32_t Intervalo = 0;
    std::int32_t Transacoes = 0;
};

struct RDadosReducaoZRFC
{
    bool Ativa = false;
    std::int32_t Intervalo = 0;
};

struct RDadosCentralizador
{
    RConexaoOracle ConexaoOracle;
    RConexaoRFC ConexaoRFC;
    RDadosCadastroUsuario CadastroUsuario;
    RDadosTransacao Transacao;
    RDadosReducaoZ ReducaoZ;
    RDadosVale Vale;
    RDadosTransacaoRFC TransacaoRFC;
    RDadosReducaoZRFC ReducaoZRFC;
    std::int64_t CodigoMaterialRecarga = 0;
    std::int64_t CodigoMaterialFatura = 0;
    std::int64_t CodigoMaterialSaque = 0;
    std::int64_t CodigoMaterialSeguro = 0;
    std::int64_t CodigoMaterialTrocoPremiado = 0;
    std::int64_t CodigoMaterialGift = 0;
    std::int64_t CodigoMaterialCPresente = 0;
    std::int64_t CodigoMaterialVoucher = 0;
    QString UnidadeMedidaEspecial;
    QString CFOPEspecial;
    std::int32_t CodigoCartaoConvenio = 0;
    QString CodigoInstituicaoConvenio;
    QString CodigoFormaConvenio;
    QString VersaoInterface;
    std::int32_t IteracoesReintegracao = 0;
    TCurrency ValorMaximoCupom;
    // The central connections the service holds at most, whatever the number of stores.
    std::int32_t ConexoesCentral = 40;
    // The store attaches the service has under way at once.
    std::int32_t AberturasLoja = 8;
    // The passes at work at once on one store server (its host and port), attaches aside.
    std::int32_t PassosServidorLoja = 6;
};

// Where a store's Firebird database is. HostFirebird is HOST_SERVIDOR: "host", "host/port",
// "host:path" or "host/port:path"; without a path BancoFirebird is used.
struct RConexaoFirebird
{
    QString HostFirebird;
    QString UsuarioFirebird;
    QString SenhaFirebird;
    QString BancoFirebird;
    RLimitesEspera Limites;
    std::int32_t AberturasSimultaneas = 8; // attaches of the process under way at once
};

struct RDadosLoja
{
    std::int32_t NumeroSAP = 0;
    std::int32_t NumeroZemora = 0;
    QString TipoExtracao;
    QDate DataInicioExtracao; // a null column reads as the zero date (a null QDate)
    QDate DataFimExtracao;
    QDate DataInicioIntegracao;
    RConexaoFirebird ConexaoFirebird;
    RDadosTransacao Transacao;
    RDadosReducaoZ ReducaoZ;
    RDadosVale Vale;
    RDadosTransacaoRFC TransacaoRFC;
};

struct RDadosSite
{
    QString UriServer;
};

struct RParametrosSistema
{
    RDadosCentralizador Centralizador;
    QVector<RDadosLoja> Lojas;
    bool Depuracao = false;
    QString NomeServico;
    RDadosSite DadosSite;
};

// Fixed store-server credentials and database file.
inline constexpr const char *kUsuarioFirebird = "sysdba";
inline constexpr const char *kSenhaFirebird = "pinecloud";
inline constexpr const char *kBancoFirebird = "/zemora/pdv-server/dat/dbsrv.gdb";
