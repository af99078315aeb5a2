#pragma once

#include <juce_core/juce_core.h>

// The names in the saved form of the instrument's parameters, one definition for the host state,
// the preset files and their readers. Each parameter is a child <PARAM id="strum" value="70"/>
// of the state tree, the form juce::AudioProcessorValueTreeState gives its state; "schema" on
// the tree is the document's version. Saved sessions and preset files hold these names, so they
// never change.
namespace acoustic::stateTree
{
inline const juce::Identifier paramType{"PARAM"};
inline const juce::Identifier idProperty{"id"};
inline const juce::Identifier valueProperty{"value"};
inline const juce::Identifier schemaProperty{"schema"};
} // namespace acoustic::stateTree
