/*
 * Turns the command line into options or a one-line error. parseArguments() walks the arguments
 * once, sets flags itself and looks up options with values in a table, then hands each name and
 * value to applyValue(). The first problem ends the walk, and checks that involve several options
 * run after it. Only the rate, block size, tail, channel list and the form of --set are checked
 * here; the other values are stored as given.
 */
#include "RenderOptions.h"

#include <cmath>
#include <cstdlib>

namespace acoustic::render
{
namespace
{
// Whole text as a decimal number (C locale), or nothing.
std::optional<double> number(const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    // Needed because strtod would stop at once on the terminator of an empty text, which would
    // then pass as 0.
    if (utf8.empty())
        return {};
    char* end = nullptr;
    const double v = std::strtod(utf8.c_str(), &end);
    // The parse must reach the terminator, so "12x" is refused. The finite check refuses "inf",
    // "nan" and overflows such as "1e999".
    if (end == nullptr || *end != '\0' || !std::isfinite(v))
        return {};
    return v;
}

std::optional<int> wholeNumber(const juce::String& text)
{
    const auto v = number(text);
    // The bound keeps the cast within int. The character test refuses spellings such as "48000.0"
    // and "48e3", although their values are whole.
    if (!v || *v != std::floor(*v) || std::abs(*v) > 1e9 || text.containsAnyOf(".eE"))
        return {};
    return int(*v);
}

// Options that take a value, and whether they may be given more than once.
struct ValueOption
{
    const char* name;
    bool repeatable;
};

// A name added here also needs a branch in applyValue(), which returns success for a name it has
// no branch for, so the value would be lost without an error.
constexpr ValueOption valueOptions[] = {
    {"-o", false},          {"--output", false}, {"--sound", false},  {"--preset", false},
    {"--mode", false},      {"--chord-quality", false}, {"--tuning", false}, {"--capo", false},
    {"--stroke", false},    {"--auto-pick", false}, {"--tempo", false}, {"--rate", false},
    {"--block", false},     {"--samples", false}, {"--tail", false},  {"--channels", false},
    {"--set", true},
};

// Matches the exact spelling, case included. The pointer refers to the constant table; null means
// the option is unknown or takes no value.
const ValueOption* findValueOption(const juce::String& name)
{
    for (const auto& o : valueOptions)
        if (name == o.name)
            return &o;
    return nullptr;
}

// Returns an empty text on success. On a rejection the options are left unchanged and the text
// names the option and the value, as in "--block '0': the block size must be...".
juce::String applyValue(RenderOptions& o, const juce::String& name, const juce::String& value)
{
    const auto rejected = [&](const juce::String& what) { return name + " " + value.quoted('\'') + ": " + what; };

    if (name == "-o" || name == "--output")
        o.output = value;
    else if (name == "--sound")
        o.sound = value;
    else if (name == "--preset")
        o.preset = value;
    else if (name == "--mode")
        o.mode = value;
    else if (name == "--chord-quality")
        o.quality = value;
    else if (name == "--tuning")
        o.tuning = value;
    else if (name == "--capo")
        o.capo = value;
    else if (name == "--stroke")
        o.stroke = value;
    else if (name == "--auto-pick")
        o.autoPick = value;
    else if (name == "--tempo")
        o.tempo = value;
    else if (name == "--samples")
        o.samples = value;
    else if (name == "--rate")
    {
        const auto rate = wholeNumber(value);
        bool known = false;
        // If the text was not a whole number, `rate` is empty and no entry can match, so one error
        // covers both cases.
        for (int r : supportedRates)
            known = known || (rate && *rate == r);
        if (!known)
            return rejected("the sample rate must be 44100, 48000 or 96000");
        o.sampleRate = *rate;
    }
    else if (name == "--block")
    {
        const auto block = wholeNumber(value);
        if (!block || *block < 1 || *block > maxBlockSize)
            return rejected("the block size must be a whole number from 1 to " + juce::String(maxBlockSize));
        o.blockSize = *block;
    }
    else if (name == "--tail")
    {
        // Unlike the block size, fractions are accepted, and so is 0.
        const auto tail = number(value);
        if (!tail || *tail < 0.0 || *tail > maxTailSeconds)
            return rejected("the tail must be a number of seconds from 0 to " + juce::String(maxTailSeconds, 0));
        o.tail = *tail;
    }
    else if (name == "--channels")
    {
        const auto channels = parseChannelList(value);
        if (!channels)
            return rejected("expected MIDI channels 1-16 and ranges, for example 1-9,11-16");
        o.channels = *channels;
    }
    else if (name == "--set")
    {
        // Splits at the first equals sign, so a value may contain more of them. "strum=" is
        // accepted with an empty value; "=120" is refused for want of an identifier.
        const int equals = value.indexOfChar('=');
        const auto id = value.substring(0, equals).trim();
        if (equals < 0 || id.isEmpty())
            return rejected("expected identifier=value, for example --set strum=120");
        // Appended, never merged: the same identifier given twice stays as two entries in the
        // order given.
        o.sets.emplace_back(id, value.substring(equals + 1).trim());
    }
    return {};
}
} // namespace

// "1-9,11-16" gives 0x01ff | 0xfc00 = 0xfdff, every bit but that of channel 10. One bad item
// refuses the whole list; overlapping ranges simply set the same bits again.
std::optional<ChannelSet> parseChannelList(const juce::String& text)
{
    const auto channel = [](const juce::String& item) -> std::optional<int>
    {
        const auto t = item.trim();
        // At most two digits and nothing else, so no sign or overflow reaches getIntValue().
        if (t.isEmpty() || t.length() > 2 || !t.containsOnly("0123456789"))
            return {};
        const int c = t.getIntValue();
        return c >= 1 && c <= 16 ? std::optional<int>(c) : std::nullopt;
    };
    ChannelSet set = 0;
    for (const auto& item : juce::StringArray::fromTokens(text, ",", ""))
    {
        // A single channel is treated as a range from itself to itself. "5-" and "-5" leave an
        // empty side and "1-2-3" leaves "2-3", which channel() refuses.
        const int dash = item.indexOfChar('-');
        const auto first = channel(dash < 0 ? item : item.substring(0, dash));
        const auto last = dash < 0 ? first : channel(item.substring(dash + 1));
        if (!first || !last || *last < *first)
            return {};
        for (int c = *first; c <= *last; ++c)
            set = ChannelSet(set | (1u << (c - 1)));
    }
    // Each accepted item sets at least one bit, so this catches a text without items.
    if (set == 0)
        return {};
    return set;
}

// An empty `error` means success. On failure the options hold whatever was read before the problem
// and should not be used.
ParsedOptions parseArguments(const juce::StringArray& arguments)
{
    ParsedOptions result;
    auto& o = result.options;
    juce::StringArray seen;
    juce::StringArray positional;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& arg = arguments[i];
        if (arg == "-h" || arg == "--help")
        {
            // The walk goes on after a help flag, so a malformed option behind it is still
            // reported.
            o.help = true;
            continue;
        }
        if (arg == "--force")
            o.force = true;
        else if (arg == "--quiet")
            o.quiet = true;
        else if (arg == "--list")
            o.list = true;
        else if (arg.startsWith("-") && arg != "-")
        {
            auto name = arg;
            juce::String value;
            bool inlineValue = false;
            // Only long options take an inline value; "-o=x.wav" is looked up whole and is
            // unknown. The cut is at the first equals sign, so "--set=strum=120" gives the value
            // "strum=120".
            if (arg.startsWith("--") && arg.containsChar('='))
            {
                name = arg.upToFirstOccurrenceOf("=", false, false);
                value = arg.fromFirstOccurrenceOf("=", false, false);
                inlineValue = true;
            }
            const auto* option = findValueOption(name);
            if (option == nullptr)
            {
                result.error = "unknown option " + name.quoted('\'');
                return result;
            }
            if (!inlineValue)
            {
                if (i + 1 >= arguments.size())
                {
                    result.error = name + " needs a value";
                    return result;
                }
                // The next argument is taken whatever it looks like, so "--tail -1" reaches the
                // range check instead of being read as an option. Advancing `i` keeps it from
                // being parsed again.
                value = arguments[++i];
            }
            // -o and --output are one option.
            const juce::String key = name == "-o" ? "--output" : name;
            if (!option->repeatable && seen.contains(key))
            {
                result.error = key + " is given more than once";
                return result;
            }
            seen.add(key);
            if (auto problem = applyValue(o, name, value); problem.isNotEmpty())
            {
                result.error = problem;
                return result;
            }
        }
        else
            positional.add(arg);
    }

