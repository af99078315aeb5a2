# The LV2 plug-in: the project's own wrapper around the shared code (Source/lv2/), built as the
# bundle "Kelmo Acoustic.lv2" where JUCE's format targets put theirs. Its description files are
# written after each build by kelmo-lv2-describe from the processor's own parameter list, so the
# ports always say what the parameters are.

set(KELMO_LV2_BUNDLE_DIR "${CMAKE_BINARY_DIR}/kelmo_core_artefacts/$<CONFIG>/LV2/Kelmo Acoustic.lv2")

add_library(kelmo_core_LV2 MODULE
    "${CMAKE_CURRENT_SOURCE_DIR}/Source/lv2/Lv2Instance.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/Source/lv2/Lv2Instance.h"
    "${CMAKE_CURRENT_SOURCE_DIR}/Source/lv2/Lv2Ui.cpp")
target_link_libraries(kelmo_core_LV2 PRIVATE kelmo_core)
# The LV2 headers the wrapper includes are the copy JUCE carries (on the include path of its
# modules); they are third-party C, so their own casts and NULLs are not the project's warnings.
target_include_directories(kelmo_core_LV2 SYSTEM BEFORE PRIVATE
    "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/LV2_SDK/lv2")
# Hosts see the two descriptor functions only: the instrument's and JUCE's own symbols stay inside,
# so two plug-ins built on different JUCE versions cannot take each other's code.
set_target_properties(kelmo_core_LV2 PROPERTIES
    OUTPUT_NAME "Kelmo Acoustic"
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY "${KELMO_LV2_BUNDLE_DIR}"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
target_link_options(kelmo_core_LV2 PRIVATE "-Wl,--exclude-libs,ALL")
if(NOT KELMO_FUZZ)
    target_link_options(kelmo_core_LV2 PRIVATE "-Wl,--no-undefined")
endif()

add_dependencies(kelmo_core_LV2 kelmo-lv2-describe)
add_custom_command(TARGET kelmo_core_LV2 POST_BUILD
    COMMAND "$<TARGET_FILE:kelmo-lv2-describe>" "$<TARGET_FILE_DIR:kelmo_core_LV2>"
    VERBATIM)
