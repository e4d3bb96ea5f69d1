// A SAP stand-in for the main run: answers the day-close (ZFISCS_RFC_I004) and the PDV user
// (ZPDV_RFC_I001) SOAP calls with success on 127.0.0.1 and logs one line per call.
// Usage: sapstandin [port-file]  (a free port is chosen and written to port-file)
#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Opens both answers; kFim closes the two elements left open here, so the pair must change
// together.
const char *const kEnvelope =
    R"(<?xml version="1.0" encoding="utf-8"?>)"
    R"(<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"><SOAP-ENV:Body>)";
const char *const kFim = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";

std::string respostaUsuario()
{
    // Starting from a std::string makes each + a string concatenation; two bare literals could not
    // be added.
    return std::string(kEnvelope) +
           R"(<rfc:ZPDV_RFC_I001.Response xmlns:rfc="urn:sap-com:document:sap:rfc:functions">)"
           "<MESSAGE>S</MESSAGE><TG_CENTRO/><TG_OPERADOR/><TG_RETORNO/></"
           "rfc:ZPDV_RFC_I001.Response>" +
           kFim;
}

std::string respostaReducaoZ()
{
    // The accented text goes out with the bytes this source is saved in, so the source must stay
    // UTF-8 to match the charset announced in the response.
    return std::string(kEnvelope) +
           R"(<rfc:ZFISCS_RFC_I004.Response xmlns:rfc="urn:sap-com:document:sap:rfc:functions">)"
           "<E_RETORNO><item><TPREGI>01</TPREGI><TPLEIT>Z</TPLEIT><CLMSGM>ZFISCS_MSG</CLMSGM>"
           "<NUMSGM>000</NUMSGM><TPMSGM>S</TPMSGM><TXMSGM>Redução Z "
           "gravada</TXMSGM></item></E_RETORNO>"
           "</rfc:ZFISCS_RFC_I004.Response>" +
           kFim;
}

} // namespace

int main(int argc, char **argv)
{
    // SIGINT/SIGTERM are taken by sigwait below, never by the server's threads.
    sigset_t sinais;
    // A new thread inherits the signal mask, so the block has to come before the server or its
    // thread exists. Otherwise SIGTERM could reach a thread that has it unblocked and end the
    // process before stop() and join() run.
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGINT);
    sigaddset(&sinais, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);

    httplib::Server server;
    server.Post(R"(/.*)", [](const httplib::Request &req, httplib::Response &res) {
        // The call is recognised by its function name anywhere in the body, without parsing the
        // XML or looking at the path. A body with both names gets the user answer, since that one
        // is tested first.
        const bool usuario = req.body.find("ZPDV_RFC_I001") != std::string::npos;
        const bool reducao = req.body.find("ZFISCS_RFC_I004") != std::string::npos;
        // Reads as (usuario || reducao) ? 200 : 400; the 400 goes out with no content set.
        res.status = usuario || reducao ? 200 : 400;
        if (usuario)
            res.set_content(respostaUsuario(), "text/xml; charset=utf-8");
        else if (reducao)
            res.set_content(respostaReducaoZ(), "text/xml; charset=utf-8");
        std::fprintf(stderr, "sapstandin: %s %zu bytes -> %d\n",
                     usuario   ? "ZPDV_RFC_I001"
                     : reducao ? "ZFISCS_RFC_I004"
                               : "unknown",
                     req.body.size(), res.status);
    });
    // Binding is separate from listening so that the port is known, and can be written out, before
    // the blocking accept loop starts.
    const int porta = server.bind_to_any_port("127.0.0.1");
    if (porta <= 0) {
        std::fprintf(stderr, "sapstandin: cannot listen on 127.0.0.1\n");
        return 1;
    }
    if (argc > 1) {
        // The temporary stream is closed at the end of this statement, so the port is flushed to
        // the file before the program goes on.
        std::ofstream(argv[1]) << porta << '\n';
    }
    std::fprintf(stderr, "sapstandin: listening on http://127.0.0.1:%d/sap/bc/soap/rfc\n", porta);
    // listen_after_bind() blocks until stop() is called, so it gets its own thread while main
    // waits in sigwait.
    std::thread escuta([&server] { server.listen_after_bind(); });
    int sinal = 0;
    sigwait(&sinais, &sinal);
    server.stop();
    escuta.join();
    return 0;
}
