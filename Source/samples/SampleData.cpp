/*
 * Keeps WAV recordings of guitar notes in memory as raw file bytes and decodes 16-bit or 24-bit
 * samples at each read. Bytes from a file, a memory block or rendered audio all pass through
 * parse, which fixes the format and bounds, and then analyse, which sets the peak, start and gain;
 * read and interpolate rely on those bounds. SampleSet owns the recordings and looks them up by
 * string, layer and note, borrowing a near neighbour where needed. The remaining functions turn
 * file names into such places and stored cent offsets into pitch ratios.
 */
#include "samples/SampleData.h"
#include "guitar/Neck.h"
#include "kelmo/FileRead.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#if __has_include(<ChordData.h>)
#include <ChordData.h>
// Set only if the header was found, so the code also builds without it and embeddedPitchOffsets
// then returns an empty var.
#define KELMO_HAS_CHORD_DATA 1
#endif

namespace acoustic
{
namespace
{
// A single recording above this size is not a guitar note; refusing it keeps a stray huge file
// from exhausting memory on the loader thread.
constexpr std::int64_t maxFileBytes = std::int64_t(256) << 20;

// Reading byte by byte, low byte first, works at any address and on any processor: 0x34 0x12 gives
// 0x1234.
std::uint16_t u16(const std::uint8_t* p) noexcept
{
    return std::uint16_t(p[0] | (p[1] << 8));
}

// Each byte is widened to unsigned before its shift, since a top byte of 0x80 or more would
// otherwise run into the sign bit of an int.
std::uint32_t u32(const std::uint8_t* p) noexcept
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// Keeps the low 16 bits; writeShort puts the low byte first, as WAV requires.
void put16(juce::MemoryOutputStream& out, int v)
{
    out.writeShort(short(std::uint16_t(v)));
}

// Expects 2 or 3 bytes per sample, and anything but 3 is read as 16-bit. The result runs from -1
// to just below 1: a 16-bit 0x4000 is 16384 / 32768 = 0.5.
float decode(const std::uint8_t* p, int bytesPerSample) noexcept
{
    if (bytesPerSample == 3)
    {
        // Assemble in the top 24 bits of a 32-bit word so the arithmetic shift sign-extends.
        const auto word =
            std::int32_t(std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 24);
        // The bytes 00 00 80 form the word 0x80000000, which shifts down to -8388608 and scales to
        // exactly -1.
        return float(word >> 8) * (1.0f / 8388608.0f);
    }
    return float(std::int16_t(u16(p))) * (1.0f / 32768.0f);
}

// Must assemble its bytes as decode does, or the peak would no longer match the samples that are
// played.
std::int32_t rawSample3(const std::uint8_t* p) noexcept
{
    return std::int32_t(std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 24) >>
           8;
}

// The largest absolute integer sample of every fourth frame, all channels. Working on the integers
// gives exactly the peak of the decoded values (the scaling is exact and monotonic) at a fraction
// of the cost, which matters when a whole set is analysed at start-up.
template <int BytesPerSample>
std::int32_t largestMagnitude(const std::uint8_t* base, std::size_t frames, int channels) noexcept
{
    // Four frames in bytes, which is 4 * 2 * 3 = 24 for 24-bit stereo. Both the position and the
    // end are multiples of the frame size, so a position below the end has a whole frame in front
    // of it.
    const std::size_t step = 4 * std::size_t(channels) * BytesPerSample;
    const std::size_t end = frames * std::size_t(channels) * BytesPerSample;
    std::int32_t largest = 0;
    for (std::size_t at = 0; at < end; at += step)
        for (int ch = 0; ch < channels; ++ch)
        {
            const auto* p = base + at + std::size_t(ch) * BytesPerSample;
            const std::int32_t v = BytesPerSample == 3 ? rawSample3(p) : std::int32_t(std::int16_t(u16(p)));
            // The negation cannot overflow, because the lowest possible value is -8388608.
            largest = std::max(largest, v < 0 ? -v : v);
        }
    return largest;
}

// The position in this table is the string index used by SampleSet, and parseSampleName compares
// the spelling exactly, letter case included.
const char* const stringNames[SampleSet::numStrings] = {"StringLowE", "StringA", "StringD",
                                                        "StringG",    "StringB", "StringHighE"};
} // namespace

// ---------------------------------------------------------------------------------------------
// GuitarSample

void GuitarSample::clear()
{
    *this = GuitarSample{};
}

// The previous recording is dropped first, so a false result leaves an empty sample and not the
// old one.
bool GuitarSample::load(const juce::File& file)
{
    clear();
    // Only a regular file within the size limit is read, so a FIFO or a device named like a
    // recording cannot stall or flood the loader thread.
    juce::MemoryBlock bytes;
    juce::String problem;
    if (kelmo::readRegularFile(file, maxFileBytes, bytes, problem) != kelmo::FileRead::ok)
        return false;
    return loadFromMemory(std::move(bytes));
}

bool GuitarSample::loadFromMemory(juce::MemoryBlock fileBytes)
{
    clear();
    data = std::move(fileBytes);
    if (!parse())
    {
        // parse fills in fields while it walks, so a rejected image would leave a half-set format
        // behind without this.
        clear();
        return false;
    }
    analyse();
    return true;
}

bool GuitarSample::parse()
{
    const auto size = std::uint64_t(data.getSize());
    // 44 bytes is the smallest layout: 12 for the RIFF header, 24 for the format chunk and 8 for
    // the data chunk's header. The check also makes the fixed-position reads below valid.
    if (size < 44 || size > std::uint64_t(maxFileBytes))
        return false;

    const auto* bytes = static_cast<const std::uint8_t*>(data.getData());
    // The RIFF size field between the two marks is not used; the walk is bounded by the real
    // number of bytes.
    if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return false;

    bool accepted = false;
    bool haveData = false;
    std::uint64_t dataSize = 0;

    // Chunk walk. All positions are 64-bit so that no size field can wrap them.
    for (std::uint64_t pos = 12; pos + 8 <= size;)
    {
        const auto* header = bytes + pos;
        const std::uint64_t payload = pos + 8;
        const std::uint64_t chunkSize = u32(header + 4);
        // The loop condition keeps payload at or below size, so the subtraction cannot wrap. A
        // chunk that claims more than is left rejects the whole file, even after a good data
        // chunk.
        if (chunkSize > size - payload)
            return false;

        if (std::memcmp(header, "fmt ", 4) == 0 && chunkSize >= 16)
        {
            const auto* fmt = bytes + payload;
            const auto tag = u16(fmt);
            const auto numChannels = u16(fmt + 2);
            const auto rate = u32(fmt + 4);
            const auto bits = u16(fmt + 14);
            // Tag 0xFFFE marks the extensible form, which holds the real format code 24 bytes into
            // the chunk, so the chunk must be long enough before that is read.
            const bool pcm = tag == 1 || (tag == 0xFFFE && chunkSize >= 40 && u16(fmt + 24) == 1);
            channels = numChannels;
            sampleRate = std::int32_t(std::min<std::uint32_t>(rate, INT32_MAX));
            bytesPerSample = bits / 8;
            // Assigned afresh for each format chunk, so the last one decides whether the file is
            // accepted.
            accepted = pcm && (bits == 16 || bits == 24) && (numChannels == 1 || numChannels == 2) &&
                       rate > 0 && rate <= std::uint32_t(INT32_MAX);
        }
        else if (std::memcmp(header, "data", 4) == 0)
        {
            // Data ahead of a usable format chunk is refused. If there are several data chunks,
            // the last one is played.
            if (!accepted)
                return false;
            haveData = true;
            dataOffset = payload;
            dataSize = chunkSize;
        }

        // RIFF pads odd chunks to an even length, so a size of 5 advances by 6. A missing pad byte
        // at the end of the file only ends the loop.
        pos = payload + chunkSize + (chunkSize & 1);
    }

    if (!accepted || !haveData)
        return false;

    // Frames are counted with the format in force at the end of the walk: a "fmt " chunk after
    // "data" may change the frame size, and counting with the earlier one could read past the
    // chunk (and the file).
    const auto frameBytes = std::uint64_t(channels) * std::uint64_t(bytesPerSample);
    // The divisor is at least 2, since an accepted format has one or two channels of 2 or 3 bytes.
    // A partial last frame is dropped: 18 bytes of 16-bit stereo give 4 frames.
    const auto wholeFrames = dataSize / frameBytes;
    if (wholeFrames < 4 || wholeFrames > std::uint64_t(INT32_MAX))
        return false;
    frames = std::int32_t(wholeFrames);
    return true;
}

// Needs a successful parse first, because it reads the data with the offset and format set there.
void GuitarSample::analyse() noexcept
{
    // The analysis walks the frames directly: the bounds were checked once by parse().
    const auto* base = static_cast<const std::uint8_t*>(data.getData()) + dataOffset;
    const auto frameBytes = std::size_t(channels) * std::size_t(bytesPerSample);
    auto sampleAt = [&](std::size_t frame, int ch) {
        return decode(base + frame * frameBytes + std::size_t(ch) * std::size_t(bytesPerSample),
                      bytesPerSample);
    };

    if (bytesPerSample == 3)
        peak = float(largestMagnitude<3>(base, std::size_t(frames), channels)) * (1.0f / 8388608.0f);
    else
        peak = float(largestMagnitude<2>(base, std::size_t(frames), channels)) * (1.0f / 32768.0f);

    // The start is sought in the first two seconds at most. Twice a large sample rate may not fit
    // in 32 bits, hence the wider type.
    const auto window = std::min<std::int64_t>(std::int64_t(2) * sampleRate, std::int64_t(frames) - 1);
    // The factor 2 matches the sum of two channels tested below, where a mono recording counts its
    // one channel twice. A peak of 0.5 gives 2 * 0.002 = 0.004, and below a peak of 0.02 the fixed
    // floor takes over.
    const float threshold = 2.0f * std::max(0.004f * peak, 0.00008f);
    const int last = channels - 1;
    startFrame = 0;
    for (std::int64_t frame = 0; frame < window; ++frame)
    {
        if (std::abs(sampleAt(std::size_t(frame), 0)) + std::abs(sampleAt(std::size_t(frame), last)) >
            threshold)
        {
            // Steps back 2 ms to keep the beginning of the attack: 96 frames at 48000 Hz, but not
            // before frame 0. If nothing crosses the threshold, the start stays at 0.
            startFrame = std::max(0, int(frame) - sampleRate / 500);
            break;
        }
    }

    // Aims at a level of 0.48, so a peak of 0.24 gets a gain of 2. Peaks below 0.04 stay at 12 and
    // peaks above 0.96 at 0.5; the inner limit prevents a division by zero for silence.
    gain = std::clamp(0.48f / std::max(peak, 0.01f), 0.5f, 12.0f);
}

// A frame outside the recording is silence, but a channel outside it is clamped, so a mono
// recording also answers for channel 1.
float GuitarSample::read(int channel, int frame) const noexcept
{
    if (frame < 0 || frame >= frames)
        return 0.0f;
    const int ch = std::clamp(channel, 0, channels - 1);
    const auto index = std::uint64_t(frame) * std::uint64_t(channels) + std::uint64_t(ch);
    const auto* p =
        static_cast<const std::uint8_t*>(data.getData()) + dataOffset + index * std::uint64_t(bytesPerSample);
    return decode(p, bytesPerSample);
}

float GuitarSample::interpolate(int channel, double position) const noexcept
{
    // Beyond two frames outside the recording every tap is silent; this also keeps NaN and huge
    // positions away from the integer conversion.
    if (!(position > -3.0 && position < double(frames) + 2.0))
        return 0.0f;

    const int i = int(position); // truncates toward zero
    const float t = float(position - double(i));
    float xm1, x0, x1, x2;
    if (i >= 1 && i + 2 < frames)
    {
        // Interior: all four taps exist, so decode them directly.
        const int ch = std::clamp(channel, 0, channels - 1);
        // The distance from one frame to the next keeps all four taps on the same channel.
        const auto stride = std::uint64_t(channels) * std::uint64_t(bytesPerSample);
        const auto* p = static_cast<const std::uint8_t*>(data.getData()) + dataOffset +
                        (std::uint64_t(i - 1) * std::uint64_t(channels) + std::uint64_t(ch)) *
                            std::uint64_t(bytesPerSample);
        xm1 = decode(p, bytesPerSample);
        x0 = decode(p + stride, bytesPerSample);
        x1 = decode(p + 2 * stride, bytesPerSample);
        x2 = decode(p + 3 * stride, bytesPerSample);
    }
    else
    {
        // Near either end some taps do not exist; read supplies zeros for them, so the curve runs
        // into silence.
        xm1 = read(channel, i - 1);
        x0 = read(channel, i);
        x1 = read(channel, i + 1);
        x2 = read(channel, i + 2);
    }
    // A Catmull-Rom cubic: it gives x0 at t = 0 and x1 at t = 1, with slopes taken from the outer
    // taps so that neighbouring segments join smoothly.
    return x0 + 0.5f * t *
                    ((x1 - xm1) +
                     t * ((2.0f * xm1 - 5.0f * x0 + 4.0f * x1 - x2) + t * (3.0f * (x0 - x1) + x2 - xm1)));
}

// Encoding to a WAV image first gives rendered audio the same checks and analysis as a file. The
// result is null for more than two channels or fewer than four frames, and levels beyond full
// scale are clipped.
std::unique_ptr<GuitarSample> GuitarSample::fromAudio(const juce::AudioBuffer<float>& audio, int sampleRate)
{
    auto image = encodePcmWav(audio, sampleRate, 24);
    if (image.isEmpty())
        return nullptr;
    auto sample = std::make_unique<GuitarSample>();
    if (!sample->loadFromMemory(std::move(image)))
        return nullptr;
    return sample;
}

// Returns an empty block for an unsupported format or an oversized payload. Zero frames still give
// a 44-byte image, which parse refuses.
juce::MemoryBlock encodePcmWav(const juce::AudioBuffer<float>& audio, int sampleRate, int bitsPerSample)
{
    const int numChannels = audio.getNumChannels();
    const int numFrames = audio.getNumSamples();
    const int bytes = bitsPerSample / 8;
    if ((numChannels != 1 && numChannels != 2) || numFrames < 0 || sampleRate <= 0 ||
        (bitsPerSample != 16 && bitsPerSample != 24))
        return {};
    const auto payload = std::uint64_t(numFrames) * std::uint64_t(numChannels) * std::uint64_t(bytes);
    if (payload > std::uint64_t(maxFileBytes))
        return {};

    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    out.write("RIFF", 4);
    // 36 is the 44-byte header less the first 8 bytes. The pad byte counts here but not in the
    // data chunk's own size: 15 bytes of samples give 52 here and 15 there.
    out.writeInt(int(36 + payload + (payload & 1)));
    out.write("WAVE", 4);
    out.write("fmt ", 4);
    out.writeInt(16);
    put16(out, 1);
    put16(out, numChannels);
    out.writeInt(sampleRate);
    out.writeInt(sampleRate * numChannels * bytes);
    put16(out, numChannels * bytes);
    put16(out, bitsPerSample);
    out.write("data", 4);
    out.writeInt(int(payload));

    const float scale = bitsPerSample == 24 ? 8388608.0f : 32768.0f;
    // The positive side has one step less: in 16 bits, 1.0 would scale to 32768 and is held at
    // 32767, while -1.0 reaches -32768 exactly.
    const float top = scale - 1.0f;
    for (int frame = 0; frame < numFrames; ++frame)
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float v = std::clamp(std::round(audio.getSample(ch, frame) * scale), -scale, top);
            const auto word = std::uint32_t(std::int32_t(v));
            // The bytes go low first, so a 16-bit sample is simply the first two of the three.
            const std::uint8_t b[3] = {std::uint8_t(word), std::uint8_t(word >> 8), std::uint8_t(word >> 16)};
            out.write(b, size_t(bytes));
        }
    if (payload & 1)
        out.writeByte(0);
    // The stream may reserve more than it has written, and the flush trims the block. It must
    // happen here, because the stream's destructor runs only after the return value has been made.
    out.flush();
    return block;
}

