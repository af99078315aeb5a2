# The VST3 wrapper of Debian's JUCE 7.0.5 trusts the trailer it appends to a saved state: a
# length and a small block holding its bypass switch. A damaged project (one flipped byte in that
# length, or in the block) sends the restore reading far outside the data or allocating without
# bound, and the host crashes while loading the project. This compiles the wrapper from a copy
# that refuses such a state, as the instrument refuses any other capture it cannot read: a
# trailer whose length does not fit the data ignores the whole state, and the bypass block is
# taken only when it is exactly one the wrapper writes. Both edits must match the wrapper
# exactly once, so a JUCE version with a different wrapper stops the configure step for review.
# Replaces the one occurrence of `original` in the variable named `var`.
function(kelmo_edit_once var original replacement)
    string(FIND "${${var}}" "${original}" first)
    string(FIND "${${var}}" "${original}" final REVERSE)
    if(first EQUAL -1 OR NOT first EQUAL final)
        message(FATAL_ERROR "JUCE's VST3 wrapper differs from the one the state guard was written for")
    endif()
    string(REPLACE "${original}" "${replacement}" result "${${var}}")
    set(${var} "${result}" PARENT_SCOPE)
endfunction()

function(kelmo_guard_vst3_state)
    get_target_property(sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
    set(entry "")
    foreach(source IN LISTS sources)
        if(source MATCHES "/juce_audio_plugin_client_VST3\\.cpp$")
            set(entry "${source}")
        endif()
    endforeach()
    if(entry STREQUAL "")
        message(FATAL_ERROR "JUCE's VST3 wrapper source not found")
    endif()
    get_filename_component(client "${entry}" DIRECTORY)
    file(READ "${client}/VST3/juce_VST3_Wrapper.cpp" text)

    # The copy lives elsewhere, so its own relative includes go through the module path.
    string(REPLACE "#include \"../utility/" "#include <juce_audio_plugin_client/utility/" text "${text}")
    string(REGEX REPLACE "(#include <juce_audio_plugin_client/utility/[A-Za-z_]+\\.h)\"" "\\1>" text "${text}")

    # Semicolons in the code rule out a CMake list of edits: one call per edit.
    kelmo_edit_once(text
        "                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);\n"
        "                if (size < jucePrivDataIdentifierSize + 2 * sizeof (uint64)\n                    || privateDataSize > size - jucePrivDataIdentifierSize - 2 * sizeof (uint64))\n                    return; // the trailer's length does not fit: a damaged state changes nothing\n\n                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);\n")
    kelmo_edit_once(text
        "                auto privateData = ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));\n"
        "                // Only a block exactly as written below is read: parsing a damaged one may\n                // read without bound.\n                const auto privateData = [&]\n                {\n                    for (const bool bypass : { false, true })\n                    {\n                        ValueTree written (kJucePrivateDataIdentifier);\n                        written.setProperty (\"Bypass\", var (bypass), nullptr);\n                        MemoryOutputStream bytes;\n                        written.writeToStream (bytes);\n\n                        if (bytes.getDataSize() == (size_t) sizeInBytes\n                            && std::memcmp (bytes.getData(), data, bytes.getDataSize()) == 0)\n                            return written;\n                    }\n\n                    return ValueTree();\n                }();\n")

    set(copy "${CMAKE_BINARY_DIR}/juce_guarded/juce_audio_plugin_client_VST3.cpp")
    file(WRITE "${copy}.new" "${text}")
    # Rewritten only when it changes, so a new configure does not rebuild the wrapper.
    file(COPY_FILE "${copy}.new" "${copy}" ONLY_IF_DIFFERENT)
    file(REMOVE "${copy}.new")
    list(REMOVE_ITEM sources "${entry}")
    list(APPEND sources "${copy}")
    set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${sources}")
endfunction()
