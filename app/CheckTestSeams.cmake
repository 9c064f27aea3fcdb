# Reads the printable strings of PROGRAM, as `strings` does, for the names of
# the test variables (TestSeams.h). SEAMS=OFF: none may be there. SEAMS=ON:
# each must be, which shows that the reading finds what it looks for.
file(STRINGS "${PROGRAM}" found REGEX "VARNOCT_TEST")
if(SEAMS)
  foreach(name VARNOCT_TEST_BOX_LOG VARNOCT_TEST_FAULT VARNOCT_TEST_PICTURE)
    string(FIND "${found}" "${name}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${PROGRAM} does not name ${name}")
    endif()
  endforeach()
elseif(found)
  message(FATAL_ERROR "${PROGRAM} names test variables, which only a build with VARNOCT_TEST_SEAMS=ON may: ${found}")
endif()
