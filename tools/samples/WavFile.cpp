/*
 * Builds a mono WAV image in memory from float samples and puts a block of bytes on disk by way of
 * a rename. The encoder appends header fields and samples strictly in file order through
 * little-endian helpers, so the order of its calls is the file's layout. The writer knows nothing
 * of the format: it takes the finished bytes and reports failure as text.
 */
#include "WavFile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace acoustic::synth
{
namespace
{
void put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void putTag(std::vector<std::uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(tag[i]));
}
} // namespace

std::vector<std::uint8_t> encodeWav24(const std::vector<float>& samples, int sampleRate)
{
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 3);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes + 1);
    putTag(out, "RIFF");
    // The RIFF size leaves out its own 8-byte header but counts the pad byte: 3 samples give 9
    // data bytes, so 36 + 9 + 1 = 46 in a 54-byte file. The data chunk's size below stays 9.
    put32(out, 36 + dataBytes + (dataBytes & 1));
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, static_cast<std::uint32_t>(sampleRate));
    put32(out, static_cast<std::uint32_t>(sampleRate) * 3);
    put16(out, 3);
    put16(out, 24);
    putTag(out, "data");
    put32(out, dataBytes);
    for (float s : samples)
    {
        const double scaled = std::nearbyint(static_cast<double>(s) * 8388608.0);
        // +1.0 scales to 8388608, one step above the 24-bit maximum, and is clipped to 8388607;
        // -1.0 fits exactly.
        const double clipped = scaled > 8388607.0 ? 8388607.0 : (scaled < -8388608.0 ? -8388608.0 : scaled);
        // Going through the signed type keeps two's complement: -1 becomes 0xFFFFFFFF, whose low
        // three bytes are stored.
        const auto v = static_cast<std::uint32_t>(static_cast<std::int32_t>(clipped));
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
        out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
        out.push_back(static_cast<std::uint8_t>((v >> 16) & 0xFF));
    }
    if (dataBytes & 1)
        out.push_back(0);
    return out;
}

std::string writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    const std::string temporary = path + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return "cannot create " + temporary + ": " + std::strerror(errno);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing flushes what stdio still buffers, so a full disk may show up only here.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
    {
        std::remove(temporary.c_str());
        return "cannot write " + temporary + " (disk full?)";
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        // Copied before the clean-up, since remove may overwrite errno.
        const std::string reason = std::strerror(errno);
        std::remove(temporary.c_str());
        return "cannot rename " + temporary + " to " + path + ": " + reason;
    }
    return {};
}
} // namespace acoustic::synth
