/*
 * Writes a render's progress as a text bar, redrawn in place on a terminal and line by line
 * elsewhere. update() stays silent for the first second and then sets `shown`, which finish()
 * tests so that it closes only a bar that was begun. The open-line flag is set before each redraw
 * on stderr and cleared once finish() has written the newline.
 */
#include "ProgressBar.h"

#include "Interrupt.h"

#include <unistd.h>

namespace acoustic::render
{
ProgressBar::ProgressBar(std::FILE* to, bool enabledIn)
    : out(to), enabled(enabledIn), terminal(isatty(fileno(to)) != 0), started(juce::Time::getMillisecondCounter())
{
}

juce::String ProgressBar::line(double done, double total, int width)
{
    const double fraction = total > 0.0 ? juce::jlimit(0.0, 1.0, done / total) : 1.0;
    const int filled = int(fraction * width);
    return "[" + juce::String::repeatedString("#", filled) + juce::String::repeatedString("-", width - filled) +
           "] " + juce::String(juce::roundToInt(fraction * 100.0)).paddedLeft(' ', 3) + "%  " +
           juce::String(done, 1).paddedLeft(' ', 7) + " / " + juce::String(total, 1) + " s";
}

void ProgressBar::update(double done, double total)
{
    if (!enabled)
        return;
    const auto now = juce::Time::getMillisecondCounter();
    // Unsigned subtraction keeps the difference right when the millisecond counter wraps.
    if (now - started < 1000)
        return;
    if (terminal)
    {
        if (shown && now - lastDraw < 100)
            return;
        // Marked open before the bar goes out: a signal that comes the moment the bar is on
        // the screen must still end its line.
        setOpenLine(out == stderr);
        std::fprintf(out, "\r%s", line(done, total).toRawUTF8());
    }
    else
    {
        // 12 of 24 s gives 5. An unknown total counts as complete.
        const int tenth = total > 0.0 ? int(10.0 * done / total) : 10;
        if (tenth == lastTenth)
            return;
        lastTenth = tenth;
        std::fprintf(out, "%s\n", line(done, total).toRawUTF8());
    }
    std::fflush(out);
    shown = true;
    lastDraw = now;
}

void ProgressBar::finish(double done, double total)
{
    // A log gets a closing line only if the last tenth, 10, was not already written.
    if (shown && terminal)
    {
        std::fprintf(out, "\r%s\n", line(done, total).toRawUTF8());
        setOpenLine(false);
    }
    else if (shown && lastTenth < 10)
        std::fprintf(out, "%s\n", line(done, total).toRawUTF8());
    std::fflush(out);
}
} // namespace acoustic::render
