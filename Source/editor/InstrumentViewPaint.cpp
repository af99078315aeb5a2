// The instrument view's own drawing (header, string indicators, meter, captions, panel frames)
// and its 24 Hz polling, which repaints only the rectangles whose content changed.
#include "editor/InstrumentView.h"

#include "editor/LevelMeter.h"
#include "plugin/Processor.h"

#include <cmath>

namespace acoustic
{
namespace
{
const juce::Rectangle<int> headerArea{0, 0, InstrumentView::width, 112};
const juce::Rectangle<int> stringIndicatorArea{24, 76, 332, 30};
// The meter's rows, which change apart: the segments, the level's text, the voice count.
const juce::Rectangle<int> meterSegmentsArea{1159, 38, 6 * levelmeter::segments + 1, 14};
const juce::Rectangle<int> meterLevelArea{1160, 54, 136, 21};
const juce::Rectangle<int> meterVoicesArea{1160, 78, 136, 22};

int litSegments(float decibels)
{
    int n = 0;
    while (n < levelmeter::segments && levelmeter::lit(decibels, n))
        ++n;
    return n;
}

// The header's box for string i (0 low E), which shows the note it sounds.
juce::Rectangle<int> indicatorBox(int i)
{
    return {26 + 50 * i, 79, 45, 23};
}

// Laying out a text costs more than drawing it; most repaints cover a small area away from it.
void text(juce::Graphics& g, const juce::String& s, juce::Colour colour, juce::Font f, juce::Rectangle<int> area)
{
    if (!g.clipRegionIntersects(area))
        return;
    g.setColour(colour);
    g.setFont(f);
    g.drawText(s, area, juce::Justification::centredLeft, false);
}
} // namespace

void InstrumentView::paint(juce::Graphics& g)
{
    showing.painted();
    g.fillAll(background);
    // The meter and the sounding strings repaint small parts of the header many times a second.
    if (g.clipRegionIntersects(headerArea))
    {
        paintHeader(g);
        paintStringIndicators(g);
        paintMeter(g);
    }
    paintCaptions(g);
}

void InstrumentView::paintHeader(juce::Graphics& g) const
{
    g.setGradientFill(juce::ColourGradient{juce::Colour{0xFF37312B}, 0.0f, 0.0f, juce::Colour{0xFF1A2026}, 880.0f,
                                           114.0f, false});
    g.fillRect(0, 0, getWidth(), 112);
    g.setColour(gold.withAlpha(0.42f));
    g.fillRect(0, 111, getWidth(), 1);

    text(g, "KELMO AUDIO", gold, font(12.0f, true), {26, 15, 300, 23});
    text(g, "ACOUSTIC", ink, font(31.0f, true), {24, 34, 335, 43});
    text(g, "GUITAR", muted, font(12.0f, true), {380, 9, 315, 19});
    const bool nylonChosen = processor.value("mode") < 0.5f;
    text(g, nylonChosen ? "Classical nylon / finger & pick" : "Steel acoustic / three dynamic layers", gold,
         font(13.0f, false), {380, 80, 470, 23});
}

void InstrumentView::paintStringIndicators(juce::Graphics& g) const
{
    const auto setup = processor.guitarSetup();
    g.setFont(font(14.0f, true));
    for (int i = 0; i < 6; ++i)
    {
        const auto box = indicatorBox(i).toFloat();
        const int fret = processor.soundingFret(i);
        const int note = (fret >= 0 ? fret : setup.capo) + setup.tuning[(size_t)i];
        if (fret >= 0)
        {
            g.setColour(gold);
            g.fillRoundedRectangle(box, 4.0f);
            g.setColour(background);
        }
        else
        {
            g.setColour(ink.withAlpha(0.075f));
            g.fillRoundedRectangle(box, 4.0f);
            g.setColour(processor.stringEnabled(i) ? ink : muted.withAlpha(0.55f));
        }
        g.drawText(juce::MidiMessage::getMidiNoteName(note, true, true, 4), box, juce::Justification::centred, true);
    }
}

void InstrumentView::paintMeter(juce::Graphics& g) const
{
    text(g, "MASTER", muted, font(13.0f, true), {1160, 11, 136, 21});

    const float peak = processor.outputPeak();
    const float level = levelmeter::decibels(peak);
    for (int i = 0; i < levelmeter::segments; ++i)
    {
        g.setColour(levelmeter::lit(level, i) ? levelmeter::colour(i) : ink.withAlpha(0.12f));
        g.fillRoundedRectangle(1160.0f + 6.0f * (float)i, 39.0f, 4.0f, 12.0f, 1.0f);
    }
    text(g, levelmeter::levelText(peak), ink, font(14.0f, false), meterLevelArea);
    text(g, levelmeter::voicesText(processor.activeVoices()), muted, font(13.0f, false), meterVoicesArea);
}

void InstrumentView::paintCaptions(juce::Graphics& g) const
{
    text(g, "THE FRETBOARD", gold, font(12.0f, true), {26, 120, 270, 23});
    text(g, "Click a fret  /  Drag STRUM  /  Chord keys follow the highlighted stroke", muted, font(14.0f, false),
         {414, 120, 880, 23});
    text(g, "MIDI", muted, font(12.0f, true), {1072, 435, 40, 25});

    section(g, {24.0f, 486.0f, 390.0f, 326.0f}, "01", "CHORD LIBRARY");
    section(g, {430.0f, 486.0f, 380.0f, 326.0f}, "02", "PERFORMANCE");

    const auto caption = font(12.0f, true);
    text(g, "ROOT", muted, caption, {44, 527, 90, 20});
    text(g, "CHORD TYPE", muted, caption, {141, 527, 253, 20});
    text(g, "BASS", muted, caption, {44, 593, 112, 20});
    text(g, "VOICING / POSITION", muted, caption, {166, 593, 226, 20});
    if (playingShown)
        text(g, "NYLON STYLE", muted, caption, {448, 568, 130, 27});
}

void InstrumentView::timerCallback()
{
    // A hidden or minimised window has nothing to show; a view not yet in a window still follows.
    if (showing.hidden())
        return;

    const int stroke = processor.value("arp") > 0.5f ? 2 : (int)processor.value("stroke");
    strumDown.setToggleState(stroke == 0, juce::dontSendNotification);
    strumUp.setToggleState(stroke == 1, juce::dontSendNotification);
    pickChord.setToggleState(stroke == 2, juce::dontSendNotification);

    pollGuitar();
    pollChord();
    if (processor.instrumentPage() != shown.page)
        showPerformancePage(processor.instrumentPage()); // a restored project brings its page
    pollFooter();
    pollStrings();
    pollMeter();
}

void InstrumentView::pollGuitar()
{
    const float mode = processor.value("mode");
    if ((int)mode != shown.mode)
    {
        shown.mode = (int)mode;
        fretboard.repaint();
        repaint(headerArea);
    }
    nylon.setToggleState(mode < 0.5f, juce::dontSendNotification);
    steel.setToggleState(mode > 0.5f, juce::dontSendNotification);
    styleBox.setEnabled(mode < 0.5f);
}

void InstrumentView::pollChord()
{
    const auto setup = processor.guitarSetup();
    if (shownRootNow() != shown.root || chordKeyNow() != shown.chordKey || (int)processor.value("quality") != shown.quality
        || (int)processor.value("bass") - 1 != shown.bass || (int)processor.value("voicing") != shown.voicing
        || setup.tuning != shown.tuning || setup.capo != shown.capo || chordStringMask() != shown.stringMask)
    {
        refreshShapes();
        refreshTunings();
    }
}

void InstrumentView::pollFooter()
{
    auto& samples = processor.sampleLibrary();
    statusLine.setText(samples.status() + "  /  " + juce::String(processor.chordLibrary().shapeCount) + " chord shapes",
                       juce::dontSendNotification);

    const double tempo = processor.currentTempo();
    if (tempo != shown.tempo || std::isnan(tempo) || std::isnan(shown.tempo))
    {
        shown.tempo = tempo;
        tempoLabel.setText(juce::String(tempo, 1) + " bpm", juce::dontSendNotification);
    }
    locateSamplesButton.setEnabled(!samples.loading.load());
}

void InstrumentView::pollStrings()
{
    std::array<int, 6> frets{};
    int enabled = 0;
    for (int i = 0; i < 6; ++i)
    {
        frets[(size_t)i] = processor.soundingFret(i);
        if (processor.stringEnabled(i))
            enabled |= 1 << i;
    }
    if (enabled != shown.enabledMask)
    {
        // A switched string changes its chip, its dot and its box: all of them, rarely.
        fretboard.repaint();
        repaint(stringIndicatorArea);
    }
    else
    {
        // A note started or stopped: only its rings and its box change, many times a second
        // while auto pick plays, and repainting the whole neck each time is most of the editor's cost.
        for (int i = 0; i < 6; ++i)
            if (const auto was = shown.frets[(size_t)i], now = frets[(size_t)i]; was != now)
            {
                fretboard.repaint(fretboard.soundingArea(i, was));
                fretboard.repaint(fretboard.soundingArea(i, now));
                repaint(indicatorBox(i).expanded(1));
            }
    }
    shown.frets = frets;
    shown.enabledMask = enabled;
}

void InstrumentView::pollMeter()
{
    // While anything sounds the level changes on every tick; the segments and voices seldom do.
    const float peak = processor.outputPeak();
    const int tenths = peak <= 0.0f ? -1000 : (int)std::lround(levelmeter::decibels(peak) * 10.0f);
    const int lit = litSegments(levelmeter::decibels(peak));
    const int voices = processor.activeVoices();
    if (lit != shown.litSegments)
        repaint(meterSegmentsArea);
    if (tenths != shown.levelTenths)
        repaint(meterLevelArea);
    if (voices != shown.voices)
        repaint(meterVoicesArea);
    shown.litSegments = lit;
    shown.levelTenths = tenths;
    shown.voices = voices;
}
} // namespace acoustic
