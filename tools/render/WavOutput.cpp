/*
 * Streams stereo float audio into a 24-bit WAV file under a temporary name and gives it the
 * target's name once complete. The calls run open, write as often as needed, then finish: open
 * reserves the header, write appends frames and counts them, and finish fills in the real sizes.
 * An error during writing is remembered in `failure`, which stops further writes and is reported
 * by finish. Every way out goes through discard, so the temporary name does not outlive the
 * object.
 */
#include "WavOutput.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include <unistd.h>

namespace acoustic::render
{
namespace
{
// WAV numbers are stored low byte first; shifting gives that order whatever the byte order of the
// machine.
void put16(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void put32(unsigned char* p, std::uint32_t v)
{
    put16(p, v & 0xffff);
    put16(p + 2, v >> 16);
}

juce::String systemError()
{
    return std::strerror(errno);
}

// A hard link puts the file in place only where nothing is yet, so a file that appeared while
// rendering is kept; the temporary name is removed by the caller. Where the file system has no
// hard links, the check and the move are two steps.
juce::String moveWithoutReplacing(const juce::String& from, const juce::String& to)
{
    if (::link(from.toRawUTF8(), to.toRawUTF8()) == 0)
        return {};
    // Saved at once, because later calls may change errno.
    const int error = errno;
    if (error == EEXIST)
        return "it was created while rendering (use --force to replace it)";
    // These three codes are taken to mean that hard links are not available here; any other error
    // is final.
    if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS)
        return std::strerror(error);
    if (juce::File(to).exists())
        return "it was created while rendering (use --force to replace it)";
    if (std::rename(from.toRawUTF8(), to.toRawUTF8()) != 0)
        return systemError();
    return {};
}

std::array<unsigned char, 44> header(int sampleRate, juce::int64 frames)
{
    std::array<unsigned char, 44> h{};
    // A frame is 2 channels of 3 bytes, so 6 bytes. write() keeps frames within maxFrames,
    // 715827876, so even 36 + dataBytes is 4294967292 and fits in 32 bits.
    const auto dataBytes = std::uint32_t(frames * 6);
    std::memcpy(h.data(), "RIFF", 4);
    put32(h.data() + 4, 36 + dataBytes);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    put32(h.data() + 16, 16);
    put16(h.data() + 20, 1); // integer PCM
    put16(h.data() + 22, 2);
    put32(h.data() + 24, std::uint32_t(sampleRate));
    put32(h.data() + 28, std::uint32_t(sampleRate) * 6);
    put16(h.data() + 32, 6);
    put16(h.data() + 34, 24);
    std::memcpy(h.data() + 36, "data", 4);
    put32(h.data() + 40, dataBytes);
    return h;
}
} // namespace

WavOutput::~WavOutput()
{
    discard();
}

void WavOutput::discard()
{
    // Closed before the file is deleted, and both members are then cleared, so calling this again
    // does nothing.
    if (file != nullptr)
        std::fclose(file);
    file = nullptr;
    if (temporary != juce::File())
        temporary.deleteFile();
    temporary = juce::File();
}

std::int32_t WavOutput::toPcm24(float sample) noexcept
{
    // NaN is the one value unequal to itself; it must be caught before the conversion to an
    // integer, which is undefined for it.
    if (!(sample == sample)) // NaN
        return 0;
    // -1.0 maps exactly to -8388608, but +1.0 gives 8388608, one step too many, and is clipped to
    // 8388607.
    const double scaled = std::nearbyint(double(sample) * 8388608.0);
    return std::int32_t(juce::jlimit(-8388608.0, 8388607.0, scaled));
}

juce::String WavOutput::open(const juce::File& newTarget, bool replaceExisting, int sampleRate)
{
    // Drops an unfinished earlier output, so the object can be opened again.
    discard();
    target = newTarget;
    replace = replaceExisting;
    frames = 0;
    failure.clear();
    const auto name = target.getFullPathName();

    if (target.isDirectory())
        return "cannot write " + name + ": it is a folder";
    if (target.exists() && !replace)
        return name + " already exists (use --force to replace it)";
    const auto folder = target.getParentDirectory();
    if (!folder.isDirectory())
        return "cannot write " + name + ": the folder " + folder.getFullPathName() + " does not exist";

    // In the target's own folder, since a rename or hard link cannot cross file systems.
    temporary = folder.getChildFile("." + target.getFileName() + "." + juce::String::toHexString(juce::Random().nextInt64()) +
                                    ".part");
    // The "x" makes creation fail if the name is already taken, so no other file is overwritten.
    file = std::fopen(temporary.getFullPathName().toRawUTF8(), "wbx");
    if (file == nullptr)
    {
        const auto why = systemError();
        temporary = juce::File();
        return "cannot write " + name + ": " + why;
    }
    // A placeholder for zero frames that holds the first 44 bytes until finish() knows the length.
    const auto h = header(sampleRate, 0);
    if (std::fwrite(h.data(), 1, h.size(), file) != h.size())
        failure = systemError();
    rate = sampleRate;
    return {};
}

bool WavOutput::write(const float* left, const float* right, int count)
{
    if (file == nullptr || failure.isNotEmpty())
        return false;
    // Checked before anything is written, so the sizes in the header cannot overflow.
    if (frames + count > maxFrames)
    {
        failure = "the audio is longer than a WAV file can hold";
        return false;
    }
    bytes.resize(size_t(count) * 6);
    auto* p = bytes.data();
    for (int i = 0; i < count; ++i)
        for (const float* channel : {left, right})
        {
            // The cast keeps the two's complement bits, so -1 is written as ff ff ff.
            const auto v = std::uint32_t(toPcm24(channel[i]));
            *p++ = static_cast<unsigned char>(v);
            *p++ = static_cast<unsigned char>(v >> 8);
            *p++ = static_cast<unsigned char>(v >> 16);
        }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
    {
        failure = systemError();
        return false;
    }
    frames += count;
    return true;
}

juce::String WavOutput::finish()
{
    const auto name = target.getFullPathName();
    if (file == nullptr)
        return "cannot write " + name + ": the output was not opened";
    if (failure.isEmpty())
    {
        const auto h = header(rate, frames);
        // The audio is flushed before seeking back to the header, and fsync asks for the data to
        // reach the disk before the file takes the target's name.
        if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0 ||
            std::fwrite(h.data(), 1, h.size(), file) != h.size() || std::fflush(file) != 0 ||
            fsync(fileno(file)) != 0)
            failure = systemError();
    }
    // Closing can itself report a write error, but an earlier reason is kept. The pointer is
    // cleared next so that discard() does not close it twice.
    if (std::fclose(file) != 0 && failure.isEmpty())
        failure = systemError();
    file = nullptr;
    if (failure.isNotEmpty())
    {
        discard();
        return "cannot write " + name + ": " + failure;
    }

    const auto from = temporary.getFullPathName();
    const auto to = target.getFullPathName();
    if (replace)
    {
        if (std::rename(from.toRawUTF8(), to.toRawUTF8()) != 0)
        {
            // Read before discard(), whose file calls could change errno.
            const auto why = systemError();
            discard();
            return "cannot write " + name + ": " + why;
        }
    }
    else if (auto why = moveWithoutReplacing(from, to); why.isNotEmpty())
    {
        discard();
        return "cannot write " + name + ": " + why;
    }
    discard(); // the temporary name only; the data now lives at the target
    return {};
}
} // namespace acoustic::render
