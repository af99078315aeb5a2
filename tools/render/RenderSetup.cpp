/*
 * Turns command-line text into settings on a processor and lists what those options accept. For a
 * sound, quality or tuning, configure looks the text up in a list of names and applies the index
 * found; mode, capo, stroke, tempo and the free settings go through setFromText, which has
 * parameterValue check the text before anything is set. Problems travel back as text, empty
 * meaning success, and configure returns at the first one it reports, leaving the settings already
 * made in place. The listing and the error messages share rangeText, so both describe a range
 * alike.
 */
#include "RenderSetup.h"

#include "Printable.h"

#include "effects/FxModel.h"
#include "kelmo/PresetNumber.h"
#include "plugin/ParameterUnits.h"

namespace acoustic::render
{
namespace
{

// Four decimals with the padding cut off: 12.5 becomes "12.5000", then "12.5". Zeros go before the
// point, so 100 becomes "100." and then "100", keeping its own zeros.
juce::String numberText(float v)
{
    return juce::String(v, 4).trimCharactersAtEnd("0").trimCharactersAtEnd(".");
}

juce::String rangeText(const juce::RangedAudioParameter& p)
{
    // Choices and switches are ranged parameters too, so they are picked out first; otherwise they
    // would be described by bare numbers.
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*>(&p))
        return "one of: " + choice->choices.joinIntoString(", ");
    if (dynamic_cast<const juce::AudioParameterBool*>(&p) != nullptr)
        return "on or off";
    const auto& range = p.getNormalisableRange();
    const auto id = p.getParameterID();
    const auto unit = parameterUnit(id);
    // A ratio is written with its symbol on each number: "1:1 to 12:1".
    if (unit.startsWithChar(':'))
        return numberText(range.start) + unit + " to " + numberText(range.end) + unit;
    // The unit follows the upper end only, and a parameter without a unit gets no trailing space.
    auto text = numberText(range.start) + " to " + numberText(range.end) + (unit.isEmpty() ? "" : " " + unit);
    // The tone control's 0..100 stands for a frequency.
    for (int i = 0; i < fxParameterCount; ++i)
        if (const auto& row = fxParameters()[i]; id == row.id && row.unit == FxUnit::ToneFrequency)
            text << " (" << fxText(row, row.minimum) << " to " << fxText(row, row.maximum) << ")";
    return text;
}

// One option that sets one parameter from its text.
juce::String setFromText(AcousticProcessor& processor, const juce::String& id, const juce::String& text,
                         const juce::String& optionLabel)
{
    // Looked up here because --set passes on whatever ID the user typed.
    auto* parameter = processor.parameters().getParameter(id);
    if (parameter == nullptr)
        return "unknown parameter " + id.quoted('\'') + " (see --list)";
    float value = 0.0f;
    // parameterValue fills in the value only on success, so a rejected text leaves the parameter
    // as it was.
    if (auto problem = parameterValue(*parameter, text, value); problem.isNotEmpty())
        return optionLabel + ": " + problem;
    processor.setParameter(juce::StringRef(id), value);
    return {};
}

// The names a text given ignoring case could mean, for the user to give one exactly.
juce::String ambiguous(const char* what, const juce::String& text, const juce::StringArray& candidates)
{
    juce::StringArray quoted;
    for (const auto& name : candidates)
        quoted.add(name.quoted('\''));
    return juce::String(what) + " " + text.quoted('\'') + " is ambiguous: give one of " +
           quoted.joinIntoString(", ") + " exactly";
}

// Short spellings of a choice accepted besides its own text.
juce::String alias(const juce::String& text, std::initializer_list<std::pair<const char*, const char*>> table)
{
    // Text that matches no short name is handed back unchanged, so the full choice text still
    // works and a mistake is caught later by parameterValue.
    for (const auto& [shortName, choice] : table)
        if (text.equalsIgnoreCase(shortName))
            return choice;
    return text;
}
} // namespace

