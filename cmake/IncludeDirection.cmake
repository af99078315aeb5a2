# Checks that includes between the subsystem folders of a Source tree run one way only: the
# processor sits on top of the engine, effects, presets, samples and guitar knowledge, which sit
# on the shared document screening and the maker's helpers (the samples also on the guitar's
# recorded frets); nothing below includes the processor or the editor. Run as a script:  cmake -DSOURCE_DIR=<tree>/Source -P IncludeDirection.cmake
# Prints every include that breaks the rule and fails if there is one.

cmake_minimum_required(VERSION 3.22)

# The folders each folder may include besides itself.
set(allowed_documents "")
set(allowed_kelmo "")
set(allowed_guitar documents kelmo)
set(allowed_samples guitar documents kelmo)
set(allowed_effects documents kelmo)
set(allowed_presets documents kelmo)
set(allowed_engine guitar samples documents kelmo)
# The processor creates its editor, and the editor works through the processor's operations.
set(allowed_plugin engine effects presets samples guitar documents kelmo editor)
set(allowed_editor plugin engine effects presets samples guitar documents kelmo)
# The LV2 wrapper sits on top of everything: it hosts the processor and shows its editor.
set(allowed_lv2 plugin editor engine effects presets samples guitar documents kelmo)
set(folders documents kelmo guitar samples effects presets engine plugin editor lv2)

get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
if(NOT IS_DIRECTORY "${SOURCE_DIR}")
    message(FATAL_ERROR "No Source folder at '${SOURCE_DIR}'")
endif()

set(violations 0)
file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
if(NOT files)
    message(FATAL_ERROR "No sources under '${SOURCE_DIR}'")
endif()
foreach(file IN LISTS files)
    string(REGEX MATCH "^[^/]+" folder "${file}")
    if(folder STREQUAL file OR NOT folder IN_LIST folders)
        message(NOTICE "${file}: outside the subsystem folders (${folders})")
        math(EXPR violations "${violations} + 1")
        continue()
    endif()
    file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" target "${line}")
        if(NOT target MATCHES "/")
            continue() # generated resource headers (ChordData.h, GuitarArt.h)
        endif()
        string(REGEX MATCH "^[^/]+" to "${target}")
        if(to STREQUAL folder OR to IN_LIST allowed_${folder})
            continue()
        endif()
        message(NOTICE "${file} includes \"${target}\": ${folder}/ may not include ${to}/")
        math(EXPR violations "${violations} + 1")
    endforeach()
endforeach()

if(violations GREATER 0)
    message(FATAL_ERROR "${violations} include(s) against the direction of the layers")
endif()
