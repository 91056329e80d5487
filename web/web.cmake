# The browser pages, built by emscripten (scripts/build-web.sh): the program
# libraries as they are, the browser backend, and one program per page,
# drill.html's numbo-drill.js/.wasm and setup.html's numbo-setup.js/.wasm.
# Everything small: -Oz, no zlib (only the headless runner's snapshots need it).

set(CMAKE_CXX_FLAGS_RELEASE "-Oz -DNDEBUG")
# The programs end by throwing pc::ProgramExit.
add_compile_options(-fexceptions)

numbo_library(numbo_platform platform platform/web platform/web/browser)
numbo_library(numbo_toolkit toolkit)
target_link_libraries(numbo_toolkit PUBLIC numbo_platform)
numbo_library(numbo_profile profile)
target_link_libraries(numbo_profile PUBLIC numbo_toolkit)
numbo_library(numbo_drill drill)
target_link_libraries(numbo_drill PUBLIC numbo_profile numbo_toolkit numbo_platform)
numbo_library(numbo_setup setup)
target_link_libraries(numbo_setup PUBLIC numbo_profile numbo_toolkit numbo_platform)

set(NUMBO_WEB_LINK
  -Oz
  -fexceptions
  # Waits and key reads await the page: the program keeps its blocking shape.
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH
  -sENVIRONMENT=web
  # The pages' Content-Security-Policy allows no eval.
  -sDYNAMIC_EXECUTION=0
  -sEXPORTED_RUNTIME_METHODS=stackSave,stackRestore,stackAlloc,stringToUTF8,lengthBytesUTF8
  -sINCOMING_MODULE_JS_API=print,printErr,onAbort,locateFile
  -sEXIT_RUNTIME=0
  -sSTACK_OVERFLOW_CHECK=0)

foreach(program drill setup)
  add_executable(numbo-${program} web/${program}_main.cpp)
  target_link_libraries(numbo-${program} PRIVATE numbo_${program})
  target_link_options(numbo-${program} PRIVATE ${NUMBO_WEB_LINK})
  set_target_properties(numbo-${program} PROPERTIES SUFFIX .js)
endforeach()
