# Writes OUT: the page's shell IN with the script SCRIPT (a module of its own, such as the
# mtools module, with its WebAssembly WASM in base64) inserted before the program's own, as a script element of its own, so that
# the program's link step leaves it as it is; and with each {{{ TEXT:NAME }}} replaced by the
# file TEXT_NAME names (a licence), escaped for HTML; TEXTS lists the names, apart by commas.
file(READ ${IN} shell)
file(READ ${SCRIPT} script)
string(FIND "${script}" "</script" closing)
if(NOT closing EQUAL -1)
  message(FATAL_ERROR "${SCRIPT} holds </script and cannot stand in the page")
endif()
file(READ ${WASM} wasm)
string(REPLACE "{{{ SCRIPT }}}"
       "<script>\n${script}\nvar torv2MtoolsWasm = \"${wasm}\";\n</script>\n{{{ SCRIPT }}}" page "${shell}")
string(REPLACE "," ";" names "${TEXTS}")
foreach(name IN LISTS names)
  file(READ ${TEXT_${name}} text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "{{{ TEXT:${name} }}}" "${text}" page "${page}")
endforeach()
string(FIND "${page}" "{{{ TEXT:" left)
if(NOT left EQUAL -1)
  message(FATAL_ERROR "${IN} names a text that is not given")
endif()
file(WRITE ${OUT} "${page}")
