/*
 * Creates awkward file system entries of a chosen kind, and ends the process when guarded work
 * takes too long. make reports failure as false; the Watchdog's thread and destructor meet through
 * the done flag, which the mutex guards.
 */
#include "support/HostileFiles.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace hostile
{
const char* describe(Kind kind)
{
    switch (kind)
    {
    case Kind::fifo:
        return "a FIFO";
    case Kind::deviceLink:
        return "a link to /dev/zero";
    case Kind::folder:
        return "a folder";
    case Kind::hugeLine:
        return "a 100 MB line";
    }
    return "?";
}

bool make(Kind kind, const juce::File& at)
{
    const auto path = at.getFullPathName();
    switch (kind)
    {
    case Kind::fifo:
        return mkfifo(path.toRawUTF8(), 0600) == 0;
    case Kind::deviceLink:
        return symlink("/dev/zero", path.toRawUTF8()) == 0;
    case Kind::folder:
        return at.createDirectory().wasOk();
    case Kind::hugeLine:
    {
        juce::FileOutputStream out(at);
        if (!out.openedOk())
            return false;
        // One block of 1,048,576 slashes written 100 times gives 104,857,600 bytes without holding
        // them all in memory.
        const juce::String slashes = juce::String::repeatedString("/", 1 << 20);
        for (int megabyte = 0; megabyte < 100; ++megabyte)
            if (!out.write(slashes.toRawUTF8(), size_t(slashes.length())))
                return false;
        out.flush();
        return out.getStatus().wasOk();
    }
    }
    return false;
}

Watchdog::Watchdog(std::string what, int seconds)
    : thread(
          [this, what = std::move(what), seconds]
          {
              std::unique_lock<std::mutex> held(mutex);
              // The predicate is tested before waiting, so a done set early is not missed, and a
              // spurious wake does not end the wait.
              if (!wake.wait_for(held, std::chrono::seconds(seconds), [this] { return done; }))
              {
                  std::fprintf(stderr, "%s: no answer within %d s\n", what.c_str(), seconds);
                  std::fflush(stderr);
                  // Leaves without running destructors or exit handlers, which could wait on the
                  // stuck call; hence the explicit flush.
                  std::_Exit(1);
              }
          })
{
}

Watchdog::~Watchdog()
{
    {
        const std::lock_guard<std::mutex> held(mutex);
        done = true;
    }
    wake.notify_all();
    thread.join();
}
} // namespace hostile
