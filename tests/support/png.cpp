// SPDX-License-Identifier: MIT
// The PNG writer of failed picture checks (png.h).
#include "support/png.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <fstream>

namespace {

// Highest byte first, as PNG wants its numbers: 600 becomes 00 00 02 58.
void put32(std::string& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((v >> shift) & 0xff);
}

std::uint32_t crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xffffffffu;
    for (const char c : bytes) {
        // The cast keeps a byte such as 0x89 from being sign-extended where char is signed, which
        // would flip the upper 24 bits too.
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

// Both sums are reduced at every byte and so fit 16 bits each, which the final packing relies on.
// The single byte 'a' (97) gives a = 98 and b = 98, so 0x00620062.
std::uint32_t adler32(const std::string& bytes)
{
    std::uint32_t a = 1, b = 0;
    for (const char c : bytes) {
        a = (a + static_cast<unsigned char>(c)) % 65521u;
        b = (b + a) % 65521u;
    }
    return (b << 16) | a;
}

// A chunk: its length, its type and data, their CRC.
void chunk(std::string& out, const char* type, const std::string& data)
{
    // The length counts the data alone, without type or CRC; IEND writes 0.
    put32(out, std::uint32_t(data.size()));
    const std::string typed = type + data;
    out += typed;
    put32(out, crc32(typed));
}

// A zlib stream of stored blocks, each at most 65535 bytes.
std::string stored(const std::string& raw)
{
    std::string z = "\x78\x01";
    std::size_t at = 0;
    // Runs at least once, so empty input still gets a final block. 70000 bytes make a block of
    // 65535 marked 0 and one of 4465 marked 1.
    do {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        z += char(at + n == raw.size() ? 1 : 0);  // the last block, stored
        // Block lengths go low byte first, unlike put32, followed by their complement: 4465 is 71
        // 11 8e ee.
        z += char(n & 0xff);
        z += char(n >> 8);
        z += char(~n & 0xff);
        z += char((~n >> 8) & 0xff);
        z.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    put32(z, adler32(raw));
    return z;
}

}  // namespace

bool writePng(const std::string& path, int width, int height,
              const std::vector<unsigned char>& bytes)
{
    // The factors are widened before multiplying, so a large picture does not overflow int. A
    // mismatch returns before any file is opened.
    if (width <= 0 || height <= 0 || bytes.size() != std::size_t(width) * std::size_t(height) * 3)
        return false;
    std::string header;
    put32(header, std::uint32_t(width));
    put32(header, std::uint32_t(height));
    header += "\x08\x02";            // 8 bits a channel, RGB
    // A literal of three zero bytes would append nothing, as it ends at its first one.
    header += std::string(3, '\0');  // deflate, no filter method but the one, no interlace
    std::string raw;
    const std::size_t row = std::size_t(width) * 3;
    for (std::size_t y = 0; y < std::size_t(height); ++y) {
        raw += '\0';  // the row's filter: none
        raw.append(reinterpret_cast<const char*>(bytes.data()) + y * row, row);
    }
    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", stored(raw));
    chunk(png, "IEND", "");
    std::ofstream out(path, std::ios::binary);
    out << png;
    // Flushing here lets a failed open or write show in the result.
    return bool(out.flush());
}

bool writePng(const std::string& path, int width, int height, const std::vector<Rgb>& pixels)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(pixels.size() * 3);
    for (const Rgb& c : pixels)
        for (const int v : {c.r, c.g, c.b})
            bytes.push_back(static_cast<unsigned char>(std::clamp(v, 0, 255)));
    return writePng(path, width, height, bytes);
}

std::string failedPicturePath(const std::string& name)
{
    char cwd[PATH_MAX];
    const std::string dir = std::string(getcwd(cwd, sizeof cwd) ? cwd : ".") + "/failed-pictures";
    // The result is ignored because the directory usually exists already; if it cannot be made,
    // writePng reports the failure. Names that differ only in replaced characters, such as "a b"
    // and "a/b", share one file.
    mkdir(dir.c_str(), 0755);
    std::string file = name;
    for (char& c : file)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-')
            c = '_';
    return dir + "/" + file + ".png";
}