// ---------------------------------------------------------------------------------------------
// SampleSet

const GuitarSample* SampleSet::add(int string, int layer, int note, std::unique_ptr<GuitarSample> sample)
{
    // A refused sample is destroyed together with the argument, so the caller does not get it
    // back.
    if (sample == nullptr || string < 0 || string >= numStrings || layer < 0 || layer >= numLayers ||
        note < 0 || note >= numNotes)
        return nullptr;
    // The vector owns the recordings and the table only points to them. When the vector grows, it
    // moves the owning pointers and not the recordings, so table entries stay valid.
    samples.push_back(std::move(sample));
    const GuitarSample* stored = samples.back().get();
    // A second recording for the same place takes over the entry. The first stays owned and
    // counted, so pointers already handed out remain usable.
    table[size_t(string)][size_t(layer)][size_t(note)] = stored;
    ++sampleCount;
    return stored;
}

// Answers for the exact place only, without the search among neighbours that find makes.
const GuitarSample* SampleSet::at(int string, int layer, int note) const noexcept
{
    if (string < 0 || string >= numStrings || layer < 0 || layer >= numLayers || note < 0 || note >= numNotes)
        return nullptr;
    return table[size_t(string)][size_t(layer)][size_t(note)];
}

// rootNote reports which note was really found, so the caller can work out the shift in pitch. It
// is left untouched when the place itself is out of range.
const GuitarSample* SampleSet::find(int string, int layer, int note, int& rootNote) const noexcept
{
    if (string < 0 || string >= numStrings || layer < 0 || layer >= numLayers || note < 0 || note >= numNotes)
        return nullptr;
    rootNote = note;
    const auto& row = table[size_t(string)][size_t(layer)];
    // Nearest first, and the lower note before the higher at equal distance: 60 tries 60, 59, 61,
    // 58 and 62.
    for (const int offset : {0, -1, 1, -2, 2})
    {
        const int candidate = note + offset;
        if (candidate < 0 || candidate >= numNotes)
            continue;
        if (const auto* sample = row[size_t(candidate)])
        {
            rootNote = candidate;
            return sample;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// File names

bool isDeliveredPlace(int guitar, int string, int layer, int note) noexcept
{
    if ((guitar != 0 && guitar != 1) || string < 0 || string >= SampleSet::numStrings || layer < 0 ||
        layer >= SampleSet::numLayers)
        return false;
    // Subtracting the open string's note turns the note into a fret. This is negative for a note
    // below the open string and is passed on as it is.
    return isRecordedFret(guitar, string, note - standardTuning[(size_t)string]);
}

std::optional<int> parseNoteName(const juce::String& field)
{
    if (field.isEmpty())
        return std::nullopt;
    // Semitones above C, indexed by letter. Octaves start at C, so A and B have the highest
    // numbers.
    static constexpr int classes[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    const auto first = field[0];
    if (first < 'A' || first > 'G')
        return std::nullopt;
    int note = classes[first - 'A'];
    if (field.containsChar('s'))
        ++note;

    // The octave is the run of digits at the end, with a leading minus sign if there is one.
    int end = field.length();
    int begin = end;
    while (begin > 0 && juce::CharacterFunctions::isDigit(field[begin - 1]))
        --begin;
    int octave = 0;
    if (begin < end)
    {
        if (end - begin > 4)
            return std::nullopt; // no octave that long gives a MIDI note
        // A field without digits counts as octave 0, and a hyphen directly before the digits makes
        // the octave negative.
        octave = field.substring(begin, end).getIntValue();
        if (begin > 0 && field[begin - 1] == '-')
            octave = -octave;
    }
    // Octave -1 starts at MIDI note 0, hence the extra 12. C4 gives 0 + 48 + 12 = 60, and Fs3
    // gives 6 + 36 + 12 = 54.
    note += 12 * octave + 12;
    if (note < 0 || note > 127)
        return std::nullopt;
    return note;
}

// Needs exactly five fields separated by underscores, of which the first and last are not checked.
// For example, "a_StringD_xyz02_Fs3_b.wav" gives string 2, layer 1 and note 54.
std::optional<SampleName> parseSampleName(const juce::String& fileName)
{
    const auto stem =
        fileName.containsChar('.') ? fileName.upToLastOccurrenceOf(".", false, false) : fileName;

    juce::StringArray fields;
    int start = 0;
    // Runs one step past the end to close the last field. Empty fields count too, so a doubled
    // underscore changes the number of fields.
    for (int i = 0; i <= stem.length(); ++i)
        if (i == stem.length() || stem[i] == '_')
        {
            fields.add(stem.substring(start, i));
            start = i + 1;
        }
    if (fields.size() != 5)
        return std::nullopt;

    SampleName name;
    name.string = -1;
    for (int s = 0; s < SampleSet::numStrings; ++s)
        if (fields[1] == stringNames[s])
            name.string = s;
    if (name.string < 0)
        return std::nullopt;

    const auto& layerField = fields[2];
    if (layerField.length() < 5 || !juce::CharacterFunctions::isDigit(layerField[3]) ||
        !juce::CharacterFunctions::isDigit(layerField[4]))
        return std::nullopt;
    // Only the fourth and fifth characters carry the layer, so the letters before them and
    // anything after are free. Numbers 01 to 03 become layers 0 to 2.
    const int layerNumber = layerField.substring(3, 5).getIntValue();
    if (layerNumber < 1 || layerNumber > 3)
        return std::nullopt;
    name.layer = layerNumber - 1;

    const auto note = parseNoteName(fields[3]);
    if (!note)
        return std::nullopt;
    name.note = *note;
    return name;
}

// ---------------------------------------------------------------------------------------------
// Pitch offsets

juce::var embeddedPitchOffsets()
{
#if KELMO_HAS_CHORD_DATA
    int size = 0;
    if (const char* text = ChordData::getNamedResource("tuning_json", size); text != nullptr && size > 0)
        return juce::JSON::parse(juce::String::fromUTF8(text, size));
#endif
    // pitchRatioFor answers 1.0 for an empty var, so without this data no recording is retuned.
    return {};
}

double pitchRatioForCents(double cents) noexcept
{
    // NaN has to go before the clamp, whose comparisons would let it through.
    if (!std::isfinite(cents))
        cents = 0.0;
    // 1200 cents make an octave, so the limit of 50 cents keeps the ratio between about 0.9715 and
    // 1.0293.
    return std::pow(2.0, std::clamp(cents, -50.0, 50.0) / 1200.0);
}

double pitchRatioFor(const juce::var& offsets, const juce::String& fileName)
{
    const auto* object = offsets.getDynamicObject();
    if (object == nullptr || fileName.isEmpty())
        return 1.0;
    const auto& value = object->getProperty(juce::Identifier(fileName));
    // A missing entry is a void var and fails this test, as does a number stored as text; both
    // leave the pitch alone.
    if (!(value.isDouble() || value.isInt() || value.isInt64()))
        return 1.0;
    return pitchRatioForCents(double(value));
}
} // namespace acoustic