juce::String parameterValue(const juce::RangedAudioParameter& parameter, const juce::String& text, float& value)
{
    // Trimmed once here, so spaces around a value given on the command line do not matter for any
    // kind of parameter.
    const auto t = text.trim();
    const auto name = parameter.getName(100);
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*>(&parameter))
    {
        // Texts are tried before indexes, so a choice whose own text is a number is found by that
        // text.
        for (int i = 0; i < choice->choices.size(); ++i)
            if (choice->choices[i].equalsIgnoreCase(t))
            {
                value = float(i);
                return {};
            }
        // An index counts from 0: with three choices "2" takes the last and "3" is refused. Digits
        // only rules out a minus sign, and the length limit of five keeps the conversion within an
        // int.
        if (t.containsOnly("0123456789") && t.isNotEmpty() && t.length() < 6 &&
            t.getIntValue() < choice->choices.size())
        {
            value = float(t.getIntValue());
            return {};
        }
        return t.quoted('\'') + " is not a choice of " + name + " (" + rangeText(parameter) + ")";
    }
    if (dynamic_cast<const juce::AudioParameterBool*>(&parameter) != nullptr)
    {
        for (const char* on : {"on", "true", "yes", "1"})
            if (t.equalsIgnoreCase(on))
            {
                value = 1.0f;
                return {};
            }
        for (const char* off : {"off", "false", "no", "0"})
            if (t.equalsIgnoreCase(off))
            {
                value = 0.0f;
                return {};
            }
        return t.quoted('\'') + " is not on or off (" + name + ")";
    }

    const auto number = kelmo::readPresetNumber(t);
    const bool isInteger = dynamic_cast<const juce::AudioParameterInt*>(&parameter) != nullptr;
    if (!number)
        return t.quoted('\'') + " is not a number (" + name + ")";
    const float v = *number;
    // Whole numbers may be written with a fraction of zero, so "3.0" passes for an integer
    // parameter while "3.5" is refused rather than rounded.
    if (isInteger && v != std::floor(v))
        return t.quoted('\'') + " is not a whole number (" + name + ")";
    const auto& range = parameter.getNormalisableRange();
    // Both ends of the range are allowed. A value outside is reported, not clamped, so the user
    // never gets a setting other than the one typed.
    if (v < range.start || v > range.end)
        return t + " is outside " + rangeText(parameter) + " (" + name + ")";
    value = v;
    return {};
}

NameChoice chooseName(const juce::StringArray& names, const juce::String& text)
{
    const auto t = text.trim();
    if (t.isEmpty())
        return {};
    // An exact match settles it even when other entries differ only in case: with "Drop D" and
    // "drop d" in the list, "drop d" takes the second.
    if (const int exact = names.indexOf(t); exact >= 0)
        return {exact, {}};
    // Names repeated exactly (a user tuning named like a built-in) are one name, as they are
    // when given exactly: the first is taken.
    int first = -1;
    juce::StringArray candidates;
    // Collects each distinct spelling once while `first` stays at the lowest index. "DROP D"
    // against "Drop D" and "drop d" gives two candidates and no index; against "Drop D" listed
    // twice it gives one candidate and the first index.
    for (int i = 0; i < names.size(); ++i)
        if (names[i].equalsIgnoreCase(t))
        {
            first = first < 0 ? i : first;
            candidates.addIfNotAlreadyThere(names[i]);
        }
    if (candidates.size() > 1)
        return {-1, candidates};
    // Still -1 when nothing matched; together with the empty candidate list this tells callers the
    // name is unknown, not ambiguous.
    return {first, {}};
}

NameChoice findSound(const juce::StringArray& names, const juce::String& text)
{
    const auto t = text.trim();
    // One to three digits are read as a position and never as a name. Users count from 1, so "1"
    // gives index 0, while "0" or a number past the end gives -1.
    if (t.containsOnly("0123456789") && t.isNotEmpty() && t.length() < 4)
    {
        const int number = t.getIntValue();
        return {number >= 1 && number <= names.size() ? number - 1 : -1, {}};
    }
    return chooseName(names, t);
}

NameChoice findQuality(const ChordLibrary& chords, const juce::String& text)
{
    const auto t = text.trim();
    // The index returned is the position in this list, which configure sets as the value of the
    // quality parameter.
    const auto& q = chords.qualities;
    // Symbols first and exactly: "M7" and "m7" are different chords in some spellings.
    for (size_t i = 0; i < q.size(); ++i)
        if (q[i].suffix == t && t.isNotEmpty())
            return {int(i), {}};
    juce::StringArray names;
    for (const auto& quality : q)
        names.add(quality.name);
    // An ambiguous name is returned at once as well, so that the caller can show the candidates.
    // "maj" is tried last, which lets an entry with that symbol or name win.
    if (auto byName = chooseName(names, t); byName.index >= 0 || !byName.candidates.isEmpty())
        return byName;
    // The major triad has an empty symbol; "maj" is what people type for it.
    if (t.equalsIgnoreCase("maj"))
        for (size_t i = 0; i < q.size(); ++i)
            if (q[i].suffix.isEmpty())
                return {int(i), {}};
    return {};
}

NameChoice findTuning(const TuningLibrary& tunings, const juce::String& text)
{
    // Built in the order of the presets, so an index into the names is also the index that
    // loadTuning is given.
    juce::StringArray names;
    for (const auto& t : tunings.presets)
        names.add(t.name);
    return chooseName(names, text);
}

