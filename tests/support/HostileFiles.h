#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Things put where the instrument expects a file of its own, and a watchdog for the calls that
// meet them: each must answer at once, and one that hangs instead fails its test rather than
// holding up the whole run.
namespace hostile
{
enum class Kind
{
    fifo,       // a named pipe no one writes to: opening it for reading waits for a writer
    deviceLink, // a link to /dev/zero: endless bytes
    folder,
    hugeLine // 100 MB of "/" and no line end
};

const char* describe(Kind kind);

// Makes one at `at` (which must not exist yet); false if this system cannot.
bool make(Kind kind, const juce::File& at);

// Ends the test process, naming `what`, unless destroyed within `seconds`. The limit is
// generous: it tells a hang from an answer, and measures nothing.
class Watchdog
{
public:
    explicit Watchdog(std::string what, int seconds = 20);
    ~Watchdog();

    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::thread thread; // last: started once the members above exist
};
} // namespace hostile
