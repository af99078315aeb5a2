#include "DemoSongs.h"

namespace acoustic::demo
{
namespace
{
constexpr int ppq = 480;

// Key switches shared by both MIDI modes.
constexpr int strumDown = 24;
constexpr int strumUp = 26;
constexpr int pickChord = 28;

// Notes are written in beats (quarter notes) from the start of the song.
class Writer
{
public:
    void note(double beat, double length, int key, float velocity, int channel = 1)
    {
        track.addEvent(juce::MidiMessage::noteOn(channel, key, velocity), tick(beat));
        track.addEvent(juce::MidiMessage::noteOff(channel, key), tick(beat + length));
        end = std::max(end, beat + length);
    }
    void pedal(double beat, bool down, int channel = 1)
    {
        track.addEvent(juce::MidiMessage::controllerEvent(channel, 64, down ? 127 : 0), tick(beat));
        end = std::max(end, beat);
    }
    void tempo(double beat, double bpm)
    {
        conductor.addEvent(juce::MidiMessage::tempoMetaEvent(juce::roundToInt(60e6 / bpm)), tick(beat));
    }
    void meter(double beat, int numerator, int denominator)
    {
        conductor.addEvent(juce::MidiMessage::timeSignatureMetaEvent(numerator, denominator), tick(beat));
    }

    juce::MidiFile finish(const juce::String& title, double extraBeats = 0.0)
    {
        const double last = tick(end + extraBeats);
        conductor.addEvent(juce::MidiMessage::textMetaEvent(3, title), 0);
        conductor.addEvent(juce::MidiMessage::endOfTrack(), last);
        track.addEvent(juce::MidiMessage::textMetaEvent(3, "Guitar"), 0);
        track.addEvent(juce::MidiMessage::endOfTrack(), last);
        conductor.sort();
        track.sort();
        track.updateMatchedPairs();
        juce::MidiFile file;
        file.setTicksPerQuarterNote(ppq);
        file.addTrack(conductor);
        file.addTrack(track);
        return file;
    }

private:
    static double tick(double beat) { return std::round(beat * ppq); }