// An empty option means it was not given, and its setting is left alone. The order matters: single
// settings come after the sound and the preset file, so that they are applied on top of what was
// loaded.
juce::String configure(AcousticProcessor& processor, const RenderOptions& o)
{
    if (o.sound.isNotEmpty())
    {
        const auto names = processor.presetStore().factorySounds();
        const auto [index, candidates] = findSound(names, o.sound);
        if (!candidates.isEmpty())
            return ambiguous("sound", o.sound, candidates);
        if (index < 0)
            return "unknown sound " + o.sound.quoted('\'') + " (choose 1-" + juce::String(names.size()) +
                   " or one of: " + names.joinIntoString(", ") + ")";
        processor.loadPreset(index);
    }
    if (o.preset.isNotEmpty())
    {
        // A relative path is taken from the working directory; an absolute one is used as it
        // stands.
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(o.preset);
        if (!file.existsAsFile())
            return "cannot find the preset " + file.getFullPathName();
        if (auto problem = processor.presetStore().load(file); problem.isNotEmpty())
            return "cannot load the preset " + file.getFullPathName() + ": " + problem;
    }
    if (o.mode.isNotEmpty())
    {
        const auto choice = alias(o.mode, {{"notes", "Notes"}, {"chord-keys", "Chord keys"}});
        // The detailed problem is replaced by the short names, since these are what the user is
        // expected to type here.
        if (auto problem = setFromText(processor, "midiMode", choice, "--mode " + o.mode.quoted('\''));
            problem.isNotEmpty())
            return "--mode " + o.mode.quoted('\'') + ": choose notes or chord-keys";
    }
    if (o.quality.isNotEmpty())
    {
        // Candidates are checked before the index, because an ambiguous name also comes back with
        // index -1.
        const auto [index, candidates] = findQuality(processor.chordLibrary(), o.quality);
        if (!candidates.isEmpty())
            return ambiguous("chord quality", o.quality, candidates);
        if (index < 0)
            return "unknown chord quality " + o.quality.quoted('\'') +
                   " (a name such as \"Minor seventh\" or a symbol such as m7; see --list)";
        processor.setParameter("quality", float(index));
    }
    if (o.tuning.isNotEmpty())
    {
        const auto [index, candidates] = findTuning(processor.tuningLibrary(), o.tuning);
        if (!candidates.isEmpty())
            return ambiguous("tuning", o.tuning, candidates);
        if (index < 0)
        {
            juce::StringArray names;
            for (const auto& t : processor.tuningLibrary().presets)
                names.add(t.name);
            return "unknown tuning " + o.tuning.quoted('\'') + " (choose one of: " + names.joinIntoString(", ") +
                   ")";
        }
        processor.loadTuning(index);
    }
    if (o.capo.isNotEmpty())
        if (auto problem = setFromText(processor, "capo", o.capo, "--capo"); problem.isNotEmpty())
            return problem;
    if (o.stroke.isNotEmpty())
    {
        const auto choice = alias(o.stroke, {{"down", "Strum down"}, {"up", "Strum up"}, {"pick", "Pick chord"}});
        if (setFromText(processor, "stroke", choice, "--stroke").isNotEmpty())
            return "--stroke " + o.stroke.quoted('\'') + ": choose down, up or pick";
    }
    if (o.autoPick.isNotEmpty())
    {
        // Narrower than parameterValue, which would also take "yes" or "1" for a switch.
        if (!o.autoPick.equalsIgnoreCase("on") && !o.autoPick.equalsIgnoreCase("off"))
            return "--auto-pick " + o.autoPick.quoted('\'') + ": choose on or off";
        setFromText(processor, "arp", o.autoPick, "--auto-pick");
    }
    if (o.tempo.isNotEmpty())
        if (auto problem = setFromText(processor, "tempo", o.tempo, "--tempo"); problem.isNotEmpty())
            return problem;
    // Last, so these override the dedicated options: --tempo 100 with --set tempo=140 ends at 140.
    // When an ID is repeated, the later value stands.
    for (const auto& [id, text] : o.sets)
        if (auto problem = setFromText(processor, id, text, "--set " + id + "=" + text); problem.isNotEmpty())
            return problem;
    return {};
}

juce::String listing(AcousticProcessor& processor)
{
    juce::String out;
    out << "Factory sounds (--sound):\n";
    const auto names = processor.presetStore().factorySounds();
    // Numbered from 1, matching what findSound accepts.
    for (int i = 0; i < names.size(); ++i)
        out << juce::String(i + 1).paddedLeft(' ', 4) << "  " << printable(names[i]) << "\n";
    out << "\nTunings (--tuning):\n";
    for (const auto& t : processor.tuningLibrary().presets)
        out << "    " << printable(t.name) << "\n";
    out << "\nChord qualities (--chord-quality, symbol or name):\n";
    // The quality with an empty symbol is shown as "maj", a spelling findQuality understands, so
    // that the column has something to type on each row.
    for (const auto& q : processor.chordLibrary().qualities)
        out << "    " << printable(q.suffix.isEmpty() ? juce::String("maj") : q.suffix).paddedRight(' ', 10)
            << printable(q.name) << "\n";
    out << "\nParameters (--set ID=VALUE):\n";
    // Parameters that are not ranged have no range to describe and are left out.
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p))
            out << "    " << ranged->getParameterID().paddedRight(' ', 15) << ranged->getName(100).paddedRight(' ', 28)
                << rangeText(*ranged) << "\n";
    return out;
}
} // namespace acoustic::render
