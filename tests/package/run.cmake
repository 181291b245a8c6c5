# Installs the build into a fresh prefix, then builds and runs a host program against it twice:
# through find_package(atsreport) and through pkg-config. With PREFIX set, the package is already
# there (the Debian package unpacked into a clean folder) and is checked as it is.
file(REMOVE_RECURSE ${WORK_DIR})
if(DEFINED PREFIX)
  set(prefix ${PREFIX})
else()
  set(prefix ${WORK_DIR}/prefix)
endif()

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGV}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

if(NOT DEFINED PREFIX)
  run(${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${prefix})
endif()
foreach(f include/atsreport/atsreport.h bin/atsreport lib/pkgconfig/atsreport.pc
          lib/cmake/atsreport/atsreportConfig.cmake share/man/man1/atsreport.1.gz)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/package/host -B ${WORK_DIR}/host-build
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/host-build)
run(${WORK_DIR}/host-build/host)
if(NOT last_output MATCHES "atsId=6100 -> 42; paths ok; list ok; queries ok")
  message(FATAL_ERROR "unexpected host output: ${last_output}")
endif()

set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
run(pkg-config --cflags --libs atsreport)
string(STRIP "${last_output}" flags)
if(flags MATCHES "-std=")
  message(FATAL_ERROR "atsreport.pc chooses the language standard for its users: ${flags}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
run(c++ -std=c++20 ${SOURCE_DIR}/tests/package/host/main.cpp ${flags} -Wl,-rpath,${prefix}/lib -o ${WORK_DIR}/host-pc)
run(${WORK_DIR}/host-pc)
if(NOT last_output MATCHES "paths ok")
  message(FATAL_ERROR "unexpected pkg-config host output: ${last_output}")
endif()

# The installed tool answers on its own.
run(${prefix}/bin/atsreport --version)
if(NOT last_output MATCHES "^atsreport [0-9]+\\.[0-9]+\\.[0-9]+")
  message(FATAL_ERROR "the installed tool's version: ${last_output}")
endif()

# The example host of the README, against the same installed package, on the demo station.
run(${BINARY_DIR}/make_demo_root ${WORK_DIR}/demo-root)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/day_report -B ${WORK_DIR}/example-build
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/example-build)
run(${WORK_DIR}/example-build/day_report ${WORK_DIR}/demo-root PSU-200 20240305)
set(example_output "${last_output}")
run(${prefix}/bin/atsreport --root ${WORK_DIR}/demo-root logs PSU-200 --date 20240305)
if(NOT last_output MATCHES "PSU2400159")
  message(FATAL_ERROR "the installed tool on the demo station:\n${last_output}")
endif()
set(last_output "${example_output}")
foreach(expected "PSU-200 \\(PSU-200\\), 20240305: [0-9]+ units"
                 "PSU2400159   20240304   eli       PASS")
  if(NOT last_output MATCHES "${expected}")
    message(FATAL_ERROR "the example host printed:\n${last_output}\nwithout: ${expected}")
  endif()
endforeach()

# The Python package as installed under the prefix: imported from there, on the demo station.
if(PYTHON)
  set(ENV{PYTHONPATH} ${prefix}/${PYTHON_SITE})
  run(${PYTHON} ${SOURCE_DIR}/tests/package/python_check.py ${prefix} ${WORK_DIR}/demo-root)
  if(NOT last_output MATCHES "atsreport from the prefix; PSU-200: [0-9]+ tests logged")
    message(FATAL_ERROR "the installed Python package printed:\n${last_output}")
  endif()
endif()
