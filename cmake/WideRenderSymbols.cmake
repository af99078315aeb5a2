# Fails unless the object of the AVX2 render defines exactly one symbol that other objects can
# bind to, GuitarEngine::renderSpanWide. Any other external or weak definition (an inline function
# or template the compiler did not inline) could be the copy the linker keeps for the whole
# program, and would then run AVX2 instructions on processors without them.
# Usage: cmake -DNM=<nm> -DOBJECT=<GuitarEngineRenderWide.cpp.o> -P WideRenderSymbols.cmake
if(NOT EXISTS "${OBJECT}")
    message(FATAL_ERROR "no object file at ${OBJECT}")
endif()
execute_process(COMMAND "${NM}" --defined-only --extern-only -C "${OBJECT}"
    OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${NM} could not read ${OBJECT}")
endif()
string(REGEX REPLACE "\n$" "" symbols "${symbols}")
string(REPLACE "\n" ";" lines "${symbols}")
set(entry FALSE)
set(others)
foreach(line IN LISTS lines)
    if(line MATCHES "acoustic::GuitarEngine::renderSpanWide\\(")
        set(entry TRUE)
    else()
        list(APPEND others "${line}")
    endif()
endforeach()
if(NOT entry)
    message(FATAL_ERROR "${OBJECT} does not define acoustic::GuitarEngine::renderSpanWide")
endif()
if(others)
    list(JOIN others "\n  " listed)
    message(FATAL_ERROR "${OBJECT} also defines, for any caller to bind to:\n  ${listed}")
endif()
message(STATUS "only acoustic::GuitarEngine::renderSpanWide is defined for other objects")
