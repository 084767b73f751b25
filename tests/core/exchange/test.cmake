# One test opens the exported trace with the trace engine of Chrome's DevTools (fetched by
# scripts/lib/fetch_trace_engine.sh into the cache below); it is skipped when node or the engine is missing.
find_program(PV_NODE_EXECUTABLE node)
if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(pv_default_engine "$ENV{XDG_CACHE_HOME}/pulsevorix/trace-engine-0.0.71")
else()
    set(pv_default_engine "$ENV{HOME}/.cache/pulsevorix/trace-engine-0.0.71")
endif()
set(PV_TRACE_ENGINE_DIR "${pv_default_engine}" CACHE PATH "Folder holding node_modules/@paulirish/trace_engine")
target_compile_definitions(${PV_TEST_TARGET} PRIVATE
    PV_NODE_EXECUTABLE="${PV_NODE_EXECUTABLE}"
    PV_TRACE_ENGINE_DIR="${PV_TRACE_ENGINE_DIR}"
    PV_TRACE_ENGINE_CHECK="${CMAKE_CURRENT_LIST_DIR}/trace_engine_check.mjs")
