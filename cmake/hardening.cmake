# Hardening, as Debian builds its packages: stack protector, fortified C library calls where the
# code is optimised, position-independent executables, and read-only relocations bound at start.
# The sanitizer and fuzzing builds keep their own instrumentation and leave fortification out.

include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong)
if(NOT TORV2_SANITIZE AND NOT TORV2_FUZZ)
  # _FORTIFY_SOURCE needs optimisation: not in Debug builds (-O0).
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()
add_link_options(LINKER:-z,relro,-z,now)
