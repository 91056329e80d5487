# The browser pages, built by emscripten (scripts/build-web.sh): the program
# libraries as they are, the browser backend, and one program per page,
# drill.html's numbo-drill.js/.wasm and setup.html's numbo-setup.js/.wasm.
# Everything small, since a school's link is slow (docs/benchmarks.md, the
# slow link): no zlib (only the headless runner's snapshots need it),
# link-time optimisation across the libraries, emscripten's small allocator
# and the runtime module minified by the Closure Compiler.
# -O2, not -Oz: with the asynchronous-wait instrumentation -O2 gives the
# smaller program (about 4 KB less gzip) and code that runs several times
# faster on first use, before the browser has optimised it - the byte loops
# -Oz leaves as calls cost tens of milliseconds at start.

set(NUMBO_WEB_OPT "-O2" CACHE STRING "Optimisation of the pages' code")
set(CMAKE_CXX_FLAGS_RELEASE "${NUMBO_WEB_OPT} -DNDEBUG")
# The programs end by throwing pc::ProgramExit. Bulk memory: memset and
# memcpy as single instructions, fast from the first call (start-up code runs
# before the browser has optimised it). -flto: the libraries' code is
# optimised as one program at the link (numbo-drill.wasm 278.2 to 251.8 KB,
# 74.2 to 69.5 KB Brotli).
add_compile_options(-fexceptions -mbulk-memory -flto)

numbo_program_libraries()
add_subdirectory(platform/host)
add_subdirectory(platform/web)

set(NUMBO_WEB_LINK
  ${NUMBO_WEB_OPT}
  -fexceptions
  -mbulk-memory
  -flto
  # emmalloc, not dlmalloc: the programs make few, small allocations (5.5 KB
  # less code, 1.5 KB Brotli).
  -sMALLOC=emmalloc
  # The runtime module minified by the Closure Compiler (numbo-drill.js
  # 94.7 to 44.5 KB, 20.6 to 13.4 KB Brotli). It renames every property it
  # is not told to keep: the host's calls and the file system's that the
  # page makes are named in host_externs.js. scripts/build-web.sh installs
  # the compiler (tools/closure) and names it in EM_CLOSURE_COMPILER.
  --closure 1
  "--closure-args=--externs=${CMAKE_SOURCE_DIR}/platform/web/browser/host_externs.js"
  # Waits and key reads await the page: the program keeps its blocking shape.
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  # The instrumentation is a third of the code (drill: 294 KB with it, 191
  # without; 76 and 61 KB Brotli). Nearly all the waits are reached through
  # virtual calls and exception landing pads, so it cannot be narrowed to a
  # list of the waiting paths: the functions that can reach a wait, with an
  # indirect call matched by its type, are 189 of 455, and instrumenting
  # only those saves 0.3 KB Brotli (the waiting functions are the large
  # ones). What it leaves out are the C library's stdio and the C++
  # runtime's type and allocation helpers, which call through pointers but
  # never into the page (16 KB, 2 KB Brotli; docs/benchmarks.md).
  "-sASYNCIFY_REMOVE=[\"__cxxabiv1::*\",\"__dynamic_cast\",\"__vfprintf_internal\",\"fmt_fp\",\"out\",\"fread\",\"fclose\",\"fflush\",\"__fwritex\",\"__toread\",\"__uflow\",\"do_getc\",\"__fseeko_unlocked\",\"__ftello_unlocked\",\"operator new*\",\"__cxx_global_array_dtor*\"]"
  -sALLOW_MEMORY_GROWTH
  -sENVIRONMENT=web
  # An ES module whose default export makes the program: the page's script
  # (web/page.js) imports it and hands it the page's host object, which the
  # program's calls reach as Module.host.
  -sMODULARIZE
  -sEXPORT_ES6
  -sEXPORT_NAME=createProgram
  # The pages' Content-Security-Policy allows no eval.
  -sDYNAMIC_EXECUTION=0
  -sEXPORTED_RUNTIME_METHODS=stackSave,stackRestore,stackAlloc,stringToUTF8,lengthBytesUTF8,UTF8ToString
  # The page fetches and compiles the program's code itself (web/loader.js),
  # to say in plain words what is wrong with a missing or broken file.
  -sINCOMING_MODULE_JS_API=print,printErr,onAbort,instantiateWasm
  -sEXIT_RUNTIME=0
  -sSTACK_OVERFLOW_CHECK=0)

foreach(program drill setup)
  add_executable(numbo-${program} apps/browser/${program}_main.cpp)
  target_link_libraries(numbo-${program} PRIVATE numbo_${program} numbo_web_browser)
  numbo_set_warnings(numbo-${program})
  target_link_options(numbo-${program} PRIVATE ${NUMBO_WEB_LINK})
  set_target_properties(numbo-${program} PROPERTIES SUFFIX .js
    LINK_DEPENDS ${CMAKE_SOURCE_DIR}/platform/web/browser/host_externs.js)
endforeach()
