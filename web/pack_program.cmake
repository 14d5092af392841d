# Packs the program's WebAssembly in the linked page PAGE: the data: address emscripten wrote
# (base64) comes to hold the same bytes gzip-compressed, which the page unpacks as it starts
# (page.js, Module.instantiateWasm); a page a third the size is parsed in a third of the time.
# WORK is a folder for the steps between. A page already packed is left as it is.
set(prefix "wasmBinaryFile=\"data:application/octet-stream;base64,")
file(READ ${PAGE} page)
string(FIND "${page}" "${prefix}" at)
string(FIND "${page}" "${prefix}" last REVERSE)
if(at EQUAL -1 OR NOT at EQUAL last)
  message(FATAL_ERROR "${PAGE}: not one WebAssembly module as a data: address")
endif()
string(LENGTH "${prefix}" length)
math(EXPR start "${at} + ${length}")
string(SUBSTRING "${page}" ${start} -1 tail)
string(FIND "${tail}" "\"" end)
string(SUBSTRING "${tail}" 0 ${end} encoded)
string(SUBSTRING "${tail}" ${end} -1 tail)
string(SUBSTRING "${page}" 0 ${start} head)
string(SUBSTRING "${encoded}" 0 4 magic)
if(magic STREQUAL "H4sI")
  return()  # gzip's first bytes: packed already
endif()
file(WRITE ${WORK}/program.wasm.b64 "${encoded}")
execute_process(COMMAND base64 -d COMMAND gzip -9n COMMAND base64 -w0
                INPUT_FILE ${WORK}/program.wasm.b64 OUTPUT_FILE ${WORK}/program.wasm.gz.b64
                RESULTS_VARIABLE results)
foreach(r IN LISTS results)
  if(NOT r EQUAL 0)
    message(FATAL_ERROR "packing the program's WebAssembly failed (base64, gzip: ${results})")
  endif()
endforeach()
file(READ ${WORK}/program.wasm.gz.b64 packed)
file(WRITE ${PAGE} "${head}${packed}${tail}")