    juce::MidiMessageSequence conductor, track;
    double end = 0.0;
};
} // namespace

DemoSong chordKeysStrums()
{
    Writer w;
    w.meter(0, 4, 4);
    w.tempo(0, 96);

    // Chord keys between C3 and B3 play the fingerings at their own height. A G-major song with
    // a borrowed F (the flat seventh) before the turnaround.
    constexpr int G = 55, C = 48, D = 50, F = 53;
    const int intro[] = {G, C};
    const int verse[] = {G, C, G, D, C, G, F, D};
    const int ending[] = {C, G};
    double bar = 0.0;

    // Intro: a soft strum, then the chord picked string by string.
    for (int chord : intro)
    {
        w.note(bar, 3.97, chord, 0.55f);
        w.note(bar + 1.0, 0.2, pickChord, 0.62f);
        bar += 4.0;
    }

    // The strumming pattern: down on 1 (the chord key), down on 2, up on the and of 2, up on the
    // and of 3, down on 4, up on the and of 4. Downs carry the accents, ups are lighter.
    struct Stroke
    {
        double beat;
        int key;
        float velocity;
    };
    const Stroke pattern[] = {{1.0, strumDown, 0.70f}, {1.5, strumUp, 0.52f}, {2.5, strumUp, 0.58f},
                              {3.0, strumDown, 0.74f}, {3.5, strumUp, 0.55f}};
    for (int i = 0; i < 8; ++i)
    {
        const float lift = i >= 4 ? 0.06f : 0.0f; // the second half plays out a little more
        w.note(bar, 3.97, verse[i], 0.86f + lift);
        const bool turnaround = i == 7;
        for (const auto& s : pattern)
        {
            // Before the return, the last two strokes become a picked run into the next chord.
            if (turnaround && s.beat >= 3.0)
                continue;
            w.note(bar + s.beat, 0.12, s.key, s.velocity + lift);
        }
        if (turnaround)
            w.note(bar + 3.0, 0.2, pickChord, 0.7f);
        bar += 4.0;
    }

    // Ending: one more C with the pattern, then a big G that rings under the pedal while the
    // tempo broadens.
    w.note(bar, 3.97, ending[0], 0.9f);
    for (const auto& s : pattern)
        w.note(bar + s.beat, 0.12, s.key, s.velocity + 0.05f);
    w.tempo(bar + 2.0, 90);
    bar += 4.0;
    w.tempo(bar, 80);
    w.pedal(bar - 0.05, true);
    w.note(bar, 6.0, ending[1], 0.95f);
    w.note(bar + 2.0, 0.2, pickChord, 0.45f);
    w.pedal(bar + 7.5, false);
    return {"chord-keys-strums.mid", w.finish("Chord keys: strums and picks", 0.5)};
}

DemoSong fingerstyleNotes()
{
    Writer w;
    w.meter(0, 4, 4);
    w.tempo(0, 84);

    // Each bar: a bass note, the inner voices for the arpeggio, a second bass for beat 3, and two
    // melody notes on beats 1 and 3 played with the thumb as pinches.
    struct Bar
    {
        int bass, bass2;
        int inner[3];
        int melody[2];
    };
    const Bar bars[] = {
        {45, 52, {57, 60, 64}, {76, 72}}, // Am
        {43, 52, {57, 60, 64}, {71, 72}}, // Am/G
        {41, 48, {57, 60, 64}, {69, 72}}, // Fmaj7
        {40, 47, {56, 59, 62}, {71, 68}}, // E7
        {45, 52, {57, 60, 64}, {69, 76}}, // Am
        {50, 45, {57, 62, 65}, {77, 74}}, // Dm
        {43, 50, {55, 59, 65}, {74, 71}}, // G7
        {48, 43, {55, 59, 64}, {72, 71}}, // Cmaj7
        {41, 48, {57, 60, 64}, {69, 72}}, // Fmaj7
        {50, 45, {57, 60, 65}, {74, 72}}, // Dm7
        {40, 47, {57, 59, 62}, {69, 68}}, // E7sus4 resolving to E7 (the G# in the melody)
    };

    double bar = 0.0;
    for (const auto& b : bars)
    {
        // The pedal is changed on the new bass: up exactly at the bar, down again just after.
        if (bar > 0.0)
            w.pedal(bar, false);
        w.pedal(bar + 0.06, true);

        w.note(bar, 1.9, b.bass, 0.78f);
        w.note(bar, 0.9, b.melody[0], 0.82f);
        w.note(bar + 2.0, 1.9, b.bass2, 0.66f);
        w.note(bar + 2.0, 0.9, b.melody[1], 0.74f);
        // Eighth notes between them, the middle one a touch louder, the others fading back.
        const float shape[] = {0.5f, 0.56f, 0.48f};
        for (int half = 0; half < 2; ++half)
            for (int i = 0; i < 3; ++i)
                w.note(bar + half * 2.0 + 0.5 * (i + 1), 0.45, b.inner[i], shape[i] - 0.04f * float(half));
        bar += 4.0;
    }

    // Final bar: A minor with an added ninth, rolled slowly from the bass and left to ring.
    w.pedal(bar, false);
    w.pedal(bar + 0.06, true);
    const int finalChord[] = {45, 52, 57, 59, 60, 64, 69};
    for (int i = 0; i < 7; ++i)
        w.note(bar + 0.12 * i, 4.0 - 0.12 * i, finalChord[i], 0.62f + 0.02f * float(i));
    w.pedal(bar + 6.0, false);
    return {"fingerstyle-notes.mid", w.finish("Notes: fingerstyle with sustain pedal", 0.5)};
}

DemoSong autoPickArpeggio()
{
    Writer w;
    w.meter(0, 4, 4);
    w.tempo(0, 88);

    // Played with the suspended-second quality, every chord of this D-major loop stays open and
    // ringing. The second time round the loop moves up an octave where the fingerings allow.
    constexpr int D = 50, A = 57, B = 59, G = 55;
    const int loop[] = {D, A, B, G};
    double bar = 0.0;
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 0; i < 4; ++i)
        {
            const int key = loop[i] + (pass == 1 ? 12 : 0);
            const float velocity = pass == 1 ? 0.85f : 0.72f;
            // Released 10 ms before the next chord key: the arpeggiator keeps its beat across.
            w.note(bar, 4.0 - 0.014, key, velocity);
            bar += 4.0;
        }
    // The loop comes home: D held for a bar, then let go to ring.
    w.note(bar, 4.0, D, 0.7f);
    return {"auto-pick-arpeggio.mid", w.finish("Chord keys: auto-pick arpeggio", 0.5)};
}

std::vector<DemoSong> allDemoSongs()
{
    std::vector<DemoSong> songs;
    songs.push_back(chordKeysStrums());
    songs.push_back(fingerstyleNotes());
    songs.push_back(autoPickArpeggio());
    return songs;
}
} // namespace acoustic::demo
