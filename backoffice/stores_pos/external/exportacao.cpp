// The store data exporter: Exportar(unit) writes the store's dump archive
// temploja/<unit>/<unit, two digits>_pdvdump.zip beside the executable. Nothing is thrown across
// the C boundary: a failure leaves its message (UTF-8) in the status file of the same name plus
// ".erro", which the caller reads.
#include "stores_pos/external/replacefile.h"

#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <unistd.h>

#ifndef EXPORTACAO_NO_EXPORT
namespace {

std::filesystem::path exeFolder()
{
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return std::filesystem::current_path();
    return std::filesystem::path(std::string(buffer, std::size_t(n))).parent_path();
}

std::filesystem::path dumpPath(std::int32_t unit)
{
    char name[32];
    std::snprintf(name, sizeof name, "%02d_pdvdump.zip", int(unit));
    return exeFolder() / "temploja" / std::to_string(unit) / name;
}

void writeDump(std::int32_t unit)
{
#ifdef EXPORTACAO_FAIL_UNIT
    if (unit == EXPORTACAO_FAIL_UNIT)
        throw std::runtime_error("Falha ao exportar os dados da unidade " + std::to_string(unit));
#endif
    const std::filesystem::path file = dumpPath(unit);
    std::filesystem::create_directories(file.parent_path());
    const std::string path = file.string();

    int error = 0;
    zip_t *archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("Nao foi possivel criar " + path);
    const std::string content = "UNIDADE=" + std::to_string(unit) + "\r\n";
    zip_source_t *source = zip_source_buffer(archive, content.data(), content.size(), 0);
    if (!source || zip_file_add(archive, "pdvdump.txt", source, ZIP_FL_OVERWRITE) < 0) {
        if (source)
            zip_source_free(source);
        zip_discard(archive);
        throw std::runtime_error("Nao foi possivel gravar " + path);
    }
    if (zip_close(archive) < 0) {
        zip_discard(archive);
        throw std::runtime_error("Nao foi possivel gravar " + path);
    }
}

// Never throws.
void writeStatus(std::int32_t unit, const char *message) noexcept
{
    try {
        std::filesystem::path status = dumpPath(unit);
        status += ".erro";
        std::error_code ignored;
        std::filesystem::create_directories(status.parent_path(), ignored);
        external::replaceFile(status.string(), message);
    } catch (...) {
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) void Exportar(std::int32_t unit)
{
    try {
        writeDump(unit);
    } catch (const std::exception &e) {
        writeStatus(unit, e.what());
    } catch (...) {
        writeStatus(unit, "Falha desconhecida na exportacao");
    }
}
#endif

// Present in every build so that a library without Exportar still loads.
extern "C" __attribute__((visibility("default"))) int ExportacaoVersao()
{
    return 1;
}
