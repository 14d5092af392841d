# Writes OUT: the page's shell IN with the script SCRIPT (a module of its own, such as the
# mtools module) inserted before the program's own, as a script element of its own, so that
# the program's link step leaves it as it is.
file(READ ${IN} shell)
file(READ ${SCRIPT} script)
string(FIND "${script}" "</script" closing)
if(NOT closing EQUAL -1)
  message(FATAL_ERROR "${SCRIPT} holds </script and cannot stand in the page")
endif()
string(REPLACE "{{{ SCRIPT }}}" "<script>\n${script}\n</script>\n{{{ SCRIPT }}}" page "${shell}")
file(WRITE ${OUT} "${page}")