    // Returns before the checks for files, since help needs none.
    if (o.help)
        return result;
    if (positional.size() > 1)
    {
        result.error = "only one MIDI file can be rendered at a time (got " + positional[0].quoted('\'') +
                       " and " + positional[1].quoted('\'') + ")";
        return result;
    }
    if (!positional.isEmpty())
        o.input = positional[0];
    // Listing needs no output file; an input that was given is still kept.
    if (o.list)
        return result;
    // Reports only the first thing that is wrong, in this order.
    if (o.input.isEmpty())
        result.error = "no MIDI file given";
    else if (o.output.isEmpty())
        result.error = "no output file given (-o OUTPUT.wav)";
    else if (!o.output.endsWithIgnoreCase(".wav"))
        result.error = "the output file must end in .wav: " + o.output;
    else if (o.sound.isNotEmpty() && o.preset.isNotEmpty())
        result.error = "--sound and --preset both choose the sound: give one of them";
    return result;
}

// The rates, the channel example, the half second and the -100 dBFS are written out by hand. They
// repeat values set in code, such as silenceHoldSeconds and silenceDb, and must be changed
// together with them.
juce::String usageText()
{
    return R"(Usage: kelmo-render INPUT.mid -o OUTPUT.wav [options]

Renders a Standard MIDI File through Kelmo Acoustic into a stereo 24-bit WAV file, following the
file's tempo map, and prints the peak level and the integrated loudness.

  -o, --output FILE.wav     where to write (an existing file is kept unless --force)
  --sound NAME|NUMBER       factory sound by name ("Folk Strummer") or number (1-11)
  --preset FILE.kacoustic   a saved preset instead of a factory sound
  --mode notes|chord-keys   MIDI play mode
  --chord-quality Q         chord quality for chord keys, by name ("Minor seventh") or symbol (m7)
  --tuning NAME             tuning by name ("Drop D", "DADGAD", or one of your saved tunings)
  --capo FRET               capo fret, 0-12
  --stroke down|up|pick     what a chord key does
  --auto-pick on|off        the auto-pick arpeggiator
  --tempo BPM               tempo for a MIDI file that has none (default 120)
  --rate 44100|48000|96000  output sample rate (default 48000)
  --block N                 processing block size in samples (default 512)
  --samples DIR             the Samples folder (default: where the plug-in finds it)
  --tail SECONDS            time rendered after the last MIDI event (default: until the sound
                            has rung out, half a second below -100 dBFS, more than a delay's
                            spacing, at most its own tail)
  --channels LIST           only these MIDI channels, for example 1-9,11-16 to leave out the
                            drums of a General MIDI file (channel 10); default: all 16
  --set ID=VALUE            any parameter in its own units, repeatable: --set strum=120
  --force                   replace an existing output file
  --quiet                   no progress bar
  --list                    list the factory sounds, tunings, chord qualities and parameters
                            (with their ranges and units)
  -h, --help                this text

Options are applied in this order: sound or preset, then mode, chord quality, tuning, capo,
stroke, auto-pick and tempo, then every --set in the order given.
)";
}
} // namespace acoustic::render
