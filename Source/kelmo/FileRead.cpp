/*
 * Reads a file in three stages: check the path, open it and check what was opened, then copy until
 * the end of data. The second check works on the descriptor, which stays tied to one file whatever
 * later happens to the path, and its size sets how the loop fills the output. Each failure sets a
 * phrase that reads on from a file name, and those found while reading also drop the bytes
 * collected so far.
 */
#include "kelmo/FileRead.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelmo
{
namespace
{
// Closes the file on every return after the open; -1 means there is nothing to close.
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

juce::String systemError(int code)
{
    return juce::String::fromUTF8(std::strerror(code));
}

FileRead typeProblem(const struct stat& info, juce::String& error)
{
    if (S_ISREG(info.st_mode))
        return FileRead::ok;
    error = S_ISDIR(info.st_mode) ? "is a folder, not a file" : "is not a regular file";
    return FileRead::notRegular;
}
} // namespace

FileRead readRegularFile(const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& out,
                         juce::String& error)
{
    out.reset();
    error.clear();
    maxBytes = juce::jmax(juce::int64(0), maxBytes);
    const auto tooLarge = [&]
    {
        out.reset();
        error = "is larger than " + juce::String(maxBytes) + " bytes";
        return FileRead::tooLarge;
    };
    const auto unreadable = [&](int code)
    {
        out.reset();
        error = "cannot be read: " + systemError(code);
        return FileRead::unreadable;
    };

    const auto path = file.getFullPathName();
    struct stat info = {};
    if (path.isEmpty() || ::stat(path.toRawUTF8(), &info) != 0)
    {
        // stat sets errno only when it was called, so an empty path gets its own code. ENOTDIR, a
        // file standing where the path needs a folder, counts as missing too.
        const int code = path.isEmpty() ? ENOENT : errno;
        if (code != ENOENT && code != ENOTDIR)
            return unreadable(code);
        error = "does not exist";
        return FileRead::missing;
    }
    if (const auto problem = typeProblem(info, error); problem != FileRead::ok)
        return problem;
    if (info.st_size > maxBytes)
        return tooLarge();

    // Without O_NONBLOCK, opening a FIFO waits for a writer; with it the open returns at once and
    // the check below refuses what was opened.
    Descriptor in;
    in.fd = ::open(path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in.fd < 0)
        return unreadable(errno);
    if (::fstat(in.fd, &info) != 0)
        return unreadable(errno);
    if (const auto problem = typeProblem(info, error); problem != FileRead::ok)
        return problem;
    if (info.st_size > maxBytes)
        return tooLarge();

    // One block of the file's size, filled by as many reads as it takes (one call may deliver
    // less). A file that grew meanwhile is taken up to the limit, through the spare buffer.
    const auto expected = size_t(info.st_size);
    out.setSize(expected, false);
    size_t done = 0;
    char spare[4096];
    for (;;)
    {
        const bool inBlock = done < expected;
        auto* target = inBlock ? static_cast<char*>(out.getData()) + done : spare;
        // With a limit of 10 and 10 bytes done, room is 1: that single extra byte is enough to
        // prove the file too large.
        const size_t room =
            inBlock ? expected - done : size_t(juce::jmin(juce::int64(sizeof spare), maxBytes + 1 - juce::int64(done)));
        const auto got = ::read(in.fd, target, room);
        if (got < 0)
        {
            // A signal interrupted the call before it delivered anything; the same position is
            // tried again.
            if (errno == EINTR)
                continue;
            return unreadable(errno);
        }
        if (got == 0)
            break;
        if (!inBlock)
        {
            if (juce::int64(done) + juce::int64(got) > maxBytes)
                return tooLarge();
            out.append(spare, size_t(got));
        }
        done += size_t(got);
    }
    // The file shrank after fstat, so the tail of the block was never filled.
    if (done < expected)
    {
        out.reset();
        error = "ended before its stated size of " + juce::String(juce::int64(expected)) + " bytes";
        return FileRead::incomplete;
    }
    return FileRead::ok;
}
} // namespace kelmo
