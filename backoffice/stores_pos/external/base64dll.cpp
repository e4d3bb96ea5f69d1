// The PDV file converter: reads the path written in inConvert64.txt beside the executable,
// writes the file's base64 text back into inConvert64.txt and the status ("1" success, "0"
// failure, with the error text instead of the base64 text) as the last line of
// outConvert64.txt. Both files are Windows-1252 text with CR LF line ends.
#include "stores_pos/external/replacefile.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

// Unicode code points of Windows-1252 bytes 0x80..0x9F (0 where the byte is undefined).
const char32_t Cp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string toUtf8(const std::string &cp1252)
{
    std::string out;
    for (unsigned char c : cp1252) {
        char32_t u = c < 0x80 ? c : (c < 0xA0 ? Cp1252High[c - 0x80] : c);
        if (u == 0)
            u = 0xFFFD;
        if (u < 0x80) {
            out += char(u);
        } else if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
    return out;
}

std::string exeFolder()
{
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return "./";
    std::string path(buffer, std::size_t(n));
    return path.substr(0, path.rfind('/') + 1);
}

std::string base64(const std::string &data)
{
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        const std::uint32_t v = std::uint32_t(std::uint8_t(data[i])) << 16 |
                                std::uint32_t(std::uint8_t(data[i + 1])) << 8 |
                                std::uint8_t(data[i + 2]);
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += table[v & 63];
    }
    if (i < data.size()) {
        std::uint32_t v = std::uint32_t(std::uint8_t(data[i])) << 16;
        if (i + 1 < data.size())
            v |= std::uint32_t(std::uint8_t(data[i + 1])) << 8;
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += i + 1 < data.size() ? table[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Writes `text` and a line end as the file `path`, whole or not at all; false when it could not
// be.
bool writeText(const std::string &path, const std::string &text)
{
    return external::replaceFile(path, text + "\r\n");
}

} // namespace

extern "C" __attribute__((visibility("default"))) void Execute()
{
    const std::string folder = exeFolder();
    std::string status = "0";
    std::string text;
    try {
        std::ifstream in(folder + "inConvert64.txt", std::ios::binary);
        std::string line;
        std::getline(in, line);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::ifstream file(toUtf8(line), std::ios::binary);
        if (!in || line.empty()) {
            text = "Arquivo de entrada inConvert64.txt nao encontrado.";
        } else if (!file) {
            text = "Arquivo " + line + " nao encontrado.";
        } else {
            std::ostringstream content;
            content << file.rdbuf();
            text = base64(content.str());
            status = "1";
        }
    } catch (const std::exception &e) {
        text = e.what();
        status = "0";
    }
    // No status at all when the text could not be written whole: the caller then finds none.
    if (!writeText(folder + "inConvert64.txt", text))
        return;
#ifndef BASE64_NO_STATUS_FILE
    writeText(folder + "outConvert64.txt", status);
#endif
}
